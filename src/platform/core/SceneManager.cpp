/*
 * Turns scene names into running scenes and moves objects between them. A load request is checked
 * against the build list and the registered texts or asset files, then queued on the Runtime as a
 * closure; when that runs, LoadSceneNow builds the new scene, unloads the old one and wakes the
 * new. The list and the texts live in one process-wide state that outlasts any Runtime, while the
 * copy, keep-alive and destroy functions work on whichever Runtime is current.
 */
#include "platform/core/SceneManager.h"

#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneClone.h"
#include "platform/core/SceneLoader.h"

namespace eng {

namespace {
struct ManagerState {
    // True once a read was tried or a list was set, so an empty list does not mean "not read yet".
    bool listLoaded = false;
    std::vector<std::string> buildList;
    std::map<std::string, std::string> texts;
};
ManagerState& State() {
    static ManagerState s;
    return s;
}

/// The scene's text when it was given as text (tests), else null and its file under the assets.
const std::string* SceneText(const std::string& name, std::string& file) {
    // A registered text wins over an asset file of the same name. The returned pointer refers into
    // the map, so it holds only until ClearSceneTexts. For "Garage" without a text, `file` becomes
    // "scenes/Garage.json".
    auto& s = State();
    if (auto it = s.texts.find(name); it != s.texts.end()) {
        file = "scene " + name;
        return &it->second;
    }
    file = "scenes/" + name + ".json";
    return nullptr;
}
} // namespace

const std::vector<std::string>& SceneManager::BuildList() {
    auto& s = State();
    if (!s.listLoaded) {
        // Set before the read, so a missing or malformed file is logged once and not tried again
        // on each call. Names pushed before a bad entry stay in the list.
        s.listLoaded = true;
        if (auto text = Assets::ReadText("scenes/build.json")) {
            try {
                auto j = nlohmann::json::parse(*text);
                for (auto& n : j.at("scenes"))
                    s.buildList.push_back(n.get<std::string>());
            } catch (const std::exception& e) {
                Log::Error(std::string("scenes/build.json: ") + e.what());
            }
        } else {
            Log::Error("scenes/build.json not found under " + Assets::Root());
        }
    }
    return s.buildList;
}

void SceneManager::SetBuildList(std::vector<std::string> names) {
    // Marking the list as loaded keeps a later BuildList call from appending the file's names to
    // this one.
    State().listLoaded = true;
    State().buildList = std::move(names);
}

void SceneManager::RegisterSceneText(const std::string& name, std::string json) {
    State().texts[name] = std::move(json);
}
void SceneManager::ClearSceneTexts() {
    State().texts.clear();
}

// The first match wins for a name listed twice; -1 makes Request refuse the scene.
int SceneManager::BuildIndexOf(const std::string& name) {
    const auto& list = BuildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

// Returns an operation in every case: already done and failed when refused, otherwise pending
// until the queued switch has run.
SceneLoadOperationPtr SceneManager::Request(const std::string& name, int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->m_scene = name;
    Runtime* rt = Runtime::Current();
    if (!rt) {
        op->m_done = op->m_failed = true;
        return op;
    }
    std::string file;
    // SceneText fills `file` before Assets::Exists reads it, so the order of the two tests
    // matters. A registered text spares the file check but not the build list check.
    if (buildIndex < 0 || (!SceneText(name, file) && !Assets::Exists(file))) {
        Log::Error("Scene '" + name +
                   "' couldn't be loaded: it is not in the build list or its file is missing");
        op->m_done = op->m_failed = true;
        return op;
    }
    // Progress stays at 0.1 while the switch is pending, then reads 1 once m_done is set.
    op->m_progress = 0.1f;
    // The closure runs after this call has returned, so it holds `op` and its own copy of `name`.
    // The caller may drop the operation at once.
    rt->RequestSceneSwitch([op, name, buildIndex] {
        Runtime& r = Runtime::Get();
        try {
            r.LoadSceneNow(name, buildIndex);
        } catch (const SceneDataError& e) {
            Log::Error(e.what());
            op->m_failed = true;
            r.Quit(3); // bad data stops the run with its message
        } catch (const std::exception& e) {
            Log::Error("Scene '" + name + "' couldn't be loaded: " + e.what());
            op->m_failed = true;
        }
        // Set last, and on failure too, so that a waiting routine is released and finds m_failed
        // already final.
        op->m_done = true;
    });
    return op;
}

void SceneManager::LoadScene(const std::string& name) {
    Request(name, BuildIndexOf(name));
}

void SceneManager::LoadScene(int buildIndex) {
    const auto& list = BuildList();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded: the build list has " + std::to_string(list.size()) + " scenes");
        return;
    }
    // The given index is passed on rather than looked up by name, so a scene listed twice keeps
    // the position that was asked for.
    Request(list[static_cast<size_t>(buildIndex)], buildIndex);
}

SceneLoadOperationPtr SceneManager::LoadSceneAsync(const std::string& name) {
    return Request(name, BuildIndexOf(name));
}

SceneLoadOperationPtr SceneManager::LoadSceneAsync(int buildIndex) {
    const auto& list = BuildList();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded: the build list has " + std::to_string(list.size()) + " scenes");
        auto op = std::make_shared<SceneLoadOperation>();
        // An index out of range gives a finished, failed operation instead of null, so callers can
        // wait on it without a check.
        op->m_done = op->m_failed = true;
        return op;
    }
    return Request(list[static_cast<size_t>(buildIndex)], buildIndex);
}

