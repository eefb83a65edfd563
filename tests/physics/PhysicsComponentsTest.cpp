// The physics components in running scenes: triggers, collisions, forces, and the test car's wheels.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../core/CoreFixture.h"
#include "../vehicle/CarFixture.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Shape.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"

using namespace eng;

namespace {

/// Records the contact callbacks of its object.
class ContactLog : public Behaviour {
    COMPONENT(ContactLog)
  public:
    std::vector<std::string> lines;
    bool sawContacts = false;
    bool otherHadBody = false;
    Vector3 normal; ///< of the last entering collision's first point
    void OnTriggerEnter(Collider& other) override { lines.push_back("trigger enter " + other.tag()); }
    void OnTriggerExit(Collider& other) override { lines.push_back("trigger exit " + other.tag()); }
    void OnCollisionEnter(Collision& c) override {
        lines.push_back("collision enter " + c.tag());
        sawContacts = !c.contacts.empty();
        if (sawContacts) normal = c.contacts.front().normal;
        otherHadBody = c.rigidbody() != nullptr;
    }
    void OnCollisionExit(Collision& c) override { lines.push_back("collision exit " + c.tag()); }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
};
REGISTER_COMPONENT(ContactLog)

constexpr const char* kScene = R"({"objects": [
  {"name": "Ground", "tag": "Road", "transform": {"position": [0, -0.5, 0], "scale": [40, 1, 40]},
   "components": [{"type": "MeshCollider", "mesh": "box"}, {"type": "ContactLog"}]},
  {"name": "Gate", "tag": "Finish", "transform": {"position": [0, 3, 0]},
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}, {"type": "ContactLog"}]},
  {"name": "Ball", "tag": "Player", "transform": {"position": [0, 6, 0]},
   "components": [{"type": "Rigidbody", "mass": 5},
                  {"type": "ContactLog"}],
   "children": [{"name": "Shape", "tag": "Player", "components": [{"type": "SphereCollider", "radius": 0.5}]}]},
  {"name": "Light", "transform": {"position": [10, 0.5, 0]},
   "components": [{"type": "Rigidbody", "mass": 1, "useGravity": false}, {"type": "BoxCollider"}]},
  {"name": "Heavy", "transform": {"position": [-10, 0.5, 0]},
   "components": [{"type": "Rigidbody", "mass": 1000, "useGravity": false}, {"type": "BoxCollider"}]}
]})";

class PhysicsComponentsTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Load("PhysicsComponents", kScene);
    }
    ContactLog& LogOf(const std::string& name) { return *Obj(name).GetComponent<ContactLog>(); }
};

} // namespace

TEST_F(PhysicsComponentsTest, TriggerFiresOncePerEntryOnBothSides) {
    Frames(120); // the ball falls through the gate onto the ground
    EXPECT_EQ(LogOf("Gate").Count("trigger enter Player"), 1u);
    EXPECT_EQ(LogOf("Gate").Count("trigger exit Player"), 1u);
    // The ball's collider is a child: its Rigidbody's object hears about it too.
    EXPECT_EQ(LogOf("Ball").Count("trigger enter Finish"), 1u);
    // Moving the object by its transform moves its body: a second entry.
    Obj("Ball").transform().SetPosition({0, 3, 0});
    Frames(3);
    EXPECT_EQ(LogOf("Gate").Count("trigger enter Player"), 2u);
    EXPECT_GT(Obj("Ball").transform().position().y, 2.0f); // teleported, not pulled back
}

TEST_F(PhysicsComponentsTest, ABodyOfTwoCollidersEntersATriggerOncePerCollider) {
    // A second shape beside the first: the ball's body is a compound of two colliders.
    GameObject& second = *Instantiate(Obj("Ball/Shape"), &Obj("Ball"));
    second.transform().SetLocalPosition({1.2f, 0, 0});
    Frames(120); // both shapes fall through the gate
    EXPECT_EQ(LogOf("Gate").Count("trigger enter Player"), 2u);
    EXPECT_EQ(LogOf("Gate").Count("trigger exit Player"), 2u);
    EXPECT_EQ(LogOf("Ball").Count("trigger enter Finish"), 2u);
    EXPECT_EQ(LogOf("Ball").Count("trigger exit Finish"), 2u);
}

