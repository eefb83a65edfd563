// Scene switching, persistent objects, single instances, async loads, and bad scene data.
#include "core/CoreFixture.h"

#include "platform/core/SingleInstance.h"
#include <filesystem>
#include <fstream>

#include "platform/core/Assets.h"
#include "platform/core/TypeRegistry.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

// Loads scenes from text and files and checks what survives a switch, what a reload shares with
// the load before, and how bad data is reported. Small components supply the fields: Keeper claims
// a single instance, Loader asks for the next scene from a routine, Pointer and Holder2 hold
// references to be resolved. LoadSceneNow and SceneLoader::LoadInto act inside the call, while
// SceneManager::LoadScene and LoadSceneAsync only ask, so frames have to run after them. Scene
// texts, build list, asset root and the components' static members are shared by the whole
// process, so tests set or restore the ones they rely on.
class Keeper : public Behaviour {
    COMPONENT(Keeper)
  public:
    // Static, so it outlives the scene and the test that set it.
    static inline Ref<Keeper> Instance;
    static inline int destroyedCopies = 0;
    int serial = 0;
    void Fields(FieldVisitor& v) override { v(FIELD(serial)); }
    void Awake() override {
        // The claim fails when another live Keeper already holds Instance. In the switch test that
        // happens to the Ads object of the second scene.
        if (!ClaimSingleInstance(Instance, *this)) ++destroyedCopies;
    }
};
REGISTER_COMPONENT(Keeper)

class Loader : public Behaviour {
    COMPONENT(Loader)
  public:
    std::string next;
    // Static, because the component is gone with its scene before the test reads the values.
    static inline std::vector<float> progress;
    static inline bool done = false;
    void Fields(FieldVisitor& v) override { v(FIELD(next)); }
    void Start() override { StartCoroutine(Go(), "Go"); }
    Routine Go() {
        auto op = SceneManager::LoadSceneAsync(next);
        // Read right after the request, before a frame could finish the load, so the value must be
        // below 1.
        progress.push_back(op->progress());
        co_await op;
        done = true; // never reached: the scene that awaited is gone when the load completes
    }
};
REGISTER_COMPONENT(Loader)

const char* kFirst = R"({"objects": [
  {"name": "Ads", "components": [{"type": "Keeper", "serial": 1}]},
  {"name": "Level", "components": [{"type": "Loader", "next": "Second"}]}]})";
const char* kSecond = R"({"objects": [
  {"name": "Ads", "components": [{"type": "Keeper", "serial": 2}]},
  {"name": "Road"}]})";

} // namespace

TEST_F(CoreTest, SwitchKeepsThePersistentObjectAndDropsTheSecondCopy) {
    // Cleared first because other tests in this process load Keepers too, and a leftover count or
    // instance would upset the checks.
    Keeper::Instance.Reset();
    Keeper::destroyedCopies = 0;
    Loader::progress.clear();
    // Registered before First is loaded, because First's Loader asks for it by name in its Start.
    Register("Second", kSecond);
    Load("First", kFirst);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
    Frames(1); // Start: the async load is asked for
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First") << "switches only next frame";
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");
    EXPECT_TRUE(GameObject::Find("Road"));
    Frames(1);
    // Second has its own Ads object with serial 2. It wakes, fails its claim and is counted; the
    // serial below shows which of the two stayed.
    EXPECT_EQ(Keeper::destroyedCopies, 1);
    EXPECT_EQ(Keeper::Instance->serial, 1) << "the first instance survives";
    EXPECT_EQ(FindObjectsOfType<Keeper>().size(), 1u);
    EXPECT_FALSE(Loader::done);
    ASSERT_EQ(Loader::progress.size(), 1u);
    EXPECT_LT(Loader::progress[0], 1.0f);
}

TEST_F(CoreTest, UnknownSceneIsRefusedAndTheCurrentOneRunsOn) {
    LogCapture log;
    Load("First", R"({"objects": [{"name": "Road"}]})");
    SceneManager::LoadScene("Nowhere");
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    // The refused operation comes back already finished and marked as failed, without a frame in
    // between.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
    EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
    // An unknown name leaves the run going, unlike a known scene whose data is bad, which ends it.
    EXPECT_FALSE(runtime->quitRequested());
}

// `mentions` lists pieces of text that must all appear in the error, so a case pins where and why
// without fixing the whole wording.
struct BadCase {
    const char* what;
    const char* json;
    std::vector<const char*> mentions;
};

