#pragma once
// Game time. Read anywhere on the main thread; the frame loop (Runtime) advances it.
//
// Window runs take the real frame time (capped at maximumDeltaTime); headless runs use a fixed
// virtual frame of 1/60 s, so a run is deterministic. Fixed steps are 0.02 s of scaled time.
#include <cstdint>

namespace eng {

class Time {
  public:
    /// Scaled seconds of the current frame (fixedDeltaTime inside FixedUpdate).
    static float deltaTime() { return s_inFixedStep ? s_fixedDeltaTime : s_deltaTime; }
    /// Unscaled seconds of the current frame.
    static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
    /// Scaled seconds since the run started (stands still at time scale 0).
    static float time() { return static_cast<float>(s_time); }
    static double timeAsDouble() { return s_time; }
    /// Unscaled seconds since the run started (virtual in headless runs).
    static float realtimeSinceStartup() { return static_cast<float>(s_realtime); }
    static double realtimeAsDouble() { return s_realtime; }
    static float timeScale() { return s_timeScale; }
    /// 0 stops scaled time (pause); 1 is normal speed. Negative values are taken as 0.
    static void SetTimeScale(float scale) { s_timeScale = scale > 0.0f ? scale : 0.0f; }
    static float fixedDeltaTime() { return s_fixedDeltaTime; }
    static uint64_t frameCount() { return s_frameCount; }
    /// Largest frame time taken in a window run (a hitch does not turn into a burst of steps).
    static constexpr float maximumDeltaTime = 0.1f;
    /// Virtual frame of headless runs.
    static constexpr float kVirtualFrame = 1.0f / 60.0f;

  private:
    friend class Runtime;
    static void Reset();
    static inline float s_deltaTime = 0;
    static inline float s_unscaledDeltaTime = 0;
    static inline double s_time = 0;
    static inline double s_realtime = 0;
    static inline float s_timeScale = 1;
    static inline float s_fixedDeltaTime = 0.02f;
    static inline bool s_inFixedStep = false;
    static inline uint64_t s_frameCount = 0;
};

inline void Time::Reset() {
    s_deltaTime = s_unscaledDeltaTime = 0;
    s_time = s_realtime = 0;
    s_timeScale = 1;
    s_inFixedStep = false;
    s_frameCount = 0;
}

} // namespace eng
