#pragma once
// Game objects: a name, a tag, an active flag, a transform, components and children. The scene owns
// them; everything else holds Ref<GameObject>.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace eng {

class Scene;
struct TypeInfo;

class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }

    /// The object's own flag.
    bool activeSelf() const { return m_activeSelf; }
    /// The object and all its parents are active: only then do its components run and can it be found.
    bool activeInHierarchy() const;
    /// Activates or deactivates; OnEnable/OnDisable follow for the subtree, and deactivation stops the
    /// routines of its components.
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    GameObject* parent() const { return m_parent; }
    size_t childCount() const { return m_children.size(); }
    /// Throws IndexOutOfRange with the object's name on a bad index.
    GameObject& child(size_t index) const;
    /// Child by name (direct children), or by a path "A/B/C"; nullptr when absent.
    GameObject* FindChild(std::string_view path) const;
    /// Reparents to `parent` (nullptr: a root of this object's scene). keepWorld keeps the world pose.
    void SetParent(GameObject* parent, bool keepWorld = true);
    /// Moves to sibling position `index` under the parent (or among the roots).
    void SetSiblingIndex(size_t index);
    size_t GetSiblingIndex() const;
    /// Path from the root: "Canvas/Panel/Text".
    std::string path() const;
    /// Counts changes to the shape of any object tree (children attached, detached or reordered) and to
    /// which behaviours are live, so a cached walk (the UI's draw order) can tell that it is stale.
    static uint64_t hierarchyVersion();
    /// Counts changes to which objects and components exist and where they hang (made, removed,
    /// reparented, reordered), not to which are active: a cache of everything found, active or not,
    /// is stale only when this moves.
    static uint64_t treeVersion();
    /// Internal (Scene, loader): counts a change of that kind.
    static void TreeChanged();
    Scene* scene() const { return m_scene; }

    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    /// This object first, then its children depth first; active ones only unless includeInactive.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;
    /// Adds a component; on an object that is live in a running scene, Awake (and OnEnable) run at once.
    template <class T>
    T& AddComponent();
    /// Adds a component of a registered type by name (the scene loader uses this).
    Component& AddComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    /// Calls `fn` for each behaviour that is enabled, active and not being destroyed (`fn` may add
    /// components: they are visited too).
    template <class Fn>
    void ForEachLiveBehaviour(Fn&& fn) const;

    // Finding objects in the loaded scenes (active objects only, as designers expect).
    static Ref<GameObject> Find(std::string_view nameOrPath);
    static Ref<GameObject> FindWithTag(std::string_view tag);
    static std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag);

    // Internal: tree building and life cycle (Scene, Runtime, loader).
    void AttachChild(std::unique_ptr<GameObject> child, size_t index = static_cast<size_t>(-1));
    std::unique_ptr<GameObject> DetachChild(GameObject& child);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    void SetSceneRecursive(Scene* scene);
    /// Runs Awake/OnEnable or OnDisable for the subtree after an activity change.
    void RefreshActivity();
    void MarkDestroyedRecursive();
    /// Replaces the transform (a RectTransform for UI objects).
    void SetTransform(std::unique_ptr<Transform> transform);
    void RemoveComponent(Component& component);
    /// Sets the active flag without callbacks (tree building).
    void SetActiveFlagOnly(bool active) { m_activeSelf = active; }
    /// Runs OnDisable/OnDestroy of every component of the subtree (before deletion).
    void RunDestroyCallbacks();

  private:
    void AdoptComponent(std::unique_ptr<Component> c, uint32_t mask);
    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    Ref<Component> FindComponent(const std::function<bool(Component*)>& pred) const;

    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_activeSelf = true;
    GameObject* m_parent = nullptr;
    Scene* m_scene = nullptr;
    Transform* m_transform = nullptr; ///< also m_components[0]
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
};

// ---- templates ----

template <class T>
Ref<T> GameObject::GetComponent() const {
    for (auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isBeingDestroyed()) return Ref<T>(t);
    return {};
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isBeingDestroyed()) out.emplace_back(t);
    return out;
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return {};
    if (auto r = GetComponent<T>()) return r;
    for (auto& ch : m_children)
        if (auto r = ch->GetComponentInChildren<T>(includeInactive)) return r;
    return {};
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    auto mine = GetComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
    for (auto& ch : m_children) {
        auto sub = ch->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
Ref<T> GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (auto r = o->GetComponent<T>()) return r;
    return {};
}

template <class Fn>
void GameObject::ForEachLiveBehaviour(Fn&& fn) const {
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
        if (b && b->m_live && !b->isBeingDestroyed()) fn(*b);
    }
}

template <class T>
Ref<T> Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return m_gameObject->GetComponentInChildren<T>(includeInactive);
}

namespace detail {
template <class T>
bool RefFieldOf<T>::Assign(Object* target) {
    if (!target) {
        m_ref.Reset();
        return true;
    }
    if (auto* t = dynamic_cast<T*>(target)) {
        m_ref = Ref<T>(t);
        return true;
    }
    if constexpr (!std::is_same_v<T, GameObject>) {
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            if (auto r = go->GetComponent<T>()) {
                m_ref = r;
                return true;
            }
        }
        if (auto* c = dynamic_cast<Component*>(target)) {
            if (auto r = c->gameObject().GetComponent<T>()) {
                m_ref = r;
                return true;
            }
        }
    } else {
        if (auto* c = dynamic_cast<Component*>(target)) {
            m_ref = Ref<T>(&c->gameObject());
            return true;
        }
    }
    return false;
}
template <class T>
const char* RefFieldOf<T>::TypeName() const {
    if constexpr (std::is_same_v<T, GameObject>)
        return "GameObject";
    else if constexpr (NamedComponent<T>)
        return TypeNameOf<T>();
    else
        return "Component";
}
} // namespace detail

} // namespace eng

// AddComponent<T> is defined with the registry.
#include "platform/core/TypeRegistry.h"