TEST_F(CoreTest, BadSceneDataIsRefusedWithWhereAndWhy) {
    // Misspelt names such as 'serail' are intended and must come back as written. For the ranges:
    // 3000000000 is past int's 2147483647, 1e20 is whole but far larger still, and 1e300 and -1e39
    // are past float's limit of about 3.4e38. 1e999 is too large even for a double, so the parser
    // itself refuses it and the error reads as malformed JSON. Holder2 is defined further down;
    // that works because scenes name classes by text and registration is done before any test
    // runs.
    const BadCase cases[] = {
        {"malformed JSON", R"({"objects": [ {"name": )", {"bad.json", "malformed JSON"}},
        {"unknown class",
         R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         {"bad.json", "object 'A'", "unknown class 'Nope'"}},
        {"unknown field",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Keeper", "serail": 1}]}]}]})",
         {"bad.json", "object 'A/B'", "component 'Keeper'", "field 'serail'", "unknown field"}},
        {"wrong type",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": "one"}]}]})",
         {"field 'serial'", "expected an integer, got a string"}},
        {"dangling reference",
         R"({"objects": [{"name": "A", "components": [{"type": "Loader", "next": "x"}]},
                         {"name": "B", "components": [{"type": "Holder2", "target": {"ref": 42}}]}]})",
         {"object 'B'", "field 'target'", "dangling reference", "42"}},
        {"wrong target type",
         R"({"objects": [{"id": 1, "name": "A"}, {"name": "B", "components": [{"type": "Holder2", "keeper": {"ref": 1}}]}]})",
         {"field 'keeper'", "not a Keeper"}},
        {"bad transform",
         R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})",
         {"object 'A'", "component 'transform'", "field 'position'", "[x, y, z]"}},
        // Numbers that do not fit the field are refused, never wrapped or turned into inf.
        {"int past int's range",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": 3000000000}]}]})",
         {"field 'serial'", "3000000000 is out of range for an integer"}},
        {"int below int's range",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": -3000000000}]}]})",
         {"field 'serial'", "out of range for an integer"}},
        {"whole float past int's range",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": 1e20}]}]})",
         {"field 'serial'", "out of range for an integer"}},
        {"fraction for an int",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": 2.5}]}]})",
         {"field 'serial'", "expected an integer, got a number"}},
        {"float past float's range",
         R"({"objects": [{"name": "A", "components": [{"type": "Holder2", "speed": 1e300}]}]})",
         {"component 'Holder2'", "field 'speed'", "out of range for a float"}},
        {"vector element past float's range",
         R"({"objects": [{"name": "A", "transform": {"position": [0, -1e39, 0]}}]})",
         {"object 'A'", "field 'position'", "out of range for a float"}},
        {"number too large for the parser",
         R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "serial": 1e999}]}]})",
         {"bad.json", "malformed JSON", "1e999"}},
    };
    for (const BadCase& c : cases) {
        // A new scene for each case, made outside the runtime, so whatever a failed load leaves
        // behind can't reach the next case.
        Scene scene("bad", -1);
        try {
            // The last argument is only a label for messages; no such file is opened, and several
            // cases expect to find it in the error.
            SceneLoader::LoadInto(scene, c.json, "bad.json");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SceneDataError& e) {
            std::string m = e.what();
            for (const char* frag : c.mentions)
                EXPECT_NE(m.find(frag), std::string::npos) << c.what << ": " << m;
        }
    }
}

namespace {
class Holder2 : public Behaviour {
    COMPONENT(Holder2)
  public:
    Ref<GameObject> target;
    // A typed reference: an id that belongs to a plain object is refused with "not a Keeper",
    // though the id itself exists.
    Ref<Keeper> keeper;
    float speed = 0;
    void Fields(FieldVisitor& v) override {
        v(FIELD(target));
        v(FIELD(keeper));
        v(FIELD(speed));
    }
};
REGISTER_COMPONENT(Holder2)
} // namespace

TEST_F(CoreTest, APrefabThatIncludesItselfIsACycle) {
    std::string dir = ::testing::TempDir() + "/cycle_assets";
    std::filesystem::create_directories(dir + "/prefabs");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader reads it. Its root object lists the same prefab as a child; followed
    // without a check, that would never end.
    std::ofstream(dir + "/prefabs/Loop.json")
        << R"({"objects": [{"name": "L", "children": [{"prefab": "prefabs/Loop.json"}]}]})";
    // The asset root is shared by the process, so it is kept here and put back at the end for
    // later tests.
    std::string old = Assets::Root();
    Assets::SetRoot(dir);
    Scene scene("s", -1);
    try {
        SceneLoader::LoadInto(scene, R"({"objects": [{"prefab": "prefabs/Loop.json"}]})", "s.json");
        ADD_FAILURE() << "accepted";
    } catch (const SceneDataError& e) {
        EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos) << e.what();
    }
    Assets::SetRoot(old);
}

