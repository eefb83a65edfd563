#pragma once
// FramePacer: keeps a window run from drawing more than `fps` frames a second when nothing else paces
// it (no vsync, or a driver that ignores it: a virtual display renders as fast as it can). Call Wait()
// once a frame, after presenting; it sleeps until the next frame's start time.
//
// With working vsync at the same rate the frames already arrive on time and it never sleeps (it allows
// 1 ms of jitter), so the cap can stay on whatever the display does. A frame that runs late resets the
// schedule instead of letting the next frames run fast to catch up.
#include <chrono>

namespace eng {

class FramePacer {
  public:
    /// `fps` frames a second at most; 0 or less: no cap.
    explicit FramePacer(double fps = 0) { SetFps(fps); }
    void SetFps(double fps);
    double fps() const { return m_period > 0 ? 1.0 / m_period : 0.0; }

    /// Seconds to sleep at time `now` (s, any steady clock) before the next frame starts; 0 when the
    /// frame is due. Advances the schedule.
    double Next(double now);
    /// Sleeps for Next(steady clock now).
    void Wait();

  private:
    double m_period = 0; ///< s between frame starts; 0: no cap
    double m_due = -1;   ///< s, when the next frame may start (< 0: not started)
};

} // namespace eng
