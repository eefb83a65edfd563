#pragma once
// Events of the ad SDK layers: a list of handlers that game code subscribes to with +=, as the
// networks' plug-ins offer them. The test network invokes them on the main thread, at frame step 1,
// inside the exception guard; a handler may destroy the very ad whose event it handles.
#include <functional>
#include <utility>
#include <vector>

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
    /// clear or destroy the ad).
    void Invoke(Args... args) const {
        auto handlers = m_handlers;
        for (auto& h : handlers)
            h(args...);
    }
    void Clear() { m_handlers.clear(); }
    size_t size() const { return m_handlers.size(); }

  private:
    std::vector<Handler> m_handlers;
};

} // namespace eng::ads