TEST_F(CoreTest, BadDataInALaterSceneStopsTheRunWithItsMessage) {
    LogCapture log;
    // Registering only stores the text; the unknown field comes to light when the scene is loaded.
    Register("Broken", R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "bogus": 1}]}]})");
    Load("First", R"({"objects": [{"name": "Road"}]})");
    SceneManager::LoadScene("Broken");
    Frames(2);
    // The load was only asked for, so the error turns up inside a frame. It becomes a logged
    // message and a nonzero exit code, not an exception out of Frames.
    EXPECT_TRUE(runtime->quitRequested());
    EXPECT_NE(runtime->exitCode(), 0);
    EXPECT_TRUE(log.Contains("field 'bogus': unknown field"));
    // The broken scene never becomes the active one.
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
}

namespace {
// Holds a reference to an object and one to a component, so a reload can be checked for both, and
// a count that tests overwrite to see whether the change leaks into the next load.
class Pointer : public Behaviour {
    COMPONENT(Pointer)
  public:
    Ref<GameObject> target;
    Ref<Pointer> peer;
    int count = 0;
    void Fields(FieldVisitor& v) override {
        v(FIELD(target));
        v(FIELD(peer));
        v(FIELD(count));
    }
};
REGISTER_COMPONENT(Pointer)

std::string PointerScene(int count) {
    // B's references name ids 1 and 2, which belong to A, another root, so they have to be
    // resolved across roots. Only B's count varies; A's stays 1. The inactive child lets a test
    // see whether its active flag is restored.
    return R"({"objects": [
      {"name": "A", "id": 1, "components": [{"type": "Pointer", "id": 2, "count": 1}],
       "children": [{"name": "Child", "active": false}]},
      {"name": "B", "components": [{"type": "Pointer", "target": {"ref": 1}, "peer": {"ref": 2}, "count": )" +
           std::to_string(count) + "}]}]}";
}
} // namespace

// Loading a scene again (a lost life) copies the objects its file built the first time: each load is
// a fresh, independent copy, references across roots point into it, and a changed text is read anew.
TEST_F(CoreTest, ASceneLoadedAgainIsAFreshCopyOfWhatItsFileBuilt) {
    Register("Again", PointerScene(5));
    std::vector<Ref<GameObject>> earlier;
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        runtime->LoadSceneNow("Again", SceneManager::BuildIndexOf("Again"));
        auto a = GameObject::Find("A"), b = GameObject::Find("B");
        ASSERT_TRUE(a && b);
        // On the first pass the list is empty; after that it holds the handles of the load before.
        for (auto& old : earlier)
            EXPECT_FALSE(old) << "the last load's objects are gone";
        auto p = b->GetComponent<Pointer>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->target.get(), a.get()) << "a reference into another root points at this load's copy";
        ASSERT_TRUE(p->peer);
        // The peer is A's Pointer component, so the object it sits on must be this load's A.
        EXPECT_EQ(&p->peer->gameObject(), a.get());
        EXPECT_EQ(p->count, 5) << "what the last load's game changed is not carried over";
        EXPECT_EQ(p->peer->count, 1);
        ASSERT_EQ(a->childCount(), 1u);
        EXPECT_FALSE(a->child(0).activeSelf());
        // From here the loaded objects are changed on purpose: both counts, then the child's
        // active flag. If the next load shared anything with them, its checks would see 99, 98 or
        // an active child.
        p->count = 99;
        p->peer->count = 98;
        a->child(0).SetActive(true);
        earlier = {a, b};
        Frames(1);
    }
    // The same name with a new text. The scene is already in the build list, so its index stays
    // valid, and a copy of the old objects would still show 5.
    Register("Again", PointerScene(6));
    runtime->LoadSceneNow("Again", SceneManager::BuildIndexOf("Again"));
    EXPECT_EQ(GameObject::Find("B")->GetComponent<Pointer>()->count, 6) << "a new text is read";
}

namespace {
/// A scene of `n` objects in a row under one root, each a Pointer at the root, `count` on the last.
std::string ChainScene(int n, int count) {
    std::string children;
    // Each child but the first is preceded by a comma, and only the last one gets `count`. With n
    // = 2 and count = 7, C0 holds 0 and C1 holds 7. Every target is id 1, the root.
    for (int i = 0; i < n; ++i)
        children += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) +
                    R"(", "components": [{"type": "Pointer", "target": {"ref": 1}, "count": )" +
                    std::to_string(i + 1 == n ? count : 0) + "}]}";
    return R"({"objects": [{"name": "Root", "id": 1, "children": [)" + children + "]}]}";
}
} // namespace

