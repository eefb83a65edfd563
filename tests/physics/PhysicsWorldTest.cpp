// The physics world on its own: events, forces, ray casts.
#include <gtest/gtest.h>

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/WheelSet.h"

using namespace eng;
using namespace eng::physics;

namespace {

struct Counts {
    int enter = 0, exit = 0;
};

Counts CountEvents(const PhysicsWorld& world, bool trigger) {
    Counts c;
    for (const ContactEvent& e : world.events()) {
        if (e.trigger != trigger) continue;
        (e.type == ContactEvent::Type::Enter ? c.enter : c.exit)++;
    }
    return c;
}

Body& StaticBox(PhysicsWorld& w, Vector3 pos, Vector3 half, bool trigger = false, void* user = nullptr) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.shape = Shape::Box(half);
    d.position = pos;
    d.isTrigger = trigger;
    d.user = user;
    return w.CreateBody(d);
}

Body& DynamicBox(PhysicsWorld& w, Vector3 pos, float mass = 10, void* user = nullptr) {
    BodyDesc d;
    d.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    d.mass = mass;
    d.position = pos;
    d.user = user;
    return w.CreateBody(d);
}

/// Whether the broadphase holds a pair of `a` and `b` (the narrow phase runs for it every step).
bool Paired(PhysicsWorld& w, const Body& a, const Body& b) {
    btOverlappingPairCache* cache = w.bt().getBroadphase()->getOverlappingPairCache();
    return cache->findPair(a.bt()->getBroadphaseHandle(), b.bt()->getBroadphaseHandle()) != nullptr;
}

} // namespace

