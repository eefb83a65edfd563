// Objects made by OnDestroy handlers while a scene goes or an object is destroyed: they go with it,
// never woken, so nothing keeps a pointer to them past the frame.
#include "core/CoreFixture.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

/// Keeps itself in a list while enabled, as the engine's live lists do.
class Listed : public Behaviour {
    COMPONENT(Listed)
  public:
    static inline std::vector<Listed*> live;
    void OnEnable() override { live.push_back(this); }
    void OnDisable() override { std::erase(live, this); }
};
REGISTER_COMPONENT(Listed)

/// On destroy, makes a Listed object: a new root, or a child of itself.
class Spawner : public Behaviour {
    COMPONENT(Spawner)
  public:
    static inline GameObject* original = nullptr;
    static inline int destroyed = 0;
    bool asChild = false;
    void Fields(FieldVisitor& v) override { v(FIELD(asChild)); }
    void OnDestroy() override {
        ++destroyed;
        Instantiate(*original, asChild ? &gameObject() : nullptr);
        Instantiate(*original, asChild ? &gameObject() : nullptr);
    }
};
REGISTER_COMPONENT(Spawner)

class Teardown : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Listed::live.clear();
        Spawner::destroyed = 0;
        m_original.AddComponent<Listed>();
        Spawner::original = &m_original;
    }
    void TearDown() override {
        CoreTest::TearDown();
        Spawner::original = nullptr;
    }
    GameObject m_original{"Spark"};
};

const char* kSpawners = R"({"objects": [
  {"name": "A", "components": [{"type": "Spawner"}]},
  {"name": "B", "components": [{"type": "Spawner"}]},
  {"name": "C", "components": [{"type": "Spawner", "asChild": true}]}]})";

} // namespace

TEST_F(Teardown, ObjectsMadeWhileASceneUnloadsGoWithItAndEveryRootIsDestroyed) {
    Register("Empty", R"({"objects": []})");
    Load("Spawners", kSpawners);
    Frames(1);
    ASSERT_TRUE(Listed::live.empty());
    SceneManager::LoadScene("Empty");
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Empty");
    EXPECT_EQ(Spawner::destroyed, 3) << "each root's OnDestroy ran once";
    EXPECT_TRUE(Listed::live.empty()) << "nothing made during the unload was enabled";
    EXPECT_EQ(FindObjectsOfType<Listed>().size(), 0u);
}

TEST_F(Teardown, ChildrenMadeForADestroyedObjectGoWithIt) {
    Load("Spawners", kSpawners);
    Frames(1);
    Destroy(&Obj("C"));
    Frames(1);
    EXPECT_EQ(Spawner::destroyed, 1);
    EXPECT_FALSE(GameObject::Find("C"));
    EXPECT_TRUE(Listed::live.empty()) << "children given to a dying object are never enabled";
    Destroy(&Obj("A"));
    Frames(1);
    EXPECT_EQ(Listed::live.size(), 2u) << "roots it makes live on in the scene";
    Frames(1);
}
