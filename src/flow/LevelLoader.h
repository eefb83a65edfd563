#pragma once
// A level scene's set-up (the current level shown, the music), the back key, and the way back to
// the garage behind a loading screen.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace eng {
class AudioSource;
}

namespace game {

class LevelLoader : public eng::Behaviour {
    COMPONENT(LevelLoader)
  public:
    // ---- set in the scene ----
    std::vector<eng::Ref<eng::GameObject>> Levels; ///< one object per level of the pack, by "LevelID"
    eng::Ref<eng::AudioSource> backgroundSound;    ///< the level's music
    std::string garageName = "Garage";             ///< the scene loaded on leaving the level
    /// The loading screen, inactive while the level runs. Its first child's second child holds the
    /// two spinner images (its children 0 and 1).
    eng::Ref<eng::GameObject> LoadingCanvas;
    eng::Ref<eng::GameObject> failDialog;    ///< the game-over dialog
    eng::Ref<eng::GameObject> successDialog; ///< the level-complete dialog

    // ---- run-time state ----
    bool loadFlag = false; ///< set once the exit has started; the spinners turn while it is set

    /// Spinner speed in degrees per second about their own z axis (scaled time).
    static constexpr float kSpinnerDegreesPerSecond = -400.0f;

    /// Leaves the level (bound to the home buttons of the level's menus).
    void BackToHome();
    /// The exit routine: started by BackToHome and by the back key.
    eng::Routine Exit();

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<LevelLoader>& ops);
    void Start() override;
    void Update() override;

  private:
    void PauseMusic();
    void TurnSpinners();
};

} // namespace game
