/*
 * Builds and reshapes the tree of objects and drives the life cycle of the behaviours on it.
 * Ownership runs down the tree through unique_ptr, while the parent, scene and transform pointers
 * are plain back links that attaching and detaching must keep in step. Changes of active flag,
 * parent or components on a live object end in RefreshActivity, which compares the state each
 * behaviour should have with the one it has and runs the callbacks that close the gap. Two
 * counters shared by all objects tell caches that the tree has moved on, and the static searches
 * walk the active objects of the loaded scenes.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Guard.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

namespace {
// One operation may raise these more than once: SetParent counts itself, then the detach and the
// attach count again. Only a difference from a remembered value means something, not its size.
uint64_t s_hierarchyVersion = 0;
uint64_t s_treeVersion = 0;
} // namespace

uint64_t GameObject::hierarchyVersion() {
    return s_hierarchyVersion;
}

uint64_t GameObject::treeVersion() {
    return s_treeVersion;
}

void GameObject::TreeChanged() {
    ++s_treeVersion;
}

// The transform is made first, so it sits at m_components[0]; SetTransform and RemoveComponent
// rely on that slot.
GameObject::GameObject(std::string name) : m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    TypeRegistry::Get().Ensure<Transform>();
    t->m_gameObject = this;
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components (the transform last).
    m_children.clear();
    // The order in which a vector destroys its elements is not specified, so they are popped one
    // by one, newest first.
    while (!m_components.empty())
        m_components.pop_back();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (!o->m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    // Setting the flag it already has runs no callbacks. Under an inactive parent the flag does
    // change, but no behaviour becomes live until the parent is active too.
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActivity();
}

GameObject& GameObject::child(size_t index) const {
    if (index >= m_children.size())
        throw IndexOutOfRange("'" + path() + "' has " + std::to_string(m_children.size()) +
                              " children; child " + std::to_string(index) + " was asked for");
    return *m_children[index];
}

// Follows the first child that matches each part and never backtracks: with two children "A" of
// which only the second has a "B", "A/B" gives nullptr. An empty path also gives nullptr, not this
// object. Inactive children are found as well.
GameObject* GameObject::FindChild(std::string_view p) const {
    const GameObject* cur = this;
    while (!p.empty()) {
        size_t slash = p.find('/');
        std::string_view part = p.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->m_children)
            if (c->m_name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        p = p.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

std::string GameObject::path() const {
    return m_parent ? m_parent->path() + "/" + m_name : m_name;
}

void GameObject::AttachChild(std::unique_ptr<GameObject> c, size_t index) {
    if (m_scene) { // a tree outside every scene (a copy being made) is found by no search
        ++s_hierarchyVersion;
        ++s_treeVersion;
    }
    // A child given to an object on its way out goes with it (and is never woken).
    if (m_beingDestroyed && !c->m_beingDestroyed) c->MarkDestroyedRecursive();
    c->m_parent = this;
    c->m_transform->m_parent = m_transform;
    if (const uint32_t n = c->m_transform->m_watchers) { // the fixed bodies below move with it
        // Each ancestor's count includes those of the subtree below it. Attaching a child with n =
        // 2 under a parent at 1 makes that parent 3, and every transform above it also gains 2.
        for (Transform* t = m_transform; t; t = t->m_parent)
            t->m_watchers += n;
        ++Transform::s_watchedMoves;
    }
    c->SetSceneRecursive(m_scene);
    // The default index is the largest size_t, so it is cut down to the size and the child goes
    // last.
    if (index > m_children.size()) index = m_children.size();
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(c));
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject& c) {
    ++s_hierarchyVersion;
    ++s_treeVersion;
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& p) { return p.get() == &c; });
    if (it == m_children.end()) return nullptr;
    // The pointer is moved out before the erase; erasing a slot that still owned the child would
    // delete it.
    std::unique_ptr<GameObject> out = std::move(*it);
    m_children.erase(it);
    if (const uint32_t n = out->m_transform->m_watchers) {
        // The counts are unsigned, so the subtraction stops at 0 instead of wrapping round.
        for (Transform* t = m_transform; t; t = t->m_parent)
            t->m_watchers = t->m_watchers > n ? t->m_watchers - n : 0;
        ++Transform::s_watchedMoves;
    }
    // m_scene stays set on the detached object: SetParent reads it afterwards to make the object a
    // root of the same scene.
    out->m_parent = nullptr;
    out->m_transform->m_parent = nullptr;
    return out;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& c : m_children)
        c->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == m_parent) return;
    ++s_hierarchyVersion;
    ++s_treeVersion;
    // Starts at newParent itself, so making an object its own parent is refused too. This must
    // come before the detach, or the tree would end up owning itself in a loop.
    for (GameObject* p = newParent; p; p = p->m_parent)
        if (p == this)
            throw std::invalid_argument("'" + m_name + "' can't become a child of its own descendant");
    // The world pose depends on the old parents, so it is read while the object still hangs under
    // them.
    Vector3 worldPos = m_transform->position();
    Quaternion worldRot = m_transform->rotation();
    Vector3 worldScale = m_transform->lossyScale();

    std::unique_ptr<GameObject> self;
    if (m_parent)
        self = m_parent->DetachChild(*this);
    else if (m_scene)
        self = m_scene->DetachRoot(*this);
    if (!self) throw std::logic_error("'" + m_name + "' is not owned by a parent or a scene");

    if (newParent) {
        newParent->AttachChild(std::move(self));
    } else if (Scene* s = m_scene) {
        s->AddRoot(std::move(self));
    } else {
        throw std::logic_error("'" + m_name + "' has no scene to become a root of");
    }
    if (keepWorld) {
        m_transform->SetPosition(worldPos);
        m_transform->SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->transform().lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 3 gives a local 2; under a parent scale of 0
        // the 6 is kept, as there is nothing to divide by.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        m_transform->SetLocalScale(
            {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // The new parents may be active where the old ones were not, or the reverse.
    RefreshActivity();
}

size_t GameObject::GetSiblingIndex() const {
    if (m_parent) {
        for (size_t i = 0; i < m_parent->m_children.size(); ++i)
            if (m_parent->m_children[i].get() == this) return i;
    } else if (m_scene) {
        return m_scene->IndexOfRoot(*this);
    }
    return 0;
}

// Under a parent, the index counts the siblings left once this object is taken out: moving A to 1
// in A, B, C gives B, A, C. No activity refresh follows, so reordering there runs no OnEnable or
// OnDisable.
void GameObject::SetSiblingIndex(size_t index) {
    ++s_hierarchyVersion;
    ++s_treeVersion;
    if (m_parent) {
        // DetachChild clears m_parent, so the parent is kept here for the attach.
        GameObject* parent = m_parent;
        auto self = parent->DetachChild(*this);
        parent->AttachChild(std::move(self), index);
    } else if (m_scene) {
        Scene* scene = m_scene;
        auto self = scene->DetachRoot(*this);
        if (self) scene->AddRoot(std::move(self), index);
    }
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) throw std::invalid_argument("'" + type.name + "' can't be created");
    auto c = type.create();
    Component& ref = *c;
    AdoptComponent(std::move(c), type.callbacks);
    return ref;
}

void GameObject::AdoptComponent(std::unique_ptr<Component> c, uint32_t mask) {
    if (m_scene) ++s_treeVersion;
    c->m_gameObject = this;
    if (auto* b = c->asBehaviour()) b->SetCallbackMask(mask);
    m_components.push_back(std::move(c));
    // Only a live object wakes what it is given; on one that isn't (a copy or a scene being built)
    // the walk would change nothing.
    if (m_scene && m_scene->isRunning() && !m_beingDestroyed && activeInHierarchy()) RefreshActivity();
}

// Storing into slot 0 deletes the old transform, so the watcher count is read before that and the
// children are pointed at the new one after. The count is all that is carried over; position,
// rotation and scale are not.
void GameObject::SetTransform(std::unique_ptr<Transform> t) {
    t->m_gameObject = this;
    t->m_parent = m_parent ? m_parent->m_transform : nullptr;
    if (m_transform) t->m_watchers = m_transform->m_watchers;
    ++Transform::s_watchedMoves;
    m_transform = t.get();
    m_components[0] = std::move(t);
    for (auto& c : m_children)
        c->m_transform->m_parent = m_transform;
}

void GameObject::RemoveComponent(Component& c) {
    if (&c == m_transform) return;
    auto it = std::find_if(m_components.begin(), m_components.end(), [&](auto& p) { return p.get() == &c; });
    if (it != m_components.end()) {
        ++s_treeVersion;
        m_components.erase(it);
    }
}

void GameObject::Activate(Behaviour& b) {
    ++s_hierarchyVersion;
    Runtime* rt = Runtime::Current();
    // Set before OnEnable runs, so a refresh started from inside that callback does not activate
    // the behaviour twice.
    b.m_live = true;
    if (rt) {
        rt->Enlist(b);
        if (!b.m_started && !b.m_pendingStart) rt->QueueStart(b);
    }
    Guarded(b.typeName(), "OnEnable", [&] { b.OnEnable(); });
}

void GameObject::Deactivate(Behaviour& b) {
    ++s_hierarchyVersion;
    // Cleared first, so a refresh from inside OnDisable does not run it again.
    b.m_live = false;
    if (Runtime* rt = Runtime::Current()) rt->Delist(b);
    Guarded(b.typeName(), "OnDisable", [&] { b.OnDisable(); });
}

// Works in two passes, so the behaviours already on this object have all had Awake before the
// first OnEnable of the second pass. Children follow after their parent. Where nothing has
// changed, a call runs no Awake, OnEnable or OnDisable.
void GameObject::RefreshActivity() {
    // Evaluated afresh at each step, since a callback may deactivate or destroy the object halfway
    // through.
    auto isLive = [this] {
        return m_scene && m_scene->isRunning() && !m_beingDestroyed && activeInHierarchy();
    };
    // A callback may delete this object; the reference then turns empty and the method returns
    // without touching its members again.
    Ref<GameObject> self(this);
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = m_components[i]->asBehaviour();
        // m_enabled is not checked here: a disabled behaviour on a live object still gets Awake,
        // but no OnEnable.
        if (!b || b->m_awake || !isLive() || b->isBeingDestroyed()) continue;
        b->m_awake = true;
        Guarded(b->typeName(), "Awake", [&] { b->Awake(); });
        if (!self) return;
    }
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = m_components[i]->asBehaviour();
        if (!b) continue;
        bool want = isLive() && b->m_awake && b->m_enabled && !b->isBeingDestroyed();
        if (want && !b->m_live)
            Activate(*b);
        else if (!want && b->m_live)
            Deactivate(*b);
        if (!self) return;
    }
    // Disabling a single behaviour does not stop its routines here; that happens once the object
    // itself is no longer live.
    if (!isLive()) {
        if (Runtime* rt = Runtime::Current())
            for (auto& c : m_components)
                if (auto* b = c->asBehaviour()) rt->StopRoutines(*b, nullptr);
    }
    for (size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->RefreshActivity();
        if (!self) return;
    }
}

// Only sets flags. From then on RefreshActivity treats the subtree as not live, so nothing in it
// is woken or enabled any more.
void GameObject::MarkDestroyedRecursive() {
    m_beingDestroyed = true;
    for (auto& c : m_components)
        c->m_beingDestroyed = true;
    for (auto& ch : m_children)
        ch->MarkDestroyedRecursive();
}

void GameObject::RunDestroyCallbacks() {
    Runtime* rt = Runtime::Current();
    // Index loops: an OnDisable or OnDestroy may add components or children.
    for (size_t i = 0; i < m_components.size(); ++i) {
        auto* b = m_components[i]->asBehaviour();
        if (!b) continue;
        if (b->m_live) Deactivate(*b);
        if (rt) rt->StopRoutines(*b, nullptr);
        // A behaviour that never had Awake gets no OnDestroy. Clearing the flag first keeps a
        // second call from running it twice.
        if (b->m_awake) {
            b->m_awake = false;
            Guarded(b->typeName(), "OnDestroy", [&] { b->OnDestroy(); });
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->RunDestroyCallbacks();
}

namespace {
bool Walk(GameObject& o, const std::function<bool(GameObject&)>& fn) {
    // Testing the object's own flag is enough, because the walk comes down from the roots and has
    // already passed every parent.
    if (!o.activeSelf()) return true; // inactive subtrees are not searched
    if (!fn(o)) return false;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (!Walk(o.child(i), fn)) return false;
    return true;
}
void WalkActive(const std::function<bool(GameObject&)>& fn) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    // Carries a stop from one scene to the next: the remaining scenes are still offered, but their
    // roots are skipped.
    bool go = true;
    rt->ForEachLoadedScene([&](Scene& s) {
        for (size_t i = 0; go && i < s.roots().size(); ++i)
            go = Walk(*s.roots()[i], fn);
    });
}
} // namespace

Ref<GameObject> GameObject::Find(std::string_view nameOrPath) {
    Ref<GameObject> found;
    // "Canvas/Panel" splits into the root name "Canvas" and the rest "Panel"; a name without a
    // slash is matched at any depth instead.
    std::string_view first = nameOrPath.substr(0, nameOrPath.find('/'));
    bool isPath = first.size() != nameOrPath.size();
    if (isPath) {
        std::string_view rest = nameOrPath.substr(first.size() + 1);
        WalkActive([&](GameObject& o) {
            if (o.parent() || o.name() != first) return true;
            GameObject* g = o.FindChild(rest);
            // FindChild also returns inactive objects, so the result is checked here. If it is
            // inactive, the search goes on with other roots of the same name.
            if (g && g->activeInHierarchy()) found = Ref<GameObject>(g);
            return !found;
        });
        return found;
    }
    WalkActive([&](GameObject& o) {
        if (o.name() == nameOrPath) found = Ref<GameObject>(&o);
        return !found;
    });
    return found;
}

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) {
    Ref<GameObject> found;
    WalkActive([&](GameObject& o) {
        if (o.tag() == tag) found = Ref<GameObject>(&o);
        return !found;
    });
    return found;
}

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<Ref<GameObject>> out;
    WalkActive([&](GameObject& o) {
        if (o.tag() == tag) out.emplace_back(&o);
        // Going on after a match collects them all, parents before their children.
        return true;
    });
    return out;
}

} // namespace eng
