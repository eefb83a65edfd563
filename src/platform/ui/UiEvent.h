#pragma once
// UiEvent: what a button calls on click. It holds two kinds of handlers:
//   - scene-bound calls, from data: an object, "Class.Operation" and an optional argument, e.g.
//       "onClick": [ {"target": {"ref": 12}, "method": "LevelSelect.SelectlevelafterSound", "arg": 12} ]
//     calls SelectlevelafterSound(12) on the LevelSelect component of object 12 (an operation the class
//     lists in its Operations table). "GameObject.SetActive" with a bool is built in;
//   - run-time listeners added with AddListener.
// Invoke runs the scene-bound calls first, then the listeners, in the order they were added; each in
// the engine's guard ("Exception in LevelSelect.SelectlevelafterSound: ..."), so one failing handler
// doesn't stop the others. RemoveAllListeners removes the run-time listeners only.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace eng {

class GameObject;

/// One scene-bound call.
struct PersistentCall {
    Ref<GameObject> target;
    /// "Class.Operation".
    std::string method;
    /// null (no argument), a bool, an integer, a number, a string or an object reference.
    AnyValue arg;

    void Fields(FieldVisitor& v) {
        v(FIELD(target));
        v(FIELD(method));
        v(FIELD(arg));
    }
};

class UiEvent {
  public:
    /// Scene-bound calls (filled from data; code may add more).
    std::vector<PersistentCall> persistentCalls;

    void AddListener(std::function<void()> fn) { m_listeners.push_back(std::move(fn)); }
    /// Removes the run-time listeners; scene-bound calls stay.
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t listenerCount() const { return m_listeners.size(); }
    /// Runs every handler (scene-bound first). `owner` names the caller in log lines.
    void Invoke(const std::string& owner) const;

    /// Runs one scene-bound call now (guarded).
    static void Call(const PersistentCall& call, const std::string& owner);

  private:
    std::vector<std::function<void()>> m_listeners;
};

} // namespace eng
