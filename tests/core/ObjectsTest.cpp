// Handles, deferred destroy, finding, instantiate with reference remapping, reparenting.
#include "core/CoreFixture.h"

#include "platform/core/TypeRegistry.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

// Carries the references that the object tests follow through destroying, finding and copying. Its
// fields hold a reference to an object, one to a component and a list, which are the shapes
// Instantiate has to remap. kTemplate fills them with ids: 3 and 4 lie inside the Car tree, 9
// outside it. The tests load that scene or build bare objects, act on them, and run a frame where
// a destroy has to take effect.
class Holder : public Behaviour {
    COMPONENT(Holder)
  public:
    Ref<GameObject> target;
    Ref<Holder> peer;
    std::vector<Ref<GameObject>> list;
    int count = 0;
    int awakes = 0;
    // `awakes` is left out, so it is not copied with the other fields and a copy counts its own
    // wake-ups from 0.
    void Fields(FieldVisitor& v) override {
        v(FIELD(target));
        v(FIELD(peer));
        v(FIELD(list));
        v(FIELD(count));
    }
    void Awake() override { ++awakes; }
};
REGISTER_COMPONENT(Holder)

const char* kTemplate = R"({"objects": [
  {"id": 1, "name": "Car", "tag": "Player", "components": [
     {"type": "Holder", "id": 2, "target": {"ref": 3}, "peer": {"ref": 4}, "list": [{"ref": 3}, {"ref": 9}], "count": 7}],
   "children": [
     {"id": 3, "name": "Wheel", "components": [{"type": "Holder", "id": 4}]}]},
  {"id": 9, "name": "Outside"}
]})";

} // namespace

TEST_F(CoreTest, DestroyIsDeferredAndHandlesTurnEmpty) {
    Load("S", kTemplate);
    Ref<GameObject> car = GameObject::Find("Car");
    Ref<GameObject> wheel = GameObject::Find("Car/Wheel");
    ASSERT_TRUE(car && wheel);
    // Only the car is destroyed; its child goes with it, which is why the wheel's handle turns
    // empty too.
    Destroy(car);
    EXPECT_TRUE(car) << "gone only at the end of the frame";
    Frames(1);
    EXPECT_FALSE(car);
    EXPECT_FALSE(wheel);
    // Following an empty handle throws instead of reaching a dead object.
    EXPECT_THROW(car->name(), MissingReference);
    EXPECT_FALSE(GameObject::Find("Car"));
}

TEST_F(CoreTest, FindByTagAndType) {
    Load("S", kTemplate);
    EXPECT_EQ(GameObject::FindWithTag("Player")->name(), "Car");
    EXPECT_EQ(FindObjectsOfType<Holder>().size(), 2u);
    // Both Car and Wheel have a Holder; the search by type gives the parent first.
    EXPECT_EQ(FindObjectOfType<Holder>()->gameObject().name(), "Car");
    // The search in children starts with the object itself, so it stops at Car's own Holder.
    EXPECT_EQ(Obj("Car").GetComponentInChildren<Holder>()->gameObject().name(), "Car");
}

TEST_F(CoreTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    Load("S", kTemplate);
    GameObject& car = Obj("Car");
    // The enabled state is not among the Holder's Fields, so this shows that Instantiate carries
    // it over separately.
    car.child(0).GetComponent<Holder>()->SetEnabled(false);
    Ref<GameObject> copy = Instantiate(car);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->child(0).GetComponent<Holder>()->enabled()) << "a disabled component stays disabled";
    EXPECT_TRUE(copy->GetComponent<Holder>()->enabled());
    auto h = copy->GetComponent<Holder>();
    // The original has woken once already. Had its counter been copied, the copy would show 2
    // here.
    EXPECT_EQ(h->awakes, 1) << "an active copy wakes inside the call";
    EXPECT_EQ(h->count, 7);
    // The original's target is its own Wheel (id 3). That lies inside the copied tree, so the copy
    // must point at its own child.
    EXPECT_EQ(h->target.get(), &copy->child(0)) << "inner reference points into the copy";
    EXPECT_EQ(h->peer.get(), copy->child(0).GetComponent<Holder>().get());
    ASSERT_EQ(h->list.size(), 2u);
    EXPECT_EQ(h->list[0].get(), &copy->child(0));
    // Id 9 is a separate root and was not copied, so the reference keeps pointing at the one
    // existing object.
    EXPECT_EQ(h->list[1]->name(), "Outside") << "outer reference stays";
    EXPECT_EQ(copy->tag(), "Player");
}