TEST(PhysicsWorld, TriggersPairOnlyWithBodiesThatCanEnterThem) {
    // A road of two triangles; a spinning pick-up (kinematic scenery, a trigger) sunk into it, and beside
    // it a cluster of bodies that all overlap it, the road and one another, clear of the car's lane.
    PhysicsWorld world;
    BodyDesc road;
    road.type = BodyType::Static;
    road.shape = Shape::Mesh({{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}}, {0, 2, 1, 0, 3, 2});
    Body& deck = world.CreateBody(road);
    auto make = [&](BodyType type, bool trigger, bool scenery, Vector3 pos, float half = 1) -> Body& {
        BodyDesc d;
        d.type = type;
        d.isTrigger = trigger;
        d.scenery = scenery;
        d.shape = Shape::Box({half, half, half});
        d.position = pos;
        if (type == BodyType::Dynamic) d.mass = 1200;
        return world.CreateBody(d);
    };
    using enum BodyType;
    Body& pickUp = make(Kinematic, true, true, {0, 0.5f, 0});
    Body& zone = make(Static, true, false, {0, 0.5f, 1.5f});
    Body& wall = make(Kinematic, false, true, {-1, 0.5f, 1.5f});       // a wall moved by hand
    Body& lift = make(Kinematic, false, false, {1, 0.5f, 1.5f});       // a kinematic Rigidbody
    Body& pickUp2 = make(Kinematic, true, true, {0.5f, 0.5f, 1.5f});   // another pick-up
    Body& carried = make(Kinematic, true, false, {-0.5f, 0.5f, 1.5f}); // a trigger a Rigidbody carries
    Body& car = make(Dynamic, false, false, {8, 0.5f, 0}, 0.4f);       // drives in along -x
    car.SetUseGravity(false);
    car.SetVelocity({-15, 0, 0});
    Quaternion spin;
    int entered = 0, pairedWithRoad = 0;
    for (int i = 0; i < 50 && !entered; ++i) {
        spin = spin * Quaternion::Euler(0, 0, -2);
        pickUp.MoveKinematic({0, 0.5f, 0}, spin);
        world.Step();
        for (const ContactEvent& e : world.events())
            if (e.trigger && e.type == ContactEvent::Type::Enter &&
                (e.a.body == &pickUp || e.b.body == &pickUp))
                entered += (e.a.body == &car || e.b.body == &car) ? 1 : 0;
        pairedWithRoad += Paired(world, pickUp, deck) ? 1 : 0;
    }
    EXPECT_EQ(entered, 1) << "the car collects the pick-up";
    EXPECT_EQ(pairedWithRoad, 0) << "steps with a pick-up and road pair";
    struct Case {
        const char* what;
        const Body& a;
        const Body& b;
        bool paired;
    } cases[] = {
        {"pick-up, road", pickUp, deck, false},
        {"pick-up, static trigger", pickUp, zone, false},
        {"pick-up, wall moved by hand", pickUp, wall, false},
        {"two pick-ups", pickUp, pickUp2, false},
        {"wall moved by hand, static trigger", wall, zone, false},
        {"pick-up, kinematic Rigidbody", pickUp, lift, true},
        {"kinematic Rigidbody, static trigger", lift, zone, true},
        {"carried trigger, road", carried, deck, true},
        {"carried trigger, static trigger", carried, zone, true},
        {"kinematic Rigidbody, road", lift, deck, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paired(world, c.a, c.b), c.paired) << c.what;
}

TEST(PhysicsWorld, TriggerEntersOncePerEntryAndCarriesOwners) {
    PhysicsWorld world;
    int triggerOwner = 0, boxOwner = 0;
    Body& trigger = StaticBox(world, {0, 0, 0}, {3, 1, 3}, true, &triggerOwner);
    Body& box = DynamicBox(world, {0, 4, 0}, 10, &boxOwner);
    for (int entry = 0; entry < 2; ++entry) {
        box.SetPose({0, 4, 0}, Quaternion::Euler(10, 20, 5)); // several contact points at once
        box.SetVelocity({0, -5, 0});
        Counts total;
        for (int i = 0; i < 100; ++i) {
            world.Step();
            Counts c = CountEvents(world, true);
            total.enter += c.enter;
            total.exit += c.exit;
            for (const ContactEvent& e : world.events()) {
                ASSERT_EQ(e.a.body, &trigger); // created first
                EXPECT_EQ(e.a.collider, &triggerOwner);
                EXPECT_EQ(e.b.bodyUser, &boxOwner);
            }
        }
        EXPECT_EQ(total.enter, 1) << "entry " << entry;
        EXPECT_EQ(total.exit, 1) << "entry " << entry;
        EXPECT_LT(box.position().y, -2.0f) << "a trigger must not hold the box";
    }
}

TEST(PhysicsWorld, CollisionPairEntersOnceStaysWhileRestingAndExits) {
    PhysicsWorld world;
    int groundOwner = 0, childOwner = 0;
    StaticBox(world, {0, -0.5f, 0}, {10, 0.5f, 10}, false, &groundOwner);
    // A compound whose second child hangs lowest, so it is the one that lands.
    BodyDesc d;
    d.shape = Shape::Compound(
        {{Shape::Sphere(0.3f), {0, 0.5f, 0}, {}}, {Shape::Box({0.4f, 0.2f, 0.4f}), {0, -0.3f, 0}, {}}});
    d.mass = 50;
    d.position = {0, 2, 0};
    Body& body = world.CreateBody(d);
    body.SetColliderUser(1, &childOwner);
    Counts total;
    const ContactEvent* first = nullptr;
    ContactEvent enter;
    for (int i = 0; i < 400; ++i) { // falls, lands, comes to rest and sleeps
        world.Step();
        Counts c = CountEvents(world, false);
        total.enter += c.enter;
        total.exit += c.exit;
        for (const ContactEvent& e : world.events())
            if (!first && e.type == ContactEvent::Type::Enter) enter = e, first = &enter;
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(total.enter, 1);
    EXPECT_EQ(total.exit, 0);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_EQ(enter.a.collider, &groundOwner);
    EXPECT_EQ(enter.b.child, 1);
    EXPECT_EQ(enter.b.collider, &childOwner);
    ASSERT_GT(enter.pointCount, 0);
    // From b (the body) toward a (the ground): the ground's view of the contact.
    EXPECT_LT(enter.points[0].normal.y, -0.99f);
    body.SetPose({0, 5, 0}, {});
    world.Step();
    EXPECT_EQ(CountEvents(world, false).exit, 1);
}

TEST(PhysicsWorld, DestroyedBodyLeavesNoPairsOrEvents) {
    PhysicsWorld world;
    StaticBox(world, {0, 0, 0}, {3, 1, 3}, true);
    Body& box = DynamicBox(world, {0, 0, 0});
    world.Step();
    ASSERT_EQ(CountEvents(world, true).enter, 1);
    world.DestroyBody(box);
    EXPECT_TRUE(world.events().empty());
    world.Step();
    EXPECT_TRUE(world.events().empty());
}

// Every mode, two masses: what one step does to the velocity.
TEST(PhysicsWorld, ForceModesScaleWithMassExceptVelocityChangeAndAcceleration) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectedDv; // m/s after one step for a push of 10 along +X
    };
    const float dt = PhysicsWorld::kFixedDeltaTime;
    const Case cases[] = {
        {ForceMode::VelocityChange, 1, 10},    {ForceMode::VelocityChange, 1000, 10},
        {ForceMode::Impulse, 1, 10},           {ForceMode::Impulse, 1000, 0.01f},
        {ForceMode::Force, 1, 10 * dt},        {ForceMode::Force, 1000, 0.01f * dt},
        {ForceMode::Acceleration, 1, 10 * dt}, {ForceMode::Acceleration, 1000, 10 * dt},
    };
    for (const Case& c : cases) {
        PhysicsWorld world;
        Body& b = DynamicBox(world, {0, 10, 0}, c.mass);
        b.SetUseGravity(false);
        b.SetAngularDrag(0);
        b.AddForce({10, 0, 0}, c.mode);
        world.Step();
        EXPECT_NEAR(b.velocity().x, c.expectedDv, 1e-4f * std::max(1.0f, c.expectedDv))
            << "mode " << static_cast<int>(c.mode) << " mass " << c.mass;
        EXPECT_NEAR(b.velocity().y, 0, 1e-6f);
    }
}

