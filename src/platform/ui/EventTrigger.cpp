#include "platform/ui/EventTrigger.h"

#include "platform/core/Guard.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

REGISTER_COMPONENT(EventTrigger)

void EventTrigger::Fields(FieldVisitor& v) {
    v(FIELD(triggers));
}

void TriggerEvent::Invoke(PointerEventData& data, const char* kind) const {
    const auto fns = m_fns; // a callback may add entries
    for (const auto& fn : fns)
        Guarded("EventTrigger", kind, [&] { fn(data); });
}

void EventTrigger::AddEntry(EventTriggerType type, TriggerEvent::Callback fn) {
    Entry e;
    e.eventID = type;
    e.callback.AddListener(std::move(fn));
    triggers.push_back(std::move(e));
}

void EventTrigger::Run(EventTriggerType type, PointerEventData& e) {
    const char* kind = EnumNames<EventTriggerType>::names[static_cast<int>(type)];
    // Index loop: a handler may append entries (they run from the next event on) or clear the list.
    const size_t n = triggers.size();
    for (size_t i = 0; i < n && i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        // Copies: a handler may change this entry. Scene-bound calls first, as a button's.
        const auto calls = triggers[i].calls;
        for (const auto& call : calls)
            UiEvent::Call(call, "EventTrigger");
        if (i >= triggers.size()) break;
        const TriggerEvent callbacks = triggers[i].callback;
        callbacks.Invoke(e, kind);
    }
}

} // namespace eng