TEST_F(PhysicsComponentsTest, CollisionReportsTheOthersTagBodyAndContacts) {
    Frames(120);
    ContactLog& ball = LogOf("Ball");
    EXPECT_EQ(ball.Count("collision enter Road"), 1u);
    EXPECT_TRUE(ball.sawContacts);
    EXPECT_FALSE(ball.otherHadBody); // the ground is static
    ContactLog& ground = LogOf("Ground");
    EXPECT_EQ(ground.Count("collision enter Player"), 1u);
    EXPECT_TRUE(ground.otherHadBody);
    // Each side's normals point from the other side toward it.
    EXPECT_GT(ball.normal.y, 0.9f);
    EXPECT_LT(ground.normal.y, -0.9f);
    // Resting on the ground: the pair stays (no exit, no new enter), and the ball sleeps.
    Frames(120);
    EXPECT_EQ(ball.Count("collision enter Road"), 1u);
    EXPECT_EQ(ball.Count("collision exit Road"), 0u);
    EXPECT_EQ(ground.Count("collision enter Player"), 1u);
    EXPECT_TRUE(Obj("Ball").GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(PhysicsComponentsTest, VelocityChangeAndAccelerationIgnoreMassImpulseDoesNot) {
    Rigidbody& light = *Obj("Light").GetComponent<Rigidbody>();
    Rigidbody& heavy = *Obj("Heavy").GetComponent<Rigidbody>();
    struct Case {
        ForceMode mode;
        float lightDv, heavyDv; // m/s after one step for a push of 10 along +X
    } cases[] = {{ForceMode::VelocityChange, 10, 10},
                 {ForceMode::Acceleration, 10 * 0.02f, 10 * 0.02f},
                 {ForceMode::Impulse, 10, 0.01f}};
    for (const Case& c : cases) {
        light.SetVelocity({});
        heavy.SetVelocity({});
        light.AddForce({10, 0, 0}, c.mode);
        heavy.AddForce({10, 0, 0}, c.mode);
        Frames(2); // at least one step
        EXPECT_NEAR(light.velocity().x, c.lightDv, 1e-3f) << static_cast<int>(c.mode);
        EXPECT_NEAR(heavy.velocity().x, c.heavyDv, 1e-3f) << static_cast<int>(c.mode);
    }
}

using testing_vehicle::CarTest;

TEST_F(CarTest, CarAtRestDoesNotDrift) {
    Vector3 start = carObject->transform().position();
    Frames(300);
    EXPECT_LT(Vector3::Distance(carObject->transform().position(), start), 0.01f);
    EXPECT_LT(body->velocity().magnitude(), 0.01f);
    for (size_t i = 0; i < 4; ++i) {
        WheelHit hit;
        ASSERT_TRUE(wheel(i).GetGroundHit(hit)) << i;
        EXPECT_EQ(hit.tag(), "Road");
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 1200 * 9.81f * 0.1f) << i;
    }
}

TEST_F(CarTest, SidewaysSlipNearZeroStraightAndPastThresholdInHandbrakeTurn) {
    car->Move(1, 0, false);
    float worstStraight = 0;
    RunWhile(12, [&] {
        for (size_t i = 0; i < 4; ++i) {
            WheelHit hit;
            if (wheel(i).GetGroundHit(hit))
                worstStraight = std::max(worstStraight, std::fabs(hit.sidewaysSlip));
        }
        return car->speedMph() < 70;
    });
    ASSERT_GT(car->speedMph(), 70);
    EXPECT_LT(worstStraight, 0.02f);

    car->Move(1, 0.7f, true);
    float worstRear = 0;
    RunWhile(2, [&] {
        for (size_t i = 2; i < 4; ++i) {
            WheelHit hit;
            if (wheel(i).GetGroundHit(hit)) worstRear = std::max(worstRear, std::fabs(hit.sidewaysSlip));
        }
        return true;
    });
    EXPECT_GT(worstRear, 0.07f);
    EXPECT_GT(Vector3::Dot(carObject->transform().up(), Vector3::up()), 0.7f); // slid, did not roll

    // Sliding, the contact read without the tyre axes is the full one's, to the bit, axes left zero.
    for (size_t i = 0; i < 4; ++i) {
        WheelHit full, lean;
        lean.forwardDir = lean.sidewaysDir = {1, 1, 1}; // cleared by the read
        ASSERT_EQ(wheel(i).GetGroundHit(full), wheel(i).GetGroundHit(lean, false)) << i;
        EXPECT_EQ(lean.collider, full.collider) << i;
        EXPECT_EQ(lean.point, full.point) << i;
        EXPECT_EQ(lean.normal, full.normal) << i;
        EXPECT_EQ(lean.force, full.force) << i;
        EXPECT_EQ(lean.forwardSlip, full.forwardSlip) << i;
        EXPECT_EQ(lean.sidewaysSlip, full.sidewaysSlip) << i;
        EXPECT_EQ(lean.forwardDir, Vector3{}) << i;
        EXPECT_EQ(lean.sidewaysDir, Vector3{}) << i;
        if (full.collider) {
            EXPECT_NEAR(full.forwardDir.magnitude(), 1, 1e-4f) << i;
        }
    }
}

TEST_F(CarTest, RespawnByTransformMovesTheInterpolatedBody) {
    car->Move(1, 0, false);
    Frames(60);
    const Vector3 spot{5, 0.62f, 40};
    carObject->transform().SetPosition(spot); // as a reset volume or a respawn does, mid-frame
    carObject->transform().SetRotation(Quaternion::identity());
    body->SetVelocity({});
    Frames(1);
    EXPECT_LT(Vector3::Distance(carObject->transform().position(), spot), 0.1f); // not drawn back
    Frames(1); // a fixed step has run by now
    EXPECT_LT(Vector3::Distance(body->position(), spot), 0.1f);
    EXPECT_LT(Vector3::Distance(carObject->transform().position(), spot), 0.1f);
}

namespace {

// Track pieces (mesh colliders) stay static however they are moved; a box becomes kinematic when moved.
constexpr const char* kFixedScene = R"({"objects": [
  {"name": "Holder",
   "children": [{"name": "Deck", "transform": {"position": [0, 1, 0], "scale": [2, 0.2, 2]},
                 "components": [{"type": "MeshCollider", "mesh": "box"}]}]},
  {"name": "Carrier", "transform": {"position": [20, 0, 0]}},
  {"name": "Stand", "transform": {"position": [-20, 0, 0]},
   "children": [{"name": "Pad", "transform": {"position": [0, 1, 0]},
                 "components": [{"type": "BoxCollider", "size": [2, 0.2, 2]}]}]}
]})";

class FixedBodyTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Load("FixedBodies", kFixedScene);
        Frames(3);
    }
    /// Height of the first solid surface straight below (x, 10, z); -1 when nothing is there.
    static float SurfaceAt(float x, float z) {
        RaycastHit hit;
        return Physics::Raycast({x, 10, z}, {0, -1, 0}, hit, 20.0f) ? hit.point.y : -1.0f;
    }
};

} // namespace

// Static bodies are looked at only when a transform above them moves or changes parent; every way of
// moving one must still reach its body by the next step, also after many steps with nothing moving.
TEST_F(FixedBodyTest, AStaticBodyFollowsEveryHandMoveOfItsChain) {
    EXPECT_NEAR(SurfaceAt(0, 0), 1.1f, 1e-3f);
    EXPECT_NEAR(SurfaceAt(-20, 0), 1.1f, 1e-3f);
    struct Move {
        const char* what;
        std::function<void()> move;
        Vector3 at; ///< where the deck's top is then
    } moves[] = {
        {"its parent moved",
         [&] {
             Obj("Holder").transform().SetPosition({5, 0, 0});
         },
         {5, 1.1f, 0}},
        {"a new parent", [&] { Obj("Holder/Deck").SetParent(&Obj("Carrier"), false); }, {20, 1.1f, 0}},
        {"the new parent moved",
         [&] {
             Obj("Carrier").transform().SetPosition({20, 2, 4});
         },
         {20, 3.1f, 4}},
        {"the old parent moved",
         [&] {
             Obj("Holder").transform().SetPosition({0, 5, 0});
         },
         {20, 3.1f, 4}},
        {"itself moved",
         [&] {
             Obj("Carrier/Deck").transform().SetLocalPosition({0, 0, 0});
         },
         {20, 2.1f, 4}},
    };
    for (const Move& m : moves) {
        Frames(120); // quiet steps first
        m.move();
        Frames(2);
        EXPECT_NEAR(SurfaceAt(m.at.x, m.at.z), m.at.y, 1e-3f) << m.what;
    }
    // A box moved for the first time, by its parent, after a long quiet spell.
    Obj("Stand").transform().SetPosition({-20, 2, 0});
    Frames(2);
    EXPECT_NEAR(SurfaceAt(-20, 0), 3.1f, 1e-3f);
}

