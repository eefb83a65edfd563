/*
 * Turns trigger contacts of the car into the end of a run. OnTriggerEnter picks the outcome by
 * tag, and the first outcome sets m_ended, which blocks the second. Losing goes through the static
 * LoseALife, which works from saved lives and a dialog handed in by the caller. Winning reads the
 * allowance and the clock from TimeDown, saves reward, unlock and best time through Prefs, and
 * then fills the dialog that Start looked up.
 */
#include "level/LevelResultScript.h"

#include <cmath>
#include <cstdlib>

#include "ads/InterstitialChoice.h"
#include "level/LevelSounds.h"
#include "level/LevelUi.h"
#include "level/TimeDown.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "state/Packs.h"

namespace game {

REGISTER_COMPONENT(LevelResultScript)

namespace {

void ReloadActiveScene() {
    eng::SceneManager::LoadScene(eng::SceneManager::GetActiveScene().name);
}

} // namespace

std::vector<int> LevelResultScript::DefaultLevelScores() {
    // The index is the global level: ten entries per pack, in pack order, so entry 10 is the first
    // Intermediate level and pays 1200. FinishLine finds its entry by adding the pack's base to
    // the level number.
    std::vector<int> scores;
    scores.reserve(50);
    for (int n = 0; n < 10; ++n)
        scores.push_back(100 * (n + 1)); // Beginner: 100 .. 1000
    for (int n = 0; n < 10; ++n)
        scores.push_back(1200 + 200 * n); // Intermediate: 1200 .. 3000
    for (int n = 0; n < 10; ++n)
        scores.push_back(3300 + 300 * n); // Expert: 3300 .. 6000
    for (int n = 0; n < 10; ++n)
        scores.push_back(6400 + 400 * n); // Advance: 6400 .. 10000
    for (int n = 0; n < 10; ++n)
        scores.push_back(10400 + 400 * n); // Stunt: 10400 .. 14000
    return scores;
}

LevelResultScript::RunTime LevelResultScript::RunTimeOf(int m, int s, int pm, int ps) {
    // The clock started at m:s, or at (m-1):59 for an allowance of m:00, and now shows pm:ps. The
    // run time is the difference of the two readings, with a borrow from the minutes when the
    // seconds left exceed the start's seconds.
    const int startMinutes = s == 0 ? m - 1 : m;
    const int startSeconds = s == 0 ? 59 : s;
    // For an allowance of 2:00 and a clock at 1:15, the start counts as 1:59, so the run took 119
    // - 75 = 44 seconds, returned as 0 minutes and 44 seconds.
    const int diff = std::abs((startMinutes * 60 + startSeconds) - (pm * 60 + ps));
    return {static_cast<float>(diff / 60), static_cast<float>(diff % 60)};
}

void LevelResultScript::Fields(eng::FieldVisitor& v) {
    v(FIELD(LevelScores));
}

void LevelResultScript::Start() {
    // The dialogs stay empty in this scene; both outcome methods return early there, so they are
    // not used.
    if (eng::SceneManager::GetActiveScene().name == "Garage") return;
    LevelCompleteDialog = LevelUi::Find(LevelUi::LevelCompleteDialog);
    GameOverDialog = LevelUi::Find(LevelUi::GameOverDialog);
}

void LevelResultScript::OnTriggerEnter(eng::Collider& other) {
    if (other.CompareTag("GameOver"))
        GameOverZone();
    else if (other.CompareTag("Finish"))
        FinishLine();
}

void LevelResultScript::GameOverZone() {
    // The flag is tested before any life is taken, so a second collider entering the zone costs
    // nothing more.
    if (m_ended || eng::SceneManager::GetActiveScene().name == "Garage") return;
    m_ended = true;
    LoseALife(GameOverDialog, "Game Over"); // with a life left, the run resumes as after a time-up
    InterstitialChoice::ShowFixedOrder();
}

void LevelResultScript::LoseALife(const eng::Ref<eng::GameObject>& gameOverDialog, const std::string& title) {
    LevelSounds::StopForRunEnd();
    // Lives are counted per level ID, and PauseMen::Retry draws on the same count.
    const std::string livesKey = keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID));
    const int lives = eng::Prefs::GetInt(livesKey, 2);
    // A level with nothing saved starts at 2: the first two losses reload and leave 1 and then 0,
    // and the third finds 0, refills to 2 and opens the dialog.
    if (lives > 0) {
        eng::Prefs::SetInt(livesKey, lives - 1);
        ReloadActiveScene();
        return;
    }
    eng::Prefs::SetInt(livesKey, 2);
    LevelUi::TextAt(*gameOverDialog, LevelUi::GameOverTitle).text = title;
    LevelUi::TextAt(*gameOverDialog, LevelUi::GameOverCoins).text =
        std::to_string(eng::Prefs::GetInt(keys::TotalCoins));
    gameOverDialog->SetActive(true);
    eng::Time::SetTimeScale(0);
}

