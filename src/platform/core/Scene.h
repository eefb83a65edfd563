#pragma once
// A loaded scene: its name, build index and root objects.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cast.h"
#include "platform/core/GameObject.h"

namespace eng {

class Scene {
  public:
    Scene(std::string name, int buildIndex) : m_name(std::move(name)), m_buildIndex(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    int buildIndex() const { return m_buildIndex; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }
    /// True once the scene runs callbacks (after it has been loaded and woken).
    bool isRunning() const { return m_running; }

    GameObject& AddRoot(std::unique_ptr<GameObject> object, size_t index = static_cast<size_t>(-1));
    std::unique_ptr<GameObject> DetachRoot(GameObject& object);
    size_t IndexOfRoot(const GameObject& object) const;

    /// Awake and OnEnable for every active object (a newly loaded scene).
    void Wake();
    /// OnDisable and OnDestroy for everything, then frees the objects.
    void Unload();

    /// Depth first over every object (active or not); stop by returning false.
    bool ForEachObject(const std::function<bool(GameObject&)>& fn) const;

    /// Per-scene state that a subsystem attaches (the physics world, for one).
    struct Extension {
        virtual ~Extension() = default;
    };
    /// The first extension that is a T (the physics step asks for the scene's world every frame).
    template <class T>
    T* extension() const {
        for (auto& e : m_extensions)
            if (auto* t = ExactFirstCast<T>(e.get())) return t;
        return nullptr;
    }
    template <class T>
    T& AddExtension(std::unique_ptr<T> e) {
        T& ref = *e;
        m_extensions.push_back(std::move(e));
        return ref;
    }

  private:
    std::string m_name;
    int m_buildIndex;
    bool m_running = false;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<std::unique_ptr<Extension>> m_extensions;
};

} // namespace eng