TEST(PhysicsWorld, DragCentreOfMassAndKinematicPushes) {
    PhysicsWorld world;
    Body& b = DynamicBox(world, {0, 10, 0}, 5);
    b.SetUseGravity(false);
    b.SetDrag(2);
    b.SetVelocity({10, 0, 0});
    world.Step();
    EXPECT_NEAR(b.velocity().x, 10 / (1 + 2 * PhysicsWorld::kFixedDeltaTime), 1e-3f);

    // Moving the centre of mass keeps the object where it is.
    b.SetPose({1, 2, 3}, Quaternion::AngleAxis(90, Vector3::up()));
    b.SetCenterOfMass({0, 0, 1});
    EXPECT_NEAR(Vector3::Distance(b.position(), {1, 2, 3}), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(b.worldCenterOfMass(), {2, 2, 3}), 0, 1e-4f); // +Z turned right is +X

    // A kinematic body moved into a resting box pushes it.
    Body& box = DynamicBox(world, {0, 0.5f, 0});
    StaticBox(world, {0, -0.5f, 0}, {20, 0.5f, 20});
    BodyDesc k;
    k.type = BodyType::Kinematic;
    k.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    k.position = {-3, 0.5f, 0};
    Body& pusher = world.CreateBody(k);
    for (int i = 0; i < 100; ++i) {
        pusher.MoveKinematic({-3 + 0.05f * i, 0.5f, 0}, {});
        world.Step();
    }
    EXPECT_GT(box.position().x, 0.5f);
    EXPECT_NEAR(pusher.position().x, -3 + 0.05f * 99, 1e-4f);
}

TEST(PhysicsWorld, RaycastClosestHitSkipsTriggersAndIgnoredBody) {
    PhysicsWorld world;
    int groundOwner = 0;
    Body& ground = StaticBox(world, {0, -0.5f, 0}, {10, 0.5f, 10}, false, &groundOwner);
    StaticBox(world, {0, 3, 0}, {1, 0.5f, 1}, true);
    Body& box = DynamicBox(world, {0, 1, 0});
    RayHit hit;
    ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -2, 0}, 20, hit));
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f); // the trigger's top
    ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 20, hit, {false, nullptr}));
    EXPECT_EQ(hit.collider.body, &box);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    ASSERT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 20, hit, {false, &box}));
    EXPECT_EQ(hit.collider.body, &ground);
    EXPECT_EQ(hit.collider.collider, &groundOwner);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, 1, 0}, 20, hit));
    EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, -1, 0}, 5, hit, {false, nullptr}));
}

TEST(PhysicsWorld, BadShapesAreRefused) {
    PhysicsWorld world;
    EXPECT_THROW(Shape::Mesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}), std::invalid_argument);
    auto mesh = Shape::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_THROW(Shape::Compound({{mesh, {}, {}}}), std::invalid_argument);
    BodyDesc d;
    d.shape = mesh;
    EXPECT_THROW(world.CreateBody(d), std::invalid_argument); // a dynamic mesh
    d.shape = nullptr;
    EXPECT_THROW(world.CreateBody(d), std::invalid_argument);
    d.shape = Shape::Sphere(1);
    Body& b = world.CreateBody(d);
    EXPECT_THROW(b.SetColliderUser(3, nullptr), std::out_of_range);
    EXPECT_THROW(b.wheels().at(0), std::out_of_range);
}

