#pragma once
// Scene switching. The build list (assets/scenes/build.json) fixes the order: 0 the splash scene,
// 1 "Garage", then the level scenes. A load switches at step 2 of the next frame; objects marked
// DontDestroyOnLoad survive it. A scene that is not in the build list is refused with a log line and
// the current scene runs on. Bad scene data stops the run with a message naming where it is.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AsyncOperation.h"
#include "platform/core/Object.h"

namespace eng {

class GameObject;

class SceneLoadOperation : public AsyncOperation {
  public:
    bool isDone() const override { return m_done; }
    float progress() const override { return m_done ? 1.0f : m_progress; }
    const std::string& sceneName() const { return m_scene; }
    /// True when the switch failed (bad data); the old scene was left.
    bool failed() const { return m_failed; }

  private:
    friend class SceneManager;
    std::string m_scene;
    bool m_done = false;
    bool m_failed = false;
    float m_progress = 0;
};
using SceneLoadOperationPtr = std::shared_ptr<SceneLoadOperation>;

struct ActiveSceneInfo {
    std::string name;
    int buildIndex = -1;
};

class SceneManager {
  public:
    /// Switches to the scene at the start of the next frame.
    static void LoadScene(const std::string& name);
    static void LoadScene(int buildIndex);
    /// The same, as an operation a routine can await; done at least one frame later. Returns an
    /// operation that is already done and failed when the scene is not in the build list.
    static SceneLoadOperationPtr LoadSceneAsync(const std::string& name);
    static SceneLoadOperationPtr LoadSceneAsync(int buildIndex);
    static ActiveSceneInfo GetActiveScene();

    /// The build list, read from assets/scenes/build.json on first use.
    static const std::vector<std::string>& BuildList();
    static int BuildIndexOf(const std::string& name);
    /// Replaces the build list (tests).
    static void SetBuildList(std::vector<std::string> names);
    /// Scenes given as text instead of files (tests): name -> JSON.
    static void RegisterSceneText(const std::string& name, std::string json);
    static void ClearSceneTexts();

  private:
    static SceneLoadOperationPtr Request(const std::string& name, int buildIndex);
};

/// Keeps `object` (a root) alive across scene switches.
void DontDestroyOnLoad(GameObject& object);

/// Copies `original` with its subtree, components and field values; references into the copied tree
/// point to the copy. The copy goes under `parent` (nullptr: a root of the active scene); an active
/// copy gets Awake and OnEnable inside the call.
Ref<GameObject> Instantiate(const GameObject& original, GameObject* parent = nullptr);
Ref<GameObject> Instantiate(const GameObject& original, const struct Vector3& position,
                            const struct Quaternion& rotation, GameObject* parent = nullptr);
/// Removes an object (with its subtree) or a component at the end of the frame.
void Destroy(Object* object);
inline void Destroy(Object& object) {
    Destroy(&object);
}
template <class T>
void Destroy(const Ref<T>& ref) {
    Destroy(static_cast<Object*>(ref.get()));
}
/// Removes it after `seconds` of scaled time.
void Destroy(Object* object, float seconds);

/// First live component of type T in the loaded scenes (active objects only).
template <class T>
Ref<T> FindObjectOfType();
template <class T>
std::vector<Ref<T>> FindObjectsOfType();

} // namespace eng

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

namespace eng {
template <class T>
Ref<T> FindObjectOfType() {
    Ref<T> found;
    if (auto* rt = Runtime::Current()) {
        rt->ForEachLoadedScene([&](Scene& s) {
            if (found) return;
            for (auto& root : s.roots()) {
                if ((found = root->GetComponentInChildren<T>(false))) return;
            }
        });
    }
    return found;
}
template <class T>
std::vector<Ref<T>> FindObjectsOfType() {
    std::vector<Ref<T>> out;
    if (auto* rt = Runtime::Current()) {
        rt->ForEachLoadedScene([&](Scene& s) {
            for (auto& root : s.roots()) {
                auto v = root->GetComponentsInChildren<T>(false);
                out.insert(out.end(), v.begin(), v.end());
            }
        });
    }
    return out;
}
} // namespace eng
