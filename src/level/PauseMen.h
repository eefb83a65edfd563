#pragma once
// The pause menu: pause and resume, and a retry that costs a life and resumes the run.
//
// Sits on the object of the driver controls (InputSystem). Expects of the level scene:
//   - `btnPause`: the pause Button, with an Animator holding the states "PauseExpandAnim" (opening
//     the menu) and "PauseExpandAnimRev" (closing it);
//   - `mobileControlls`: the on-screen driving controls;
//   - the car tagged "Player" with a Rigidbody; a LevelLoader (music).
// Pausing works `fadeTime` seconds after the scene starts.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace game {

class PauseMen : public eng::Behaviour {
    COMPONENT(PauseMen)
  public:
    /// Where the pause menu is.
    enum class State {
        /// Time scale 1, the button enabled, the controls shown.
        Running,
        /// The menu's opening animation plays for kOpeningSeconds at time scale 1; the button is off.
        Opening,
        /// Time scale 0, the button enabled.
        Paused,
    };

    // ---- set in the scene ----
    eng::Ref<eng::GameObject> mobileControlls;   ///< the on-screen driving controls
    eng::Ref<eng::Button> btnPause;              ///< the pause button, with its Animator
    float fadeTime = 3;                          ///< s after the scene start before pausing is allowed
    std::string garageName = "Garage";           ///< unused
    eng::Ref<eng::Text> LoadingText;             ///< unused
    std::vector<eng::Ref<eng::GameObject>> imgs; ///< unused

    // ---- run-time state ----
    bool started = false;                        ///< fadeTime has passed
    eng::Ref<eng::GameObject> vehicleController; ///< the car ("Player"), found when started

    /// Seconds the opening animation plays before the game stops (scaled).
    static constexpr float kOpeningSeconds = 0.5f;
    /// The car body's drag after a resume (1/s).
    static constexpr float kResumeDrag = 0.1f;

    /// Toggles pause.
    void Pause();
    /// Resumes.
    void Resume();
    /// Retries from the pause menu: one life less (or two lives and the first checkpoint on the last
    /// one), then the scene reloads and the run resumes.
    void Retry();
    void SetTrue(eng::Ref<eng::GameObject> target);
    void SetFalse(eng::Ref<eng::GameObject> target);

    State state() const { return m_state; }

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<PauseMen>& ops);
    void Awake() override;
    void Start() override;

  private:
    eng::Routine WaitForFade();
    eng::Routine StopAfterOpening();
    void ShowControls(bool shown);

    State m_state = State::Running;
};

} // namespace game
