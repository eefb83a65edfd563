#include "platform/core/Scene.h"

#include <algorithm>

namespace eng {

Scene::~Scene() {
    // Objects go before the extensions (a physics world outlives its bodies).
    m_roots.clear();
    m_extensions.clear();
}

GameObject& Scene::AddRoot(std::unique_ptr<GameObject> object, size_t index) {
    GameObject::TreeChanged();
    GameObject& ref = *object;
    object->SetSceneRecursive(this);
    if (index > m_roots.size()) index = m_roots.size();
    m_roots.insert(m_roots.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
    return ref;
}

std::unique_ptr<GameObject> Scene::DetachRoot(GameObject& object) {
    auto it = std::find_if(m_roots.begin(), m_roots.end(), [&](auto& p) { return p.get() == &object; });
    if (it == m_roots.end()) return nullptr;
    GameObject::TreeChanged();
    auto out = std::move(*it);
    m_roots.erase(it);
    return out;
}

size_t Scene::IndexOfRoot(const GameObject& object) const {
    for (size_t i = 0; i < m_roots.size(); ++i)
        if (m_roots[i].get() == &object) return i;
    return 0;
}

void Scene::Wake() {
    m_running = true;
    // Awake may move a root to the persistent scene or destroy it: walk a snapshot.
    std::vector<Ref<GameObject>> roots;
    for (auto& r : m_roots)
        roots.emplace_back(r.get());
    for (auto& r : roots)
        if (r) r->RefreshActivity();
}

void Scene::Unload() {
    // Not running from here on: an object an OnDisable or OnDestroy puts in this scene is never woken
    // (it goes with the scene, so it must not enlist anywhere). Index loops: a callback may add roots
    // or move one to the persistent scene.
    m_running = false;
    for (auto& r : m_roots)
        r->MarkDestroyedRecursive();
    std::vector<Ref<GameObject>> roots;
    for (auto& r : m_roots)
        roots.emplace_back(r.get());
    for (auto& r : roots)
        if (r) r->RunDestroyCallbacks();
    GameObject::TreeChanged();
    m_roots.clear();
}

bool Scene::ForEachObject(const std::function<bool(GameObject&)>& fn) const {
    std::function<bool(GameObject&)> walk = [&](GameObject& o) {
        if (!fn(o)) return false;
        for (size_t i = 0; i < o.childCount(); ++i)
            if (!walk(o.child(i))) return false;
        return true;
    };
    for (auto& r : m_roots)
        if (!walk(*r)) return false;
    return true;
}

} // namespace eng
