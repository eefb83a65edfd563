#pragma once
// The level clock and the lives it costs.
//
// Timed scenes ("BeginnerLevels", "IntermediateLevels", "ExpertLevels", "AdvanceLevels", "Stunt")
// count the level's allowance down, warn in the last 6 seconds and, at time up, cost a life (reload)
// or show the game-over dialog. It also counts the time elapsed since the clock started, for best
// times. "EndLess" has no allowance: the clock counts up from the last save point's time.
//
// The clock starts when `flag` is set: the driver controls do it 0.7 s after the first throttle
// press, or a scene button may call TimeTextUpdate.
//
// Expects of the level scene:
//   - one TimeDown, with MinList/SecList holding an allowance per "LevelID" of the pack (10 entries;
//     "EndLess" needs entry 0 when its track has a finish);
//   - `_text`: the clock text, the UI Text of the object "TimeDownTXT" (taken by name when unset);
//     what it shows is kept as numbers too (`shown`), which the checkpoints and the finish read;
//   - `TimeDownCounter`: the warning object, inactive, with its count Text (LevelUi::WarningText);
//   - the game-over dialog and its texts (LevelUi);
//   - a LevelLoader (music) and the driver controls (engine sound), found by type.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Text;
}

namespace game {

class TimeDown : public eng::Behaviour {
    COMPONENT(TimeDown)
  public:
    /// What the clock is doing.
    enum class State {
        /// `flag` clear: the clock shows the allowance (or the resumed time) and stands still.
        Waiting,
        /// `flag` set: the clock runs.
        Running,
        /// `finish` set by the level result; the game is stopped (time scale 0).
        Finished,
        /// Time is up: the scene reloads or the game-over dialog is up.
        Over,
    };

    /// A clock reading as the clock text shows it: whole minutes and whole seconds.
    struct Clock {
        int minutes = 0;
        int seconds = 0;
    };

    /// The countdown of the current scene, set at start.
    static inline eng::Ref<TimeDown> Instance;

    // ---- set in the scene ----
    std::vector<int> MinList;                  ///< allowance minutes, by "LevelID"
    std::vector<int> SecList;                  ///< allowance seconds (0..59), by "LevelID"
    eng::Ref<eng::Text> _text;                 ///< the clock: mm:ss
    eng::Ref<eng::GameObject> TimeDownCounter; ///< the last-seconds warning (LevelUi::WarningCounter)

    // ---- run-time state ----
    float minutes = 0;     ///< time left, whole minutes (may reach -1 at time up)
    float seconds = 59;    ///< time left, seconds within the minute (s, 59 .. 0; below 0 at time up)
    float minutes1 = 0;    ///< time elapsed since the clock started, whole minutes
    float seconds1 = 0;    ///< time elapsed, seconds within the minute (s, 0 .. 59)
    bool flag = false;     ///< the clock runs
    bool finish = false;   ///< the car reached the finish: no more warning
    std::string sceneName; ///< the active scene, taken at start
    eng::Ref<eng::GameObject> GameOverDialog; ///< LevelUi::GameOverDialog, taken at start
    Clock shown; ///< what `_text` shows, as numbers (negative minutes are shown as "-01")

    /// Seconds left below which the warning shows.
    static constexpr float kWarningSeconds = 6.0f;
    /// Added to a resumed "Stunt" clock that had less than kWarningSeconds left in minute 0.
    static constexpr float kResumeBonusSeconds = 30.0f;

    /// Starts the clock (an entry point for scene buttons).
    void TimeTextUpdate();
    State state() const;

    /// Shows minutes:seconds on the clock (the text and `shown`).
    void Show(float minutes, float seconds);

    /// A clock reading: minutes rounded to the nearest, seconds rounded down.
    static Clock ClockOf(float minutes, float seconds);
    /// The clock text: minutes at least two digits, ":", seconds at least two digits.
    static std::string ClockText(Clock clock);
    static std::string ClockText(float minutes, float seconds) {
        return ClockText(ClockOf(minutes, seconds));
    }
    /// Timed scenes count down; "EndLess" counts up.
    static bool IsTimedScene(const std::string& scene);

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<TimeDown>& ops);
    void Start() override;
    void Update() override;

  private:
    /// The reading last written to the clock text, and the text it went to: the text is built again
    /// only when the reading (once a second) or the text changes.
    Clock m_written{-1000, -1000};
    eng::Handle m_writtenTo;

    void TakeAllowance(int levelId);
    void CountDown(float dt);
    void CountUp(float dt);
    void Warn();
    void TimeUp();

    bool m_over = false; ///< time up has been handled
};

} // namespace game
