/*
 * Turns bindings stored as text into calls on live components, then runs the run-time listeners.
 * Invoke hands each scene-bound call to Call, which resolves class, operation and component in
 * turn and converts the argument with ToOpArg. A step that fails throws inside the guard, as a
 * failing handler would.
 */
#include "platform/ui/UiEvent.h"

#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

namespace {
OpArg ToOpArg(const AnyValue& a) {
    switch (a.kind) {
    case AnyValue::Kind::None:
        return std::monostate{};
    case AnyValue::Kind::Bool:
        return a.b;
    case AnyValue::Kind::Int:
        return a.i;
    case AnyValue::Kind::Float:
        return a.f;
    case AnyValue::Kind::String:
        return a.s;
    case AnyValue::Kind::Object:
        return a.object;
    }
    return std::monostate{};
}
} // namespace

void UiEvent::Call(const PersistentCall& call, const std::string& owner) {
    // The last dot splits the name: "A.B.Go" gives class "A.B" and operation "Go". With no dot the
    // class stays empty and the guard is labelled with owner.
    const auto dot = call.method.rfind('.');
    const std::string cls = dot == std::string::npos ? std::string() : call.method.substr(0, dot);
    const std::string op = dot == std::string::npos ? call.method : call.method.substr(dot + 1);
    Guarded(cls.empty() ? owner : cls, op, [&] {
        if (cls.empty())
            throw std::runtime_error("bound method '" + call.method + "' is not \"Class.Operation\"");
        GameObject& target = *call.target; // throws MissingReference when the object is gone
        if (cls == "GameObject" && op == "SetActive") {
            target.SetActive(OpArgs::Bool(ToOpArg(call.arg)));
            return;
        }
        const TypeInfo* info = TypeRegistry::Get().Find(cls);
        if (!info) throw std::runtime_error("no class '" + cls + "' (bound by " + owner + ")");
        const Operation* operation = info->FindOperation(op);
        if (!operation) throw std::runtime_error("class '" + cls + "' has no operation '" + op + "'");
        for (auto& c : target.components()) {
            // The registered type must be exactly info. Only the first match runs, and returning
            // at once avoids iterating on over components the operation may have changed.
            if (c->isBeingDestroyed() || TypeRegistry::Get().Of(*c) != info) continue;
            operation->call(*c, ToOpArg(call.arg));
            return;
        }
        throw std::runtime_error("object '" + target.path() + "' has no " + cls);
    });
}

void UiEvent::Invoke(const std::string& owner) const {
    // Copies: a handler may add or remove handlers of this event.
    const auto calls = persistentCalls;
    for (const auto& call : calls)
        Call(call, owner);
    // Copied after the scene-bound calls, so a listener added by one of them still runs in this
    // Invoke; one added by a listener waits for the next.
    const auto listeners = m_listeners;
    for (const auto& fn : listeners)
        Guarded(owner, "onClick", [&] { fn(); });
}

} // namespace eng
