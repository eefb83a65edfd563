/*
 * Shows the scaled time since the component started, rewriting the label on every update.
 */
#include "level/Timer.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Time.h"
#include "platform/ui/Text.h"

namespace game {

REGISTER_COMPONENT(Timer)

namespace {
struct Parts {
    int minutes, seconds, fraction;
};
// For 75.25 s this gives 1, 15 and 25: the seconds are what is left after whole minutes, and the
// hundredths are 7525 mod 100. Minutes do not wrap at an hour, so 3600 s gives 60.
Parts Split(float t) {
    return {static_cast<int>(std::floor(t / 60.0f)), static_cast<int>(std::floor(std::fmod(t, 60.0f))),
            static_cast<int>(std::floor(std::fmod(t * 100.0f, 100.0f)))};
}
} // namespace

void Timer::Fields(eng::FieldVisitor& v) {
    v(FIELD(timerLabel));
    v(FIELD(time));
}

std::string Timer::Format(float elapsed) {
    const Parts p = Split(elapsed);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d : %02d : %02d", p.minutes, p.seconds, p.fraction);
    return buf;
}

void Timer::Start() {
    starttime = eng::Time::time();
}

void Timer::Update() {
    timecount = eng::Time::time() - starttime;
    const Parts p = Split(timecount);
    minutes = p.minutes;
    seconds = p.seconds;
    fraction = p.fraction;
    timerLabel->text = Format(timecount);
}

} // namespace game
