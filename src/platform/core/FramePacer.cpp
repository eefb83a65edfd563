#include "platform/core/FramePacer.h"

#include <thread>

namespace eng {

namespace {
constexpr double kJitter = 0.001; ///< s early that still counts as on time
} // namespace

void FramePacer::SetFps(double fps) {
    m_period = fps > 0 ? 1.0 / fps : 0.0;
    m_due = -1;
}

double FramePacer::Next(double now) {
    if (m_period <= 0) return 0;
    if (m_due < 0 || now > m_due + m_period) {
        // The first frame, or one that ran a whole frame late: start the schedule again from now.
        m_due = now + m_period;
        return 0;
    }
    const double wait = m_due - now;
    m_due += m_period;
    return wait > kJitter ? wait : 0.0;
}

void FramePacer::Wait() {
    using Clock = std::chrono::steady_clock;
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    const double wait = Next(now);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

} // namespace eng
