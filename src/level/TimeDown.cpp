#include "level/TimeDown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/LevelResultScript.h"
#include "level/LevelSounds.h"
#include "level/LevelUi.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"

namespace game {

REGISTER_COMPONENT(TimeDown)

namespace {

/// A clock field: at least two digits, a minus sign in front of negative values ("05", "-01").
std::string TwoDigits(long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, v < 0 ? "-%02ld" : "%02ld", v < 0 ? -v : v);
    return buf;
}

} // namespace

void TimeDown::Fields(eng::FieldVisitor& v) {
    v(FIELD(MinList));
    v(FIELD(SecList));
    v(FIELD(_text));
    v(FIELD(TimeDownCounter));
}

void TimeDown::Operations(eng::OperationTable<TimeDown>& ops) {
    ops.Add("TimeTextUpdate", &TimeDown::TimeTextUpdate);
}

TimeDown::Clock TimeDown::ClockOf(float m, float s) {
    return {static_cast<int>(std::lround(m)), static_cast<int>(std::floor(s))};
}

std::string TimeDown::ClockText(Clock clock) {
    return TwoDigits(clock.minutes) + ":" + TwoDigits(clock.seconds);
}

bool TimeDown::IsTimedScene(const std::string& scene) {
    return scene != "EndLess";
}

TimeDown::State TimeDown::state() const {
    if (finish) return State::Finished;
    if (m_over) return State::Over;
    return flag ? State::Running : State::Waiting;
}

void TimeDown::TimeTextUpdate() {
    flag = true;
}

void TimeDown::Start() {
    Instance = this;
    // The driver controls start the clock after the first throttle press.
    InputSystem::onClockStart = [self = eng::Ref<TimeDown>(this)] { self->TimeTextUpdate(); };
    sceneName = eng::SceneManager::GetActiveScene().name;
    GameOverDialog = LevelUi::Find(LevelUi::GameOverDialog);
    if (!_text)
        if (auto clock = eng::GameObject::Find("TimeDownTXT")) _text = clock->GetComponent<eng::Text>();
    minutes1 = 0;
    seconds1 = 0;

    if (sceneName == "EndLess") {
        // The clock carries on from the last save point (of this run or an earlier one).
        minutes1 = static_cast<float>(eng::Prefs::GetInt(keys::GameOverMinute));
        seconds1 = static_cast<float>(eng::Prefs::GetInt(keys::GameOverSecond));
        Show(minutes1, seconds1);
    } else {
        const int levelId = eng::Prefs::GetInt(keys::LevelID);
        const bool fresh = eng::Prefs::GetString(keys::From, "") == keys::FromHome;
        if (fresh || sceneName != "Stunt") {
            TakeAllowance(levelId);
        } else {
            // A "Stunt" level reloaded from inside: resume with the time left at the last checkpoint.
            minutes = static_cast<float>(eng::Prefs::GetInt(keys::GameOverMinute));
            seconds = static_cast<float>(eng::Prefs::GetInt(keys::GameOverSecond));
            if (eng::Prefs::GetInt(keys::CheckPointNo) == 0) TakeAllowance(levelId);
            if (minutes == 0 && seconds < kWarningSeconds) seconds += kResumeBonusSeconds;
        }
        // An allowance of m:00 starts at (m-1):59.
        if (seconds == 0) {
            seconds = 59;
            minutes -= 1;
        }
        Show(minutes, seconds);
    }
    eng::Prefs::SetString(keys::From, keys::FromLevel);
}

void TimeDown::TakeAllowance(int levelId) {
    const size_t i = static_cast<size_t>(levelId); // a negative "LevelID" is out of range too
    minutes = static_cast<float>(MinList.at(i));
    seconds = static_cast<float>(SecList.at(i));
}

void TimeDown::Show(float m, float s) {
    shown = ClockOf(m, s);
    eng::Text& text = *_text;
    if (text.handle() == m_writtenTo && shown.minutes == m_written.minutes &&
        shown.seconds == m_written.seconds)
        return;
    text.text = ClockText(shown);
    m_written = shown;
    m_writtenTo = text.handle();
}

void TimeDown::Update() {
    if (!flag) return;
    const float dt = eng::Time::deltaTime();
    if (IsTimedScene(sceneName)) {
        CountDown(dt);
        Warn();
        if (minutes < 0 || (minutes == 0 && seconds <= 0)) TimeUp();
    } else {
        CountUp(dt);
    }
}

void TimeDown::CountDown(float dt) {
    if (seconds <= 0) return;
    // Elapsed time: each of its minutes counts 59 seconds, as the clock's do.
    if (seconds1 < 59) seconds1 += dt;
    if (seconds1 >= 59) {
        seconds1 = 0;
        minutes1 += 1;
    }
    seconds -= dt;
    if (seconds <= 0 && minutes > 0) {
        minutes -= 1;
        seconds = 59;
    }
    if (minutes >= 0 && seconds >= 0) Show(minutes, seconds);
}

void TimeDown::CountUp(float dt) {
    if (seconds1 < 59) {
        seconds1 += dt;
    } else {
        minutes1 += 1;
        seconds1 = 0;
    }
    Show(minutes1, seconds1);
}

void TimeDown::Warn() {
    if (finish || minutes != 0 || seconds >= kWarningSeconds || !TimeDownCounter) return;
    TimeDownCounter->SetActive(true);
    eng::Text& label = LevelUi::TextAt(*TimeDownCounter, LevelUi::WarningText);
    // In the frame of time up the seconds dip below 0; the counter goes away in that frame.
    label.text = std::to_string(static_cast<int>(std::floor(std::max(seconds, 0.0f))));
}

void TimeDown::TimeUp() {
    flag = false; // handled once, even if a step below stops on missing scene content
    m_over = true;
    LevelResultScript::LoseALife(GameOverDialog, "Time Over");
}

} // namespace game
