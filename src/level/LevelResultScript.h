#pragma once
// How a level run ends when the car drives into a trigger volume: a game-over zone ("GameOver") costs
// a life and reloads, or shows the game-over dialog on the last life, and asks for an interstitial;
// the finish line ("Finish") stops the game, pays the level's reward, unlocks the next level, keeps
// the best time and shows the level-complete dialog. Other tags are ignored.
//
// Sits on the car (the root tagged "Player", with its collider and Rigidbody). Expects of the level
// scene:
//   - the level-complete and game-over dialogs with their texts and panels (LevelUi);
//   - the scene's TimeDown (the allowance and the clock as it shows);
//   - trigger volumes tagged "Finish" and "GameOver" on the track.
// In "Garage" (the car on show) nothing is taken and nothing happens.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class LevelResultScript : public eng::Behaviour {
    COMPONENT(LevelResultScript)
  public:
    /// A run's time from the allowance m:s and the clock's time left pm:ps, as minutes and seconds.
    struct RunTime {
        float minutes = 0;
        float seconds = 0;
    };
    static RunTime RunTimeOf(int m, int s, int pm, int ps);

    /// The default rewards of global levels 0..49, in coins.
    static std::vector<int> DefaultLevelScores();

    // ---- set in the scene (car template) ----
    std::vector<int> LevelScores = DefaultLevelScores(); ///< coins paid for finishing global level g

    // ---- taken at start ----
    eng::Ref<eng::GameObject> LevelCompleteDialog; ///< LevelUi::LevelCompleteDialog
    eng::Ref<eng::GameObject> GameOverDialog;      ///< LevelUi::GameOverDialog

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

    /// The two outcomes (what the trigger volumes call).
    void GameOverZone();
    void FinishLine();

    /// The end of a run that costs a life (a game-over zone, time up): the level's sounds stop; with a
    /// life left the level reloads, on the last one the lives refill and `gameOverDialog` shows
    /// `title` and the coins, with the game stopped (time scale 0).
    static void LoseALife(const eng::Ref<eng::GameObject>& gameOverDialog, const std::string& title);

  private:
    /// A car of several colliders may enter one volume more than once; a run ends once.
    bool m_ended = false;
};

} // namespace game