void LevelResultScript::FinishLine() {
    if (m_ended || eng::SceneManager::GetActiveScene().name == "Garage") return;
    // The finish needs a TimeDown in the scene, as both the allowance and the clock reading come
    // from it.
    TimeDown& countdown = *TimeDown::Instance;
    m_ended = true;
    countdown.finish = true;
    eng::Time::SetTimeScale(0);
    LevelSounds::StopForRunEnd();

    const int n = eng::Prefs::GetInt(keys::LevelID);
    const size_t level = static_cast<size_t>(n);
    // at() throws for a level ID outside the list; a negative ID becomes a huge size_t and is
    // caught the same way.
    const int m = countdown.MinList.at(level);
    const int s = countdown.SecList.at(level);
    const TimeDown::Clock left = countdown.shown; // the time left, as the clock shows it
    const RunTime run = RunTimeOf(m, s, left.minutes, left.seconds);

    const std::string scene = eng::SceneManager::GetActiveScene().name;
    const packs::Pack* pack = packs::Find(scene);
    if (pack) {
        // Two numberings meet here: n counts within the pack, g across all packs. Rewards and
        // unlocks go by g, best times by n through the pack's own key functions.
        const int g = pack->base + n;
        // Read before the block that saves, so a level without a reward entry throws before any
        // progress is written.
        const int reward = LevelScores.at(static_cast<size_t>(g));
        struct {
            std::string (*minutes)(int);
            std::string (*seconds)(int);
        } best{pack->bestMinutes, pack->bestSeconds};
        // The unlock, the coins and the best time belong to one finish and are written as one
        // group.
        eng::Prefs::Atomic([&] {
            eng::Prefs::SetInt(keys::LockLevelID(g + 1), keys::Unlocked);
            eng::Prefs::SetInt(keys::TotalCoins, eng::Prefs::GetInt(keys::TotalCoins) + reward);

            const float bs = eng::Prefs::GetFloat(best.seconds(n), 0);
            const float bm = eng::Prefs::GetFloat(best.minutes(n), 0);
            // Minutes decide first and seconds only break a tie: a best of 1:20 against a count of
            // 1:05 has equal minutes and 20 > 5, so the run is faster.
            const bool faster =
                bm > countdown.minutes1 || (bm == countdown.minutes1 && bs > countdown.seconds1);
            if (faster) {
                // A new best: the elapsed count plus one second ("Stunt": as it is).
                const float extra = scene == "Stunt" ? 0.0f : 1.0f;
                eng::Prefs::SetFloat(best.seconds(n), countdown.seconds1 + extra);
                eng::Prefs::SetFloat(best.minutes(n), countdown.minutes1);
            } else if (bs == 0 && bm == 0) {
                // Zero minutes and zero seconds stand for no saved best, so a first finish lands
                // here and stores the time worked out from the clock.
                eng::Prefs::SetFloat(best.seconds(n), run.seconds);
                eng::Prefs::SetFloat(best.minutes(n), run.minutes);
            }
        });

        eng::GameObject& dialog = *LevelCompleteDialog;
        LevelUi::TextAt(dialog, LevelUi::RewardText).text = std::to_string(reward);
        // Read back after the group above, so a best set by this run is already the one shown.
        LevelUi::TextAt(dialog, LevelUi::BestTimeText).text = TimeDown::ClockText(
            eng::Prefs::GetFloat(best.minutes(n), 0), std::fabs(eng::Prefs::GetFloat(best.seconds(n), 0)));
        LevelUi::TextAt(dialog, LevelUi::RunTimeText).text = TimeDown::ClockText(run.minutes, run.seconds);
        LevelUi::TextAt(dialog, LevelUi::ResultTitle).text =
            pack->titlePrefix + std::to_string(n + 1) + " Completed";
    }
    // "EndLess" pays nothing and fills no texts.

    LevelCompleteDialog->SetActive(true);
    // "EndLess" at level ID 0 keeps the dialog's two panels as they were laid out.
    if (!(scene == "EndLess" && n == 0)) {
        LevelUi::Get(*LevelCompleteDialog, LevelUi::ResultPanel).SetActive(true);
        LevelUi::Get(*LevelCompleteDialog, LevelUi::PlainPanel).SetActive(false);
    }
}

} // namespace game
