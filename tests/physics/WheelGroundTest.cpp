// Wheels on ground that used to fool them: a huge static box (the ray against it) and ground with steps
// under a spinning car (the suspension damper must not create energy).
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "physics/TestCar.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/RayTest.h"

using namespace eng;
using namespace eng::physics;
using namespace testcar;

namespace {

/// A static box of `half` extents whose top face is at y = 0.
Body& GroundBox(PhysicsWorld& world, const Vector3& half, const Vector3& at = {}) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.shape = Shape::Box(half);
    d.position = at + Vector3{0, -half.y, 0};
    return world.CreateBody(d);
}

/// Flat ground of `cell` m tiles in a checkerboard, every other tile `step` m higher.
std::shared_ptr<Shape> SteppedTiles(float half, float cell, float step) {
    std::vector<Vector3> v;
    std::vector<int> idx;
    const int n = static_cast<int>(2 * half / cell);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float y = (i + j) % 2 ? step : 0, x0 = -half + i * cell, z0 = -half + j * cell;
            const int b = static_cast<int>(v.size());
            v.insert(v.end(),
                     {{x0, y, z0}, {x0 + cell, y, z0}, {x0, y, z0 + cell}, {x0 + cell, y, z0 + cell}});
            idx.insert(idx.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
        }
    return Shape::Mesh(std::move(v), std::move(idx));
}

} // namespace

// Rays against a 240 × 1800 m box land on its face, anywhere along it, as they do on a mesh.
TEST(WheelGround, RaysMeetAHugeBoxOnItsSurface) {
    PhysicsWorld world;
    int owner = 0;
    BodyDesc d;
    d.type = BodyType::Static;
    d.shape = Shape::Box({120, 5, 900});
    d.position = {0, -5, 0};
    d.user = &owner;
    world.CreateBody(d);
    float worst = 0;
    for (float z : {-880.0f, -300.0f, 0.0f, 1.35f, 450.0f, 899.0f})
        for (float x = -110; x <= 110; x += 13.7f) {
            RayHit hit;
            ASSERT_TRUE(world.Raycast({x, 0.5f, z}, Vector3::down(), 1.0f, hit)) << x << ", " << z;
            worst = std::max(worst, std::fabs(hit.point.y));
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
            EXPECT_EQ(hit.collider.collider, &owner);
        }
    EXPECT_LT(worst, 1e-4f);
    // From inside the box, a ray does not hit it; past its edge it misses.
    RayHit hit;
    EXPECT_FALSE(world.Raycast({0, -1, 0}, Vector3::down(), 2.0f, hit));
    EXPECT_FALSE(world.Raycast({121, 0.5f, 0}, Vector3::down(), 2.0f, hit));
}

// The exact box test: faces, normals, parallel rays, starting inside, too short.
TEST(WheelGround, RayBoxCases) {
    const btVector3 half(2, 1, 3);
    struct Case {
        btVector3 from, to;
        bool hit;
        float fraction;
        btVector3 normal;
    };
    const Case cases[] = {
        {{0, 3, 0}, {0, -3, 0}, true, 1.0f / 3, {0, 1, 0}},
        {{-4, 0, 0}, {4, 0, 0}, true, 0.25f, {-1, 0, 0}},
        {{0, 0, 9}, {0, 0, 1}, true, 0.75f, {0, 0, 1}},
        {{3, 3, 0}, {-1, -1, 0}, true, 0.5f, {0, 1, 0}}, // lands on the top's edge
        {{2.5f, 3, 0}, {2.5f, -3, 0}, false, 0, {}},     // parallel, beside the box
        {{0, 0, 0}, {0, -5, 0}, false, 0, {}},           // starts inside
        {{0, 5, 0}, {0, 2, 0}, false, 0, {}},            // stops short
    };
    for (const Case& c : cases) {
        btScalar fraction = -1;
        btVector3 normal;
        const bool hit = RayBox(c.from, c.to, half, fraction, normal);
        ASSERT_EQ(hit, c.hit) << c.from.x() << " " << c.from.y() << " " << c.from.z();
        if (!hit) continue;
        EXPECT_NEAR(fraction, c.fraction, 1e-6f);
        EXPECT_NEAR(normal.distance(c.normal), 0.0f, 1e-6f);
    }
}