namespace {

// Colliders deep under two Rigidbodies, one of them on an object that also holds other components.
constexpr const char* kNestedScene = R"({"objects": [
  {"name": "Outer", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}],
   "children": [{"name": "Middle", "transform": {"position": [0, 2, 0]},
                 "components": [{"type": "ContactLog"}],
                 "children": [{"name": "Inner",
                               "components": [{"type": "ContactLog"},
                                              {"type": "Rigidbody", "useGravity": false},
                                              {"type": "SphereCollider"}],
                               "children": [{"name": "Leaf", "transform": {"position": [0, 1, 0]},
                                             "components": [{"type": "BoxCollider"}]}]}]}]}
]})";

class NestedBodiesTest : public testing_core::CoreTest {};

} // namespace

// A collider belongs to the nearest live Rigidbody above it (on its own object or a parent), whatever
// else the objects on the way hold, and to the next one up while that one is switched off.
TEST_F(NestedBodiesTest, AColliderBelongsToTheNearestLiveRigidbodyAboveIt) {
    Load("Nested", kNestedScene);
    Frames(1);
    auto owner = [&](const char* path) { return Obj(path).GetComponent<Collider>()->attachedRigidbody(); };
    Rigidbody* outer = Obj("Outer").GetComponent<Rigidbody>().get();
    Rigidbody* inner = Obj("Outer/Middle/Inner").GetComponent<Rigidbody>().get();
    EXPECT_EQ(owner("Outer"), outer);
    EXPECT_EQ(owner("Outer/Middle/Inner"), inner);
    EXPECT_EQ(owner("Outer/Middle/Inner/Leaf"), inner);
    inner->SetEnabled(false);
    EXPECT_EQ(owner("Outer/Middle/Inner"), outer);
    EXPECT_EQ(owner("Outer/Middle/Inner/Leaf"), outer);
    inner->SetEnabled(true);
    EXPECT_EQ(owner("Outer/Middle/Inner/Leaf"), inner);
}

namespace {

// A pick-up spinning under a turned, scaled holder, with its shape off its object's centre.
constexpr const char* kSpinningScene = R"({"objects": [
  {"name": "Holder", "transform": {"position": [3, 1, -2], "rotation": [10, 30, 0], "scale": [1.5, 1, 0.5]},
   "children": [{"name": "Pickup", "transform": {"position": [0.5, 2, 1]},
                 "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2],
                                 "center": [0.3, 0.1, -0.2]}]}]},
  {"name": "Carrier", "transform": {"position": [-7, 0.5, 4], "rotation": [0, -45, 5]}}
]})";

class SpinningBodyTest : public testing_core::CoreTest {};

} // namespace