// The copy kept ready for the next load is made a little each frame after a load from the kept
// scene: taken half made (a load right after a load) or whole, it is the same fresh copy.
TEST_F(CoreTest, ALoadTakesTheReadyCopyWholeOrHalfMadeAndItIsFresh) {
    constexpr int kObjects = 3000; // more than a frame's share of copying
    Register("Chain", ChainScene(kObjects, 7));
    // Looked up once; reloading the scene doesn't change the build list.
    const int idx = SceneManager::BuildIndexOf("Chain");
    std::vector<Ref<GameObject>> earlier;
    // 0: built from the text; 1: the copy made with it; 2: a copy not yet begun; 3: one frame's share
    // of it made; 4: made whole.
    for (int load = 0; load < 5; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        // The loads before this one follow each other without a frame, so no time was given to the
        // next copy. One frame leaves it partly made, as the scene is larger than a frame's share.
        if (load == 3) Frames(1);
        if (load == 4) Frames(60);
        runtime->LoadSceneNow("Chain", idx);
        for (auto& old : earlier)
            EXPECT_FALSE(old) << "the last load's objects are gone";
        auto root = GameObject::Find("Root");
        ASSERT_TRUE(root);
        ASSERT_EQ(root->childCount(), static_cast<size_t>(kObjects));
        // Goes through all the children, because a copy made in parts could go wrong where one
        // part ends and the next begins: a child missing, out of order, or still pointing at
        // another root.
        for (size_t i = 0; i < root->childCount(); ++i) {
            auto p = root->child(i).GetComponent<Pointer>();
            ASSERT_TRUE(p);
            ASSERT_EQ(p->target.get(), root.get()) << "child " << i;
            ASSERT_EQ(root->child(i).name(), "C" + std::to_string(i));
        }
        auto last = root->child(kObjects - 1).GetComponent<Pointer>();
        EXPECT_EQ(last->count, 7) << "what the last load's game changed is not carried over";
        // Changes the last child, which holds the only count that isn't 0, so a load that reused
        // the live objects would show 99 in place of 7.
        last->count = 99;
        root->child(0).SetActive(false);
        // The root and the last child stand for both ends of the tree; their handles must be empty
        // after the next load.
        earlier = {root, Ref<GameObject>(&root->child(kObjects - 1))};
    }
}

// A scene file is read again only when it changed (its identity, size or time); an unchanged one is
// copied from what it built.
TEST_F(CoreTest, ASceneFileIsReadAgainOnlyWhenItChanged) {
    const std::string dir = ::testing::TempDir() + "/stamp_assets";
    std::filesystem::create_directories(dir + "/scenes");
    const std::string path = dir + "/scenes/Stamped.json";
    std::ofstream(path) << PointerScene(5);
    const std::string old = Assets::Root();
    Assets::SetRoot(dir);
    auto list = SceneManager::BuildList();
    // Put into the build list by hand and not through Register, as no text is registered for it;
    // the scene comes from scenes/Stamped.json under the asset root.
    list.push_back("Stamped");
    SceneManager::SetBuildList(list);
    const int idx = SceneManager::BuildIndexOf("Stamped");
    // Finds B anew at each call, so it reads the scene that is active at that moment.
    auto count = [] { return GameObject::Find("B")->GetComponent<Pointer>()->count; };

    runtime->LoadSceneNow("Stamped", idx);
    EXPECT_EQ(count(), 5);
    // Nothing was written in between, so this load may be served from what the first one built.
    runtime->LoadSceneNow("Stamped", idx);
    EXPECT_EQ(count(), 5);
    // A new text of another length, then one of the same length written a second later.
    std::ofstream(path, std::ios::trunc) << PointerScene(42);
    // "42" is one character longer than "5", so the size alone gives the change away, even if both
    // writes carry the same time.
    runtime->LoadSceneNow("Stamped", idx);
    EXPECT_EQ(count(), 42) << "a changed file is read";
    std::ofstream(path, std::ios::trunc) << PointerScene(43);
    // "43" is as long as "42" and is written into the same file, so only the time can differ. Two
    // quick writes could share a time stamp, so it is moved on by a second.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    runtime->LoadSceneNow("Stamped", idx);
    EXPECT_EQ(count(), 43) << "a file of the same size written later is read";
    std::filesystem::remove(path);
    // Asked for through LoadScene, so the refusal happens in the normal path of the run. The scene
    // from the load before stays active, which is why count() still finds B.
    SceneManager::LoadScene("Stamped");
    Frames(2);
    EXPECT_EQ(count(), 43) << "a file gone since is refused and the scene runs on";
    // Later tests must find their assets under the old root again.
    Assets::SetRoot(old);
}