// The world keeps its island bookkeeping to the bodies that can move: resting bodies among many static
// ones still fall asleep, a body landing on one wakes that one only, and all of it holds after static
// bodies are removed from the middle of the world's list (which reorders it).
TEST(PhysicsWorldIslands, RestingBodiesSleepAndOnlyTheTouchedOneWakes) {
    PhysicsWorld world;
    StaticBox(world, {0, -0.5f, 0}, {20, 0.5f, 20});
    std::vector<Body*> zones;
    for (int i = 0; i < 40; ++i)
        zones.push_back(&StaticBox(world, {-15.0f + 0.75f * static_cast<float>(i), 3, 12}, {0.2f, 0.2f, 0.2f},
                                   i % 2 == 0));
    Body& a = DynamicBox(world, {-5, 0.5f, 0});
    Body& b = DynamicBox(world, {5, 0.5f, 0});
    for (int i = 0; i < 300; ++i)
        world.Step();
    ASSERT_TRUE(a.IsSleeping());
    ASSERT_TRUE(b.IsSleeping());

    for (int i : {20, 3, 31})
        world.DestroyBody(*zones[static_cast<size_t>(i)]);
    Body& c = DynamicBox(world, {-5, 3, 0});
    bool aWoke = false, bWoke = false;
    for (int i = 0; i < 60; ++i) { // c lands on a
        world.Step();
        aWoke = aWoke || !a.IsSleeping();
        bWoke = bWoke || !b.IsSleeping();
    }
    EXPECT_TRUE(aWoke);
    EXPECT_FALSE(bWoke);
    for (int i = 0; i < 400; ++i)
        world.Step();
    EXPECT_TRUE(a.IsSleeping());
    EXPECT_TRUE(c.IsSleeping());
    EXPECT_NEAR(a.position().y, 0.5f, 0.05f);
    EXPECT_NEAR(c.position().y, 1.5f, 0.05f);
    EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
}

// Islands whose bodies all sleep are left out of the step's island building; waking still reaches
// every body it reached before: the top of a sleeping stack when a body hits its foot (through the
// box between), and a sleeping box a kinematic pusher runs into (kinematic bodies join no island).
TEST(PhysicsWorldIslands, ASleepingStackWakesWholeAndAPusherWakesWhatItMeets) {
    PhysicsWorld world;
    StaticBox(world, {0, -0.5f, 0}, {30, 0.5f, 30});
    Body& foot = DynamicBox(world, {0, 0.5f, 0});
    Body& top = DynamicBox(world, {0, 1.5f, 0});
    Body& lone = DynamicBox(world, {10, 0.5f, 0});
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    d.position = {10, 0.5f, -5};
    Body& pusher = world.CreateBody(d);
    for (int i = 0; i < 300; ++i)
        world.Step();
    ASSERT_TRUE(foot.IsSleeping());
    ASSERT_TRUE(top.IsSleeping());
    ASSERT_TRUE(lone.IsSleeping());

    Body& ball = DynamicBox(world, {-4, 0.5f, 0}, 40);
    ball.SetVelocity({12, 0, 0});
    bool topWoke = false;
    for (int i = 0; i < 30; ++i) {
        world.Step();
        topWoke = topWoke || !top.IsSleeping();
    }
    EXPECT_TRUE(topWoke);
    EXPECT_GT(foot.position().x, 0.2f); // knocked on

    const Vector3 start = lone.position();
    bool woke = false;
    for (int i = 1; i <= 120; ++i) { // the pusher walks through where the lone box sleeps
        pusher.MoveKinematic({10, 0.5f, -5 + 0.1f * static_cast<float>(i)}, Quaternion::identity());
        world.Step();
        if (!woke && !lone.IsSleeping()) { // pushed in the step that wakes it, not a step later
            woke = true;
            EXPECT_GT(lone.velocity().magnitude(), 0.0f) << "step " << i;
        }
    }
    EXPECT_TRUE(woke);
    EXPECT_GT(Vector3::Distance(lone.position(), start), 1.0f);
}