// A kinematic body of its own follows its collider's pose to the bit, step after step, while the
// collider spins, its parent moves, it changes parent and its centre changes.
TEST_F(SpinningBodyTest, AMovedColliderBodyTakesItsExactPoseEveryStep) {
    Scene& scene = Load("Spinning", kSpinningScene);
    PhysicsScene& physics = PhysicsScene::Of(scene);
    Frames(2);
    Transform& pickup = Obj("Holder/Pickup").transform();
    auto* box = pickup.gameObject().GetComponent<BoxCollider>().get();
    ASSERT_NE(box, nullptr);
    for (int step = 0; step < 200; ++step) {
        pickup.Rotate(Vector3::forward(), -2.0f);
        if (step % 37 == 5) Obj("Holder").transform().SetPosition({3.0f + 0.1f * step, 1, -2});
        if (step % 53 == 7) Obj("Holder").transform().Rotate(Vector3::up(), 17.0f);
        if (step == 90) pickup.gameObject().SetParent(&Obj("Carrier"), false);
        if (step == 150) pickup.gameObject().SetParent(&Obj("Holder"), false);
        if (step % 61 == 30) pickup.SetLocalPosition(pickup.localPosition() + Vector3{0.25f, 0, 0});
        physics.Step(physics::PhysicsWorld::kFixedDeltaTime);
        if (step == 0) continue; // the first move turns the static body kinematic
        const Vector3 at = pickup.TransformPoint(box->center);
        physics::RayHit hit;
        physics::RayQuery query;
        query.hitTriggers = true;
        ASSERT_TRUE(physics.world().Raycast(at + Vector3{0, 10, 0}, {0, -1, 0}, 20, hit, query)) << step;
        ASSERT_TRUE(hit.collider.body->isKinematic()) << step;
        const btTransform expect = physics::ToBt(at, pickup.rotation().normalized()) *
                                   btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0));
        const btTransform& got = hit.collider.body->bt()->getWorldTransform();
        for (int r = 0; r < 3; ++r)
            ASSERT_EQ(std::memcmp(&got.getBasis()[r], &expect.getBasis()[r], 3 * sizeof(btScalar)), 0)
                << "step " << step << " row " << r;
        ASSERT_EQ(std::memcmp(&got.getOrigin(), &expect.getOrigin(), 3 * sizeof(btScalar)), 0)
            << "step " << step;
    }
}

namespace {

// A crate floating asleep under a holder, and a second object to hang it under.
constexpr const char* kRestingScene = R"({"objects": [
  {"name": "Holder", "transform": {"position": [0, 5, 0]},
   "children": [{"name": "Crate", "components": [
     {"type": "Rigidbody", "mass": 50, "useGravity": false}, {"type": "BoxCollider"}]}]},
  {"name": "Carrier", "transform": {"position": [20, 0, 0]}}
]})";

class RestingBodyTest : public testing_core::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Load("RestingBodies", kRestingScene);
        crate = Ref<GameObject>(&Obj("Holder/Crate"));
    }
    /// Steps until the crate's body has fallen asleep, and a few more (its chain is watched by then).
    void SettleAsleep() {
        Rigidbody& rb = *crate->GetComponent<Rigidbody>();
        for (int i = 0; i < 600 && !rb.IsSleeping(); ++i)
            Frames(1);
        ASSERT_TRUE(rb.IsSleeping());
        Frames(3);
    }
    Ref<GameObject> crate;
};

} // namespace

// A body asleep is not looked at while nothing above it moves; every way of moving it by hand must
// still reach its body by the next step, also when the move is the only one for a long time.
TEST_F(RestingBodyTest, ASleepingBodyFollowsEveryHandMoveOfItsChain) {
    struct Move {
        const char* what;
        std::function<void()> move;
        Vector3 at; ///< where the body is then
    } moves[] = {
        {"itself moved",
         [&] {
             crate->transform().SetLocalPosition({1, 0, 0});
         },
         {1, 5, 0}},
        {"its parent moved",
         [&] {
             Obj("Holder").transform().SetPosition({0, 8, 0});
         },
         {1, 8, 0}},
        {"a new parent (local pose kept)", [&] { crate->SetParent(&Obj("Carrier"), false); }, {21, 0, 0}},
        {"the old parent moved",
         [&] {
             Obj("Holder").transform().SetPosition({0, 2, 0});
         },
         {21, 0, 0}},
        {"the new parent moved",
         [&] {
             Obj("Carrier").transform().SetPosition({20, 3, 4});
         },
         {21, 3, 4}},
        {"turned kinematic, then moved",
         [&] {
             crate->GetComponent<Rigidbody>()->isKinematic = true;
             crate->transform().SetLocalPosition({0, 0, 0});
         },
         {20, 3, 4}},
    };
    for (const Move& m : moves) {
        crate->GetComponent<Rigidbody>()->isKinematic = false;
        SettleAsleep();
        m.move();
        Frames(2);
        Rigidbody& rb = *crate->GetComponent<Rigidbody>();
        EXPECT_LT(Vector3::Distance(rb.position(), m.at), 1e-3f) << m.what;
        EXPECT_LT(Vector3::Distance(crate->transform().position(), m.at), 1e-3f) << m.what;
    }
}