TEST_F(CoreTest, ReparentKeepsWorldPoseOrLocalValues) {
    auto& scene = runtime->NewScene("T");
    auto& a = scene.AddRoot(std::make_unique<GameObject>("A"));
    auto& b = scene.AddRoot(std::make_unique<GameObject>("B"));
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    b.transform().SetPosition({10, 0, 5});
    // With `true` the world pose stays and the local values are worked out anew. B is 5 along
    // world +Z from A, and A's 90 degree yaw turns its local +X to world -Z, so local x becomes
    // -5.
    b.SetParent(&a, true);
    Vector3 p = b.transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    EXPECT_NEAR(b.transform().localPosition().x, -5, 1e-4); // +Z of the world is -X of A
    // With `false` the local values stay as they are, so with no parent the local x of -5 becomes
    // the world x.
    b.SetParent(nullptr, false);
    EXPECT_NEAR(b.transform().position().x, -5, 1e-4);
    EXPECT_THROW(a.SetParent(&a), std::invalid_argument);
}

// Setting the pose at once under a rotated, scaled parent chain gives exactly what the two setters give.
TEST_F(CoreTest, PositionAndRotationAtOnceMatchTheTwoSetters) {
    auto& scene = runtime->NewScene("T");
    auto& root = scene.AddRoot(std::make_unique<GameObject>("Root"));
    auto& mid = scene.AddRoot(std::make_unique<GameObject>("Mid"));
    auto& a = scene.AddRoot(std::make_unique<GameObject>("A"));
    auto& b = scene.AddRoot(std::make_unique<GameObject>("B"));
    root.transform().SetPosition({3, -1, 7});
    root.transform().SetRotation(Quaternion::Euler(10, 200, -5));
    root.transform().SetLocalScale({2, 0.5f, 1.5f});
    mid.SetParent(&root, false);
    mid.transform().SetLocalPosition({0.4f, 1, -2});
    mid.transform().SetLocalRotation(Quaternion::Euler(0, 35, 12));
    a.SetParent(&mid, false);
    // A and B hang under the same parent with the same target pose, so a difference can only come
    // from the way the pose is set.
    b.SetParent(&mid, false);
    const Vector3 p{-4.5f, 2.25f, 11};
    const Quaternion q = Quaternion::Euler(33, -71, 8);
    a.transform().SetPosition(p);
    a.transform().SetRotation(q);
    const uint64_t before = b.transform().version();
    b.transform().SetPositionAndRotation(p, q);
    // Position and rotation set together count as one change, so the version goes up by one.
    EXPECT_EQ(b.transform().version(), before + 1);
    const Vector3 pa = a.transform().localPosition(), pb = b.transform().localPosition();
    const Quaternion qa = a.transform().localRotation(), qb = b.transform().localRotation();
    // Compared with == and no tolerance: the combined setter must give the very same floats as the
    // two calls.
    EXPECT_TRUE(pa.x == pb.x && pa.y == pb.y && pa.z == pb.z);
    EXPECT_TRUE(qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.w == qb.w);
    // The checks above only show that both ways agree; this one shows that they reach the pose
    // asked for, within rounding through the scaled parents.
    EXPECT_NEAR(Vector3::Distance(b.transform().position(), p), 0.0f, 1e-4f);
    EXPECT_LT(Quaternion::Angle(b.transform().rotation(), q), 0.05f);
}

TEST_F(CoreTest, ATransformIsNotDestroyedAloneAndADyingObjectIsNotKept) {
    Load("S", kTemplate);
    GameObject& car = Obj("Car");
    LogCapture log;
    // Refused with a log line. The car has to be whole after the frame, as the next step destroys
    // it properly.
    Destroy(car.transform());
    Frames(1);
    EXPECT_TRUE(log.Contains("can't be removed on its own"));
    EXPECT_FALSE(car.transform().isBeingDestroyed());

    Destroy(car);
    DontDestroyOnLoad(car); // e.g. from an OnDestroy: the object still goes
    Frames(1);
    EXPECT_FALSE(GameObject::Find("Car"));
    // An object already marked for destruction must not move to the persistent scene, where it
    // would outlast the load.
    EXPECT_TRUE(runtime->persistentScene().roots().empty());
}