// Rays met against the objects gathered once around them hit what the broadphase walk hits: the same
// object, child, fraction and normal, over stepped mesh ground, boxes, a compound's children, a moving
// body, a trigger (never hit by a wheel ray) and gaps between them.
TEST(WheelGround, NearbyObjectsHitWhatTheBroadphaseWalkHits) {
    PhysicsWorld world;
    BodyDesc ground;
    ground.type = BodyType::Static;
    ground.shape = SteppedTiles(20, 1.5f, 0.2f);
    world.CreateBody(ground);
    GroundBox(world, {1, 0.3f, 1}, {3, 0.6f, -2});
    GroundBox(world, {0.5f, 1, 4}, {-6, 0.5f, 5});
    BodyDesc compound;
    compound.type = BodyType::Static;
    compound.shape = Shape::Compound({{Shape::Box({1, 0.2f, 1}), {0, 0.8f, 0}, {}},
                                      {Shape::Box({0.4f, 0.4f, 0.4f}), {2.2f, 0.4f, 0}, {}}});
    compound.position = {-2, 0, -7};
    world.CreateBody(compound);
    BodyDesc crate;
    crate.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    crate.position = {7, 0.5f, 7};
    world.CreateBody(crate);
    BodyDesc coin;
    coin.type = BodyType::Static;
    coin.isTrigger = true;
    coin.shape = Shape::Box({0.5f, 0.5f, 0.5f});
    coin.position = {0, 0.6f, 0};
    world.CreateBody(coin);
    world.Step(1.0f / 60); // bounds in place

    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        int child = -1;
        Ray(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse() &&
                   ClosestRayResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    NearbyObjects nearby;
    int hits = 0, compoundHits = 0;
    for (float z = -9; z <= 9; z += 0.7f)
        for (float x = -9; x <= 9; x += 0.9f) {
            // Four wheel rays of a car standing at (x, z), one of them slanted.
            const btVector3 tops[4] = {{x - 0.8f, 1.8f, z - 1.3f},
                                       {x + 0.8f, 1.8f, z - 1.3f},
                                       {x - 0.8f, 1.8f, z + 1.3f},
                                       {x + 0.8f, 1.8f, z + 1.3f}};
            btVector3 lo(1e9f, 1e9f, 1e9f), hi = -lo;
            btVector3 ends[4];
            for (int i = 0; i < 4; ++i) {
                ends[i] = tops[i] + btVector3(i == 3 ? 0.3f : 0.0f, -1.9f, 0);
                lo.setMin(tops[i]), lo.setMin(ends[i]), hi.setMax(tops[i]), hi.setMax(ends[i]);
            }
            nearby.Gather(world.bt(), lo, hi);
            for (int i = 0; i < 4; ++i) {
                Ray walk(tops[i], ends[i]), near(tops[i], ends[i]);
                RayTest(world.bt(), tops[i], ends[i], walk);
                nearby.RayTest(tops[i], ends[i], near);
                ASSERT_EQ(near.hasHit(), walk.hasHit()) << x << ", " << z << " wheel " << i;
                if (!walk.hasHit()) continue;
                ++hits;
                if (walk.m_collisionObject->getCollisionShape()->isCompound()) ++compoundHits;
                EXPECT_EQ(near.m_collisionObject, walk.m_collisionObject) << x << ", " << z;
                EXPECT_EQ(near.child, walk.child) << x << ", " << z;
                EXPECT_EQ(near.m_closestHitFraction, walk.m_closestHitFraction) << x << ", " << z;
                EXPECT_EQ(near.m_hitNormalWorld, walk.m_hitNormalWorld) << x << ", " << z;
                EXPECT_TRUE(walk.m_collisionObject->hasContactResponse());
            }
        }
    EXPECT_GT(hits, 2000);
    EXPECT_GT(compoundHits, 10);
}

// The broadphase's gathered proxies are aabbTest's, in its order, step after step while a query box
// drifts along (the kept list of fixed proxies in use) and the fixed set changes under it: crates falling
// asleep join it, a kinematic body keeps moving, statics are moved by hand, made and removed.
TEST(WheelGround, BroadphaseGatherFindsWhatTheTreeWalkFinds) {
    PhysicsWorld world;
    auto* broadphase = dynamic_cast<Broadphase*>(world.bt().getBroadphase());
    ASSERT_NE(broadphase, nullptr);
    BodyDesc ground;
    ground.type = BodyType::Static;
    ground.shape = SteppedTiles(30, 3.0f, 0.2f);
    world.CreateBody(ground);
    std::vector<Body*> statics;
    for (int i = -12; i <= 12; i += 2)
        for (int j = -12; j <= 12; j += 3)
            statics.push_back(
                &GroundBox(world, {0.4f, 0.3f + 0.05f * (i & 3), 0.4f}, {1.0f * i, 0.5f, 1.0f * j}));
    for (int k = 0; k < 4; ++k) {
        BodyDesc crate;
        crate.shape = Shape::Box({0.5f, 0.5f, 0.5f});
        crate.position = {-9.0f + 5 * k, 2.5f, 1.5f};
        world.CreateBody(crate);
    }
    BodyDesc pusher;
    pusher.type = BodyType::Kinematic;
    pusher.shape = Shape::Box({1, 0.5f, 1});
    Body& kinematic = world.CreateBody(pusher);

    struct Collect : btBroadphaseAabbCallback {
        std::vector<btBroadphaseProxy*> found;
        bool process(const btBroadphaseProxy* proxy) override {
            found.push_back(const_cast<btBroadphaseProxy*>(proxy));
            return true;
        }
    };
    std::mt19937 rng(7);
    size_t nonEmpty = 0;
    for (int step = 0; step < 600; ++step) {
        const float t = step * 0.02f;
        kinematic.MoveKinematic({8 * std::sin(t), 0.6f, 8 * std::cos(0.7f * t)}, {});
        if (step % 97 == 50) statics[rng() % statics.size()]->SetPose({0.7f * (step % 11) - 4, 0.3f, -3}, {});
        if (step % 131 == 70) { // one removed, one made elsewhere
            const size_t i = rng() % statics.size();
            world.DestroyBody(*statics[i]);
            statics.erase(statics.begin() + static_cast<long>(i));
            statics.push_back(&GroundBox(world, {0.6f, 0.4f, 0.6f}, {-5.0f + step % 10, 0.4f, 5}));
        }
        world.Step();
        // A car-sized box drifting along a loop over the field, a little each step.
        const btVector3 at(10 * std::sin(0.3f * t), 0.2f, 10 * std::sin(0.5f * t));
        const btVector3 lo = at - btVector3(1.2f, 1.0f, 2.0f), hi = at + btVector3(1.2f, 1.0f, 2.0f);
        Collect walk;
        broadphase->aabbTest(lo, hi, walk);
        std::vector<btBroadphaseProxy*> gathered;
        broadphase->Gather(lo, hi, gathered);
        ASSERT_EQ(gathered, walk.found) << "step " << step;
        if (walk.found.size() > 1) ++nonEmpty;
    }
    EXPECT_GT(nonEmpty, 300u);

    // Once the fixed set has settled, a static box moved by hand out of the kept box, and another into
    // it, between two queries of one step.
    for (int step = 0; step < 1000 && broadphase->m_fixedleft > 0; ++step)
        world.Step();
    ASSERT_EQ(broadphase->m_fixedleft, 0);
    Body* inside = statics.front();
    const btVector3 at = ToBt(inside->position());
    const btVector3 lo = at - btVector3(1.5f, 1, 1.5f), hi = at + btVector3(1.5f, 1, 1.5f);
    for (Body* moved : {inside, statics.back()}) {
        std::vector<btBroadphaseProxy*> gathered;
        broadphase->Gather(lo, hi, gathered);
        moved->SetPose(moved == inside ? Vector3{40, 0, 40} : FromBt(at), {});
        Collect walk;
        broadphase->aabbTest(lo, hi, walk);
        gathered.clear();
        broadphase->Gather(lo, hi, gathered);
        EXPECT_EQ(gathered, walk.found);
    }
    // And one removed.
    for (int step = 0; step < 1000 && broadphase->m_fixedleft > 0; ++step)
        world.Step();
    ASSERT_EQ(broadphase->m_fixedleft, 0);
    Body* removed = statics[1];
    const btVector3 near = ToBt(removed->position());
    const btVector3 lo2 = near - btVector3(2.5f, 1, 2.5f), hi2 = near + btVector3(2.5f, 1, 2.5f);
    std::vector<btBroadphaseProxy*> gathered;
    broadphase->Gather(lo2, hi2, gathered);
    const size_t before = gathered.size();
    world.DestroyBody(*removed);
    Collect walk;
    broadphase->aabbTest(lo2, hi2, walk);
    gathered.clear();
    broadphase->Gather(lo2, hi2, gathered);
    EXPECT_EQ(gathered, walk.found);
    EXPECT_EQ(gathered.size() + 1, before);
}

// The test car at rest on one huge ground box (also near its far end, and on a box of a compound) stays
// put, as it does on a mesh.
TEST(WheelGround, CarRestsStillOnAHugeBox) {
    struct Case {
        const char* name;
        float z;
        bool compound;
    };
    for (const Case& c :
         {Case{"centre", 0, false}, Case{"far end", 850, false}, Case{"compound", 300, true}}) {
        PhysicsWorld world;
        if (c.compound) {
            BodyDesc d;
            d.type = BodyType::Static;
            d.shape = Shape::Compound(
                {{Shape::Box({120, 5, 900}), {0, -5, 0}, {}}, {Shape::Box({2, 2, 2}), {200, 2, 0}, {}}});
            world.CreateBody(d);
        } else {
            GroundBox(world, {120, 5, 900});
        }
        Car car = Car::Make(world, {0, 0.62f, c.z});
        Simulate(world, 2); // settle
        const Vector3 start = car.body->position();
        float drift = 0;
        for (int i = 0; i < 500; ++i) {
            world.Step();
            drift = std::max(drift, Vector3::Distance(car.body->position(), start));
        }
        EXPECT_LT(drift, 0.01f) << c.name;
        for (Wheel* w : car.wheels)
            EXPECT_TRUE(w->isGrounded()) << c.name;
    }
}

// A car spinning out at about 20 m/s (yawing, handbrake on, steering) stays on the ground, whether the
// ground is one huge box or flat tiles with 0.2 m steps between them: its height never rises more than
// 0.5 m above where it rested (the steps themselves lift it 0.2 m).
TEST(WheelGround, SpinningCarStaysOnTheGround) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    for (bool tiles : {false, true}) {
        float worst = 0;
        for (int trial = 0; trial < 16; ++trial) {
            PhysicsWorld world;
            if (tiles) {
                BodyDesc d;
                d.type = BodyType::Static;
                d.shape = SteppedTiles(150, 1.5f, 0.2f);
                world.CreateBody(d);
            } else {
                GroundBox(world, {120, 5, 900});
            }
            Car car = Car::Make(world, {0.3f, tiles ? 0.82f : 0.62f, 0.2f});
            Simulate(world, 0.5f);
            const float rest = car.body->position().y;
            const float speed = 15 + 10 * u(rng), heading = (u(rng) - 0.5f) * kPi;
            car.body->SetVelocity({speed * std::sin(heading), 0, speed * std::cos(heading)});
            car.body->SetAngularVelocity({0, (u(rng) - 0.5f) * 12, 0});
            const float steer = 2 * u(rng) - 1, throttle = u(rng) < 0.5f ? 1.0f : 0.0f;
            float top = rest;
            for (int i = 0; i < 400; ++i) {
                car.Drive(throttle, steer, 0, true);
                world.Step();
                top = std::max(top, car.body->position().y);
            }
            worst = std::max(worst, top - rest);
        }
        EXPECT_LT(worst, 0.5f) << (tiles ? "stepped tiles" : "huge box");
    }
}
