#pragma once
// Something that finishes later (a scene load, a web request) and that a routine can await:
// `co_await op;` resumes the routine in the first frame in which `isDone()` is true.
#include <memory>

namespace eng {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    /// True once the operation has finished (successfully or not). Main thread only.
    virtual bool isDone() const = 0;
    /// 0..1; 1 when done.
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
    /// Headless runs race ahead of real time. An operation that finishes in real time (a web
    /// request) blocks here, for at most its own timeout, until it is done; so a headless run gives
    /// the same frames whatever the network's speed. Operations that finish by frames do nothing.
    virtual void WaitRealtime() {}
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

} // namespace eng
