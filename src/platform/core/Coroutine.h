#pragma once
// Routines that wait: C++20 coroutines returning Routine, started on a component with
// StartCoroutine(routine, "Name") and resumed by the frame loop on the main thread.
//
//   Routine LevelLoader::Exit() {
//       auto op = SceneManager::LoadSceneAsync(garageName);
//       co_await op;                       // one frame at a time until done
//       co_await WaitForSeconds(0.7f);     // scaled time: stands still at time scale 0
//   }
//
// Waits: WaitForSeconds (scaled), WaitForSecondsRealtime, NextFrame, EndOfFrame, WaitUntil(pred),
// an AsyncOperationPtr, or another Routine (runs it to its end first).
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Time.h"

namespace eng {

struct Wait {
    enum class Kind {
        None,       ///< runs on at once
        NextFrame,  ///< next frame, step 6
        Seconds,    ///< scaled game time reached `until`
        Realtime,   ///< unscaled time reached `until`
        EndOfFrame, ///< this frame's step 9 (or the next one's, if already past it)
        Until,      ///< `predicate` true, checked once a frame at step 6
        Async,      ///< `op->isDone()`, checked once a frame at step 6
        Child,      ///< a nested routine runs first
    };
    Kind kind = Kind::None;
    double until = 0;
    uint64_t frame = 0; ///< frame in which the wait began
    std::function<bool()> predicate;
    AsyncOperationPtr op;
    std::coroutine_handle<> child;
};

class Routine {
  public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    Handle Release() { return std::exchange(m_handle, {}); }
    explicit operator bool() const { return static_cast<bool>(m_handle); }

    // Awaiting a Routine inside a Routine runs it to its end first.
    bool await_ready() const noexcept { return !m_handle; }
    void await_suspend(Handle parent) noexcept {
        parent.promise().wait.kind = Wait::Kind::Child;
        parent.promise().wait.child = Release();
    }
    void await_resume() const noexcept {}

  private:
    Handle m_handle;
};

namespace detail {
template <class F>
struct SetWait {
    F fill;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        Wait& w = h.promise().wait;
        w = Wait{};
        w.frame = Time::frameCount();
        fill(w);
    }
    void await_resume() const noexcept {}
};
template <class F>
SetWait(F) -> SetWait<F>;
} // namespace detail

/// Waits `seconds` of scaled time.
inline auto WaitForSeconds(float seconds) {
    return detail::SetWait{[seconds](Wait& w) {
        w.kind = Wait::Kind::Seconds;
        w.until = Time::timeAsDouble() + seconds;
    }};
}
/// Waits `seconds` of unscaled time.
inline auto WaitForSecondsRealtime(float seconds) {
    return detail::SetWait{[seconds](Wait& w) {
        w.kind = Wait::Kind::Realtime;
        w.until = Time::realtimeAsDouble() + seconds;
    }};
}
/// Waits until the next frame.
inline auto NextFrame() {
    return detail::SetWait{[](Wait& w) { w.kind = Wait::Kind::NextFrame; }};
}
/// Waits until the end of the frame (after rendering).
inline auto EndOfFrame() {
    return detail::SetWait{[](Wait& w) { w.kind = Wait::Kind::EndOfFrame; }};
}
/// Waits until `predicate` returns true (checked once a frame).
inline auto WaitUntil(std::function<bool()> predicate) {
    return detail::SetWait{[p = std::move(predicate)](Wait& w) mutable {
        w.kind = Wait::Kind::Until;
        w.predicate = std::move(p);
    }};
}

/// `co_await op;` for any async operation.
template <class Op>
requires std::is_base_of_v<AsyncOperation, Op>
auto operator co_await(const std::shared_ptr<Op>& op) {
    return detail::SetWait{[op](Wait& w) {
        w.kind = Wait::Kind::Async;
        w.op = op;
    }};
}

} // namespace eng