// A sleeping body switched off and on, or removed, lets go of its watch: a body made again for the
// object follows the next move, and the fixed bodies' shortcut is not left on a removed chain.
TEST_F(RestingBodyTest, ASleepingBodySwitchedOffOrRemovedStillFollowsMovesAfterward) {
    GameObject& holder = Obj("Holder");
    SettleAsleep();
    holder.SetActive(false);
    Frames(1);
    holder.transform().SetPosition({0, 9, 0});
    holder.SetActive(true);
    Frames(2);
    Rigidbody& rb = *crate->GetComponent<Rigidbody>();
    EXPECT_LT(Vector3::Distance(rb.position(), {0, 9, 0}), 1e-3f);
    SettleAsleep();
    holder.transform().SetPosition({0, 4, 0});
    Frames(2);
    EXPECT_LT(Vector3::Distance(rb.position(), {0, 4, 0}), 1e-3f);

    // Its Rigidbody removed while asleep: the collider stays as a static body where the crate is, and
    // moving it later still reaches that body.
    SettleAsleep();
    Destroy(crate->GetComponent<Rigidbody>().get());
    Frames(2);
    crate->transform().SetPosition({3, 4, 0});
    Frames(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit, 20.0f));
    EXPECT_NEAR(hit.point.y, 4.5f, 1e-3f);
}

// A mesh collider's triangle shape (and its search tree) is built once per mesh data: a scene loaded
// again reuses it, changed data or another scale builds anew, and the shape goes with its mesh.
TEST_F(PhysicsComponentsTest, AMeshShapeIsBuiltOncePerMeshDataAndGoesWithItsMesh) {
    std::weak_ptr<physics::Shape> ground = Obj("Ground").GetComponent<MeshCollider>()->MakeShape();
    Frames(2);
    Load("PhysicsComponents", kScene);
    Frames(2);
    EXPECT_EQ(Obj("Ground").GetComponent<MeshCollider>()->MakeShape(), ground.lock())
        << "the scene loaded again builds no new shape";

    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    mesh->triangles = {0, 1, 2, 2, 1, 3};
    const Vector3 one{1, 1, 1};
    auto shapeOf = [&](const Vector3& scale) {
        return physics::Shape::MeshOf(mesh, mesh->vertices, mesh->triangles, scale);
    };
    std::weak_ptr<physics::Shape> first = shapeOf(one);
    EXPECT_EQ(shapeOf(one), first.lock());
    EXPECT_NE(shapeOf({2, 2, 2}), first.lock());
    mesh->vertices[3].y = 0.5f;
    auto moved = shapeOf(one);
    EXPECT_NE(moved, first.lock());
    EXPECT_TRUE(first.expired()) << "the shape of the old data is let go";
    std::weak_ptr<physics::Shape> kept = moved;
    moved.reset();
    EXPECT_FALSE(kept.expired()) << "kept while its mesh lives";
    mesh.reset();
    auto other = std::make_shared<Mesh>();
    other->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    other->triangles = {0, 1, 2};
    physics::Shape::MeshOf(other, other->vertices, other->triangles, one);
    EXPECT_TRUE(kept.expired()) << "a shape whose mesh is gone is let go";
}