ActiveSceneInfo SceneManager::GetActiveScene() {
    Runtime* rt = Runtime::Current();
    // With no scene running the result is an empty name and index -1.
    if (!rt || !rt->activeScene()) return {};
    return {rt->activeScene()->name(), rt->activeScene()->buildIndex()};
}

// Does the switch at once and does not consult the build list; that check belongs to Request. A
// missing file throws before anything has changed.
Scene& Runtime::LoadSceneNow(const std::string& name, int buildIndex) {
    std::string file;
    const std::string* text = SceneText(name, file);
    if (!text && !Assets::Exists(file)) throw std::runtime_error("no scene file for '" + name + "'");
    // Build the new scene completely before the old one goes, so bad data leaves the old one running.
    auto scene = std::make_unique<Scene>(name, buildIndex);
    if (text)
        SceneLoader::LoadInto(*scene, *text, file);
    else
        SceneLoader::LoadFileInto(*scene, file);
    // Subsystems are told while the old scene is still whole, before Unload and before it is
    // freed.
    if (m_active) {
        for (auto& s : m_subsystems)
            s->SceneUnloading(*m_active);
        m_active->Unload();
        m_active.reset();
    }
    // The new scene becomes the active one before the subsystems hear of it, and they hear of it
    // before Wake, because the loader leaves all objects unwoken.
    m_active = std::move(scene);
    for (auto& s : m_subsystems)
        s->SceneLoaded(*m_active);
    m_active->Wake();
    return *m_active;
}

// Moves the whole tree that holds `object`: a child is kept by moving its root, siblings included.
void DontDestroyOnLoad(GameObject& object) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    GameObject* root = &object;
    while (root->parent())
        root = root->parent();
    Scene* from = root->scene();
    Scene& to = rt->persistentScene();
    // A root already in the persistent scene is left alone, so repeated calls do no harm.
    if (!from || from == &to || root->isBeingDestroyed()) return; // a dying object stays where it dies
    auto owned = from->DetachRoot(*root);
    if (owned) to.AddRoot(std::move(owned));
}

Ref<GameObject> Instantiate(const GameObject& original, GameObject* parent) {
    Runtime& rt = Runtime::Get();
    auto copy = CloneTree(original);
    // Taken before the move below, which leaves `copy` empty.
    GameObject* raw = copy.get();
    if (parent) {
        parent->AttachChild(std::move(copy));
    } else {
        Scene* s = rt.activeScene();
        // `copy` still owns the tree here, so the throw frees it.
        if (!s) throw std::runtime_error("Instantiate: no active scene");
        s->AddRoot(std::move(copy));
    }
    raw->RefreshActivity(); // Awake and OnEnable inside the call
    return Ref<GameObject>(raw);
}

Ref<GameObject> Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            GameObject* parent) {
    Runtime& rt = Runtime::Get();
    auto copy = CloneTree(original);
    GameObject* raw = copy.get();
    if (parent)
        parent->AttachChild(std::move(copy));
    else if (Scene* s = rt.activeScene())
        s->AddRoot(std::move(copy));
    else
        throw std::runtime_error("Instantiate: no active scene");
    // The pose is in world space even under a parent, so it is set after attaching. It also
    // precedes RefreshActivity, so Awake already sees the final place.
    raw->transform().SetPosition(position);
    raw->transform().SetRotation(rotation);
    raw->RefreshActivity();
    return Ref<GameObject>(raw);
}

void Destroy(Object* object) {
    if (!object) return;
    if (Runtime* rt = Runtime::Current()) rt->QueueDestroy(*object);
}

void Destroy(Object* object, float seconds) {
    if (!object) return;
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    if (seconds <= 0) return Destroy(object);
    // Passes the handle rather than the pointer, since the object may be gone before the time
    // comes. At scaled time 10, a delay of 2.5 gives 12.5, and a pause puts it off.
    rt->DestroyLater(object->handle(), Time::timeAsDouble() + seconds);
}

} // namespace eng
