#pragma once
// Components: the behaviour of game objects.
//
// Every component class carries COMPONENT(ClassName) in its body and REGISTER_COMPONENT(ClassName)
// in its .cpp, lists its scene-set fields once in Fields() and its button-bindable operations once in
// a static Operations(). See TypeRegistry.h.
//
// Lifecycle of a Behaviour, called by the engine (all optional):
//   Awake        once, when its object first becomes active in the hierarchy (enabled or not); for a
//                loaded scene, for every component before any Start; for an active Instantiate copy,
//                inside the call.
//   OnEnable     each time it becomes enabled and active in the hierarchy (after Awake).
//   Start        once, before its first Update (frame step 3).
//   FixedUpdate  every fixed step (0.02 s of scaled time; none at time scale 0).
//   Update / LateUpdate   every frame while enabled and active.
//   OnTrigger*/OnCollision*   after a physics step, for contacts of this object's colliders.
//   OnApplicationPause(bool)  when the app is paused or resumed.
//   OnDisable    when it stops being enabled and active; before OnDestroy.
//   OnDestroy    when the object or the component is removed (end of frame), if it was awake.
// Every call runs inside the exception guard (Guard.h): an exception stops that call only.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Coroutine.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace eng {

class GameObject;
class Transform;
class Behaviour;
class Collider;
class Collision;
template <class T>
class OperationTable;

/// Names a component class for the registry and for messages. It declares nothing under an access
/// label of its own, so what follows it keeps the access it had (private at the top of a class).
#define COMPONENT(ClassName)                                                                                 \
    friend constexpr const char* ComponentTypeName(const ClassName*) noexcept {                              \
        return #ClassName;                                                                                   \
    }                                                                                                        \
    std::string_view dynamicTypeName() const override {                                                      \
        return #ClassName;                                                                                   \
    }

/// Base of everything attached to a game object.
class Component : public Object {
  public:
    ~Component() override;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    /// The object's name (for messages).
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    /// The class name the component was registered under (its dynamic type).
    std::string_view typeName() const { return dynamicTypeName(); }
    /// The fields a scene sets, in the order a designer fills them.
    virtual void Fields(FieldVisitor&) {}
    /// This component as a Behaviour, or null (cheaper than a dynamic_cast on the scene-wide walks).
    virtual Behaviour* asBehaviour() { return nullptr; }

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;

  private:
    friend class GameObject;
    virtual std::string_view dynamicTypeName() const = 0;
    GameObject* m_gameObject = nullptr;
};

/// The registered name of a class carrying COMPONENT(...) (found through the class itself).
template <class T>
constexpr const char* TypeNameOf() {
    return ComponentTypeName(static_cast<const T*>(nullptr));
}
template <class T>
concept NamedComponent = requires {
    ComponentTypeName(static_cast<const T*>(nullptr));
};

/// Which lifecycle callbacks a class overrides (so the engine calls only those).
enum CallbackBit : uint32_t {
    kCallsUpdate = 1u << 0,
    kCallsFixedUpdate = 1u << 1,
    kCallsLateUpdate = 1u << 2,
    kCallsAll = 0xffffffffu,
};

class Behaviour : public Component {
  public:
    ~Behaviour() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(Collision&) {}
    virtual void OnCollisionExit(Collision&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    Behaviour* asBehaviour() final { return this; }

    bool enabled() const { return m_enabled; }
    /// Enables or disables the component; OnEnable/OnDisable follow when its object is active.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    /// Starts `routine` at once; it runs until its first wait. It belongs to this component and
    /// stops when the object is destroyed or deactivated, or by StopCoroutine(name).
    void StartCoroutine(Routine routine, std::string name = "");
    /// Stops every routine of this component started under `name`.
    void StopCoroutine(std::string_view name);

  private:
    friend class GameObject;
    friend class Runtime;
    friend class TypeRegistry;
    void SetCallbackMask(uint32_t mask) { m_callbacks = mask; }

    bool m_enabled = true;
    bool m_awake = false;
    bool m_live = false; ///< OnEnable has run and the component is in the frame lists
    bool m_started = false;
    bool m_pendingStart = false;
    uint32_t m_callbacks = kCallsAll;
    int32_t m_listSlot[3] = {-1, -1, -1};
};

} // namespace eng

// Components hold Ref<GameObject> fields; make GameObject complete for every component header.
#include "platform/core/GameObject.h"
