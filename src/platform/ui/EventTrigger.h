#pragma once
// EventTrigger: pointer callbacks added at run time, e.g. an on-screen steering wheel:
//
//   auto trigger = image.GetComponent<eng::EventTrigger>();
//   if (!trigger) trigger = &image.gameObject().AddComponent<eng::EventTrigger>();
//   trigger->AddEntry(eng::EventTriggerType::PointerDown, [this](eng::PointerEventData& e) { PressEvent(e);
//   });
//
// An entry's callbacks run in the order added, each in the engine's guard. The trigger takes every
// kind of pointer event, so its object (with a raycast-target graphic on it or on a child) gets down,
// drag and up for the pointer that pressed it, wherever that pointer moves.
//
// Scene data may bind calls too, as buttons do (run before the entry's run-time callbacks):
//   {"type": "EventTrigger", "triggers": [
//     {"eventID": "PointerDown", "calls": [{"target": {"ref": 40}, "method": "InputSystem.Throttle"}]},
//     {"eventID": "PointerUp", "calls": [{"target": {"ref": 40}, "method": "InputSystem.ThrottleRelease"}]}]}
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiEvent.h"

namespace eng {

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };
template <>
struct EnumNames<EventTriggerType> {
    static constexpr const char* names[] = {"PointerDown", "PointerUp", "PointerClick",
                                            "BeginDrag",   "Drag",      "EndDrag"};
};

class TriggerEvent {
  public:
    using Callback = std::function<void(PointerEventData&)>;
    void AddListener(Callback fn) { m_fns.push_back(std::move(fn)); }
    void RemoveAllListeners() { m_fns.clear(); }
    size_t listenerCount() const { return m_fns.size(); }
    void Invoke(PointerEventData& data, const char* kind) const;

  private:
    std::vector<Callback> m_fns;
};

class EventTrigger : public Behaviour, public PointerHandler {
    COMPONENT(EventTrigger)
  public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerDown;
        /// Scene-bound calls ("calls" in data).
        std::vector<PersistentCall> calls;
        /// Run-time callbacks (not in data, not copied).
        TriggerEvent callback;
        void Fields(FieldVisitor& v) {
            v(FIELD(eventID));
            v(FIELD(calls));
        }
    };
    /// Entries, run in order for the kind of each event.
    std::vector<Entry> triggers;

    void Fields(FieldVisitor& v) override;

    /// Appends an entry of `type` with one callback.
    void AddEntry(EventTriggerType type, TriggerEvent::Callback fn);

    uint32_t pointerEvents() const override {
        return kPointerDown | kPointerUp | kPointerClick | kPointerDrag;
    }
    void OnPointerDown(PointerEventData& e) override { Run(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Run(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Run(EventTriggerType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { Run(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Run(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Run(EventTriggerType::EndDrag, e); }

  private:
    void Run(EventTriggerType type, PointerEventData& e);
};

} // namespace eng
