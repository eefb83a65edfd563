/*
 * Answers a component's questions about its object by forwarding them to the GameObject, and
 * connects a behaviour's enabled flag, coroutines and destruction to the current Runtime.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace eng {

Component::~Component() = default;

// Like the forwarders below, needs m_gameObject set; it starts null.
Transform& Component::transform() const {
    return m_gameObject->transform();
}
const std::string& Component::name() const {
    return m_gameObject->name();
}
const std::string& Component::tag() const {
    return m_gameObject->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return m_gameObject->CompareTag(t);
}

Behaviour::~Behaviour() {
    // A behaviour may outlive the runtime, and then there is nothing to leave.
    if (Runtime* rt = Runtime::Current()) {
        if (m_live) rt->Delist(*this);
        rt->StopRoutines(*this, nullptr);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return m_live;
}

void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Set before RefreshActivity, so the refresh sees the new value.
    m_enabled = enabled;
    gameObject().RefreshActivity();
}

void Behaviour::StartCoroutine(Routine routine, std::string name) {
    if (!routine) return;
    Runtime* rt = Runtime::Current();
    // Tests the object's activity, not this component's enabled flag.
    if (!rt || !gameObject().activeInHierarchy() || isBeingDestroyed()) {
        Log::Warning("Coroutine '" + name + "' couldn't be started: " + std::string(typeName()) + " on '" +
                     gameObject().name() + "' is inactive");
        return;
    }
    rt->StartRoutine(*this, std::move(routine), std::move(name));
}

void Behaviour::StopCoroutine(std::string_view name) {
    if (Runtime* rt = Runtime::Current()) {
        // StopRoutines takes a string pointer, so the view needs an owning copy.
        std::string n(name);
        rt->StopRoutines(*this, &n);
    }
}

} // namespace eng
