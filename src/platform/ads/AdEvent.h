#pragma once
// Events of the ad SDK layers: a list of handlers that game code subscribes to with +=, as the
// networks' plug-ins offer them. The test network invokes them on the main thread, at frame step 1,
// inside the exception guard, each handler on its own; a handler may destroy the very ad whose event it
// handles.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace eng::ads {

template <class... Args>
class AdEvent {
  public:
    using Handler = std::function<void(Args...)>;

    AdEvent& operator+=(Handler handler) {
        if (handler) m_handlers.push_back(std::move(handler));
        return *this;
    }
    /// Calls every handler subscribed so far, on a copy of the list (a handler may subscribe,
    /// clear or destroy the ad). A handler that throws does not stop the later ones: the first
    /// exception is thrown again once all have run (the caller's guard logs it), later ones are logged.
    void Invoke(Args... args) const {
        auto handlers = m_handlers;
        std::exception_ptr first;
        for (auto& h : handlers) {
            try {
                h(args...);
            } catch (const std::exception& e) {
                if (first)
                    Log::Error(std::string("Exception in a later handler of the same ad event: ") + e.what());
                else
                    first = std::current_exception();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }
    void Clear() { m_handlers.clear(); }
    size_t size() const { return m_handlers.size(); }

  private:
    std::vector<Handler> m_handlers;
};

} // namespace eng::ads
