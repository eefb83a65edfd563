// Track objects: booster pick-ups and the boost stock, the pusher, the push-back obstacles and the
// respawning ones.
#include "level/TrackFixture.h"

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <set>

#include "level/AddForce.h"
#include "level/BoosterRotation.h"
#include "level/Hardens.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/ui/Text.h"

using namespace eng;
using testing_track::ExpectNear;

namespace {

// Builds a small scene around the fixture car for each case and checks what touching or waiting
// for a track object does. Contacts are made in two ways: the car is moved or driven into the
// object so that physics reports it, or a Collision is handed straight to OnCollisionEnter, which
// leaves out the physics response. The boost stock is kept in Prefs and so carries over between
// scenes. Timed objects are checked just before and just after they are due, so frames spent on
// loading count too.
class TrackObjectsTest : public testing_track::TrackTest {
  protected:
    /// A scene of `objects` (JSON object entries) with the fixture car at the origin, standing still.
    void LoadTrack(const std::string& objects) {
        // The entries are pasted in after the car's entry and a comma, so `objects` must hold at
        // least one entry and must not end with a comma.
        Load("BeginnerLevels", R"({"objects": [
            {"prefab": ")" + std::string(STUNTCAR_TEST_FIXTURES) +
                                   R"(/track/Car.json"},
            )" + objects + "]}");
        // This frame is already playing time; tests that count frames or seconds have to include
        // it.
        Frames(1);
    }
    // Places the car at the point instead of driving it there, so nothing in between is touched.
    // The two frames give the trigger time to be reported and a collected object time to go.
    void DriveTo(const Vector3& p) {
        Car().transform().SetPosition(p);
        Frames(2);
    }
    /// The collision a body standing on `other` would report, as the physics step hands it over.
    static Collision ContactWith(GameObject& other) {
        // An object without a Rigidbody, such as the finish, has only its collider to give.
        return Collision(other.GetComponent<Collider>().get(), other.GetComponent<Rigidbody>().get());
    }
};

// The first two pick-ups stand 20 m apart, so one stop of the car reaches only one of them. The
// far one is never visited and shows that collecting does not remove the others.
const char* kBoosters = R"(
    {"name": "BoostCount", "tag": "BoosterText", "transform": {"type": "RectTransform"},
     "components": [{"type": "Text", "text": ""}]},
    {"name": "PickUpA", "transform": {"position": [0, 0, 20]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]},
    {"name": "PickUpB", "transform": {"position": [0, 0, 40]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]},
    {"name": "PickUpFar", "transform": {"position": [0, 0, 400]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]})";

} // namespace

// The stock at the start is 4 plus the extra boosts, and each pick-up adds one: 4 becomes 6, and 4
// + 5 = 9 becomes 11. The leftover 1 must be overwritten, or the first case would start at 5.
TEST_F(TrackObjectsTest, PickUpsResetTheStockAtStartAndAddOneBoostEach) {
    struct Case {
        int extra;
        const char* atStart;
        const char* afterTwo;
        int stock;
    } cases[] = {{0, "X 4", "X 6", 6}, {5, "X 9", "X 11", 11}};
    for (const Case& c : cases) {
        Prefs::SetInt("ExtraBoosterNo", c.extra);
        Prefs::SetInt("BoosterNo", 1); // left over from the previous level
        LogCapture log;
        LoadTrack(kBoosters);
        Text& shown = *Obj("BoostCount").GetComponent<Text>();
        EXPECT_EQ(shown.text, c.atStart) << c.extra;
        EXPECT_TRUE(log.Contains("BoostCount"));
        ASSERT_TRUE(game::BoosterRotation::Instant);
        // No pick-up names a text in the scene data, so this shows that they found the counter by
        // themselves.
        EXPECT_EQ(game::BoosterRotation::Instant->text.get(), &Obj("BoostCount"));

        DriveTo(Obj("PickUpA").transform().position());
        EXPECT_FALSE(GameObject::Find("PickUpA")) << "collected";
        DriveTo(Obj("PickUpB").transform().position());
        EXPECT_EQ(shown.text, c.afterTwo);
        // The label and the stored stock are separate values and have to move together.
        EXPECT_EQ(Prefs::GetInt("BoosterNo"), c.stock);
        EXPECT_TRUE(GameObject::Find("PickUpFar"));
        EXPECT_FALSE(log.Contains("Exception"));
    }
}

// One second of spin is -100 degrees about z, whatever the number of frames. With no counter in
// the scene, the pick-up must still store the starting stock of 4 and add its one.
TEST_F(TrackObjectsTest, PickUpSpinsAndCountsEvenWithoutAStockText) {
    LoadTrack(R"({"name": "PickUp", "transform": {"position": [0, 0, 20]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]})");
    Frames(59); // 60 frames of 1/60 s in all
    EXPECT_LT(Quaternion::Angle(Obj("PickUp").transform().rotation(), Quaternion::Euler(0, 0, -100)), 0.5f);
    Time::SetTimeScale(0);
    // A spin that added a fixed angle per frame, or used unscaled time, would move on here.
    Frames(30);
    EXPECT_LT(Quaternion::Angle(Obj("PickUp").transform().rotation(), Quaternion::Euler(0, 0, -100)), 0.5f)
        << "stands still while paused";
    Time::SetTimeScale(1);

    LogCapture log;
    DriveTo(Obj("PickUp").transform().position());
    EXPECT_EQ(Prefs::GetInt("BoosterNo"), 5);
    EXPECT_FALSE(GameObject::Find("PickUp"));
    EXPECT_FALSE(log.Contains("Exception"));
}

// The kept turn of a frame gives the rotation Transform::Rotate gives, to the bit, also when the frame
// time changes (slow motion, a pause and back).
TEST_F(TrackObjectsTest, PickUpTurnsAsRotateWouldAcrossTimeScales) {
    // A plain object is turned by Transform::Rotate beside the pick-up and compared after each
    // frame. Time runs at full speed for 30 frames, at half for 30, stands still for 15, then runs
    // at full speed again, so a kept turn that is not renewed when the frame time changes fails at
    // once.
    LoadTrack(R"({"name": "PickUp", "transform": {"position": [0, 0, 20]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]},
      {"name": "Shadow"})");
    Transform& pickUp = Obj("PickUp").transform();
    Transform& shadow = Obj("Shadow").transform();
    // The pick-up has already turned during the loading frame, so the shadow starts from its
    // present rotation.
    shadow.SetLocalRotation(pickUp.localRotation());
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 30) Time::SetTimeScale(0.5f);
        if (frame == 60) Time::SetTimeScale(0);
        if (frame == 75) Time::SetTimeScale(1);
        Frames(1);
        // Has to come after the frame, so that deltaTime is the one the pick-up has just used.
        shadow.Rotate(Vector3::forward(), game::BoosterRotation::kSpinDegreesPerSecond * Time::deltaTime(),
                      Space::Self);
        // Compares the bytes because the two must be identical; a tolerance would hide small
        // errors that add up over a long run.
        ASSERT_EQ(std::memcmp(&pickUp.localRotation(), &shadow.localRotation(), sizeof(Quaternion)), 0)
            << "frame " << frame;
    }
    // Two objects that both stood still would pass the loop, so this makes sure that there was a
    // turn to compare.
    EXPECT_GT(Quaternion::Angle(pickUp.localRotation(), Quaternion::identity()), 10.0f);
}

// The road's top is at y = 0 and the pick-up's sphere reaches 1.5 below that, so the two overlap
// and would form a pair if nothing kept them apart.
TEST_F(TrackObjectsTest, SpinningPickUpOnTheRoadNeverPairsWithItButStillMeetsTheCar) {
    LoadTrack(R"({"name": "Road", "tag": "Road", "transform": {"position": [0, -0.5, 30]}, "components": [
      {"type": "BoxCollider", "size": [20, 1, 100]}]},
    {"name": "PickUp", "transform": {"position": [0, 0, 20]}, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "BoosterRotation"}]})");
    Frames(5); // spinning: a kinematic body now
    const void* road = Obj("Road").GetComponent<Collider>().get();
    const void* pickUp = Obj("PickUp").GetComponent<Collider>().get();
    // Reads Bullet's own list of overlapping pairs, since a needless pair with the road would have
    // no visible effect in the game.
    btOverlappingPairCache* pairs =
        PhysicsScene::Of(*runtime->activeScene()).world().bt().getBroadphase()->getOverlappingPairCache();
    int withRoad = 0;
    for (int i = 0; i < pairs->getNumOverlappingPairs(); ++i) {
        const btBroadphasePair& p = pairs->getOverlappingPairArray()[i];
        const void* a = physics::PhysicsWorld::RefOf(p.m_pProxy0->m_clientObject, -1).collider;
        const void* b = physics::PhysicsWorld::RefOf(p.m_pProxy1->m_clientObject, -1).collider;
        // Either object may come first in a pair, so both orders are counted.
        withRoad += (a == road && b == pickUp) || (a == pickUp && b == road);
    }
    EXPECT_EQ(withRoad, 0);

    // Keeping the road away must not keep the car away too: the car still collects it, and 4 + 1
    // gives 5.
    DriveTo({0, 1, 20});
    EXPECT_FALSE(GameObject::Find("PickUp")) << "collected";
    EXPECT_EQ(Prefs::GetInt("BoosterNo"), 5);
}

// Turned 90 degrees about y, the pusher's forward is +x. With the loading frame the first check is
// at about 19.92 s and the next at 20.12 s, on either side of the first push. Each push adds 12
// m/s, and gravity is off so that nothing else changes the speed.
TEST_F(TrackObjectsTest, PusherShovesItselfForwardEveryTwentySecondsOfPlay) {
    LoadTrack(
        R"({"name": "Pusher", "transform": {"position": [50, 0, 0], "rotation": [0, 90, 0]}, "components": [
      {"type": "Rigidbody", "mass": 500, "useGravity": false}, {"type": "BoxCollider", "size": [2, 2, 2]},
      {"type": "AddForce"}]})");
    Rigidbody& pusher = Body(Obj("Pusher"));
    Seconds(19.9f);
    EXPECT_NEAR(pusher.velocity().magnitude(), 0, 1e-3f);
    Seconds(0.2f);
    ExpectNear(pusher.velocity(), {12, 0, 0}, 0.01f, "first push along its forward (+x)");

    Time::SetTimeScale(0);
    // If paused time counted, a push would fall due in here and the speed checked below would no
    // longer be 12.
    Seconds(30);
    Time::SetTimeScale(1);
    Seconds(19.7f);
    ExpectNear(pusher.velocity(), {12, 0, 0}, 0.01f, "no push while paused");
    Seconds(0.4f);
    ExpectNear(pusher.velocity(), {24, 0, 0}, 0.01f, "second push 20 s of play later");
}

// The car drives at 6 m/s into a pusher heavy enough to stay almost in place. About 50 m/s on each
// axis means one push; a contact that pushed twice would give about 100.
TEST_F(TrackObjectsTest, PusherThrowsTheCarSidewaysAndUpInOneContact) {
    LoadTrack(R"({"name": "Pusher", "transform": {"position": [0, 0, 8]}, "components": [
      {"type": "Rigidbody", "mass": 100000, "useGravity": false}, {"type": "BoxCollider", "size": [4, 2, 2]},
      {"type": "AddForce", "force": 1000}]},
      {"name": "Crate", "transform": {"position": [30, 0, 0]}, "components": [
      {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})");
    Rigidbody& car = Body(Car());
    car.SetVelocity({0, 0, 6});
    // Stops at the first frame with upward speed, so the throw is measured before gravity takes
    // much of it away. The limit of two seconds covers the 7 m to the pusher's near face.
    for (int i = 0; i < 120 && car.velocity().y < 1; ++i)
        Frames(1);
    EXPECT_NEAR(car.velocity().x, 50, 1.5f) << "along the pusher's right";
    EXPECT_NEAR(car.velocity().y, 50, 1.5f) << "along the pusher's up";

    // Only the car is thrown.
    Rigidbody& crate = Body(Obj("Crate"));
    // The crate has a Rigidbody like the car's, so only a check of what was hit can spare it.
    auto crateHit = ContactWith(Obj("Crate"));
    Obj("Pusher").GetComponent<game::AddForce>()->OnCollisionEnter(crateHit);
    EXPECT_NEAR(crate.velocity().magnitude(), 0, 1e-3f);
}

// The name is compared exactly, including case: "box" pushes with 10 m/s, while "box(1)" and "Box"
// get the 12 of any other name here. The obstacle's forward is +x, so the negative push sends the
// car towards -x.
TEST_F(TrackObjectsTest, ObstaclesPushTheCarBackByTheirName) {
    struct Case {
        const char* name;
        float push; ///< m/s along the obstacle's forward
    } cases[] = {{"box", -10}, {"box(1)", -12}, {"Box", -12}, {"barrel", -12}};
    for (const Case& c : cases) {
        LoadTrack(std::string(R"({"name": ")") + c.name +
                  R"(", "transform": {"position": [0, 0, 30], "rotation": [0, 90, 0]}, "components": [
                  {"type": "BoxCollider"}, {"type": "Hardens"}]})");
        // The obstacle stands 30 m away and its handler is called directly, so the velocity
        // measured is the push alone.
        auto hit = ContactWith(Car());
        Obj(c.name).GetComponent<game::Hardens>()->OnCollisionEnter(hit);
        ExpectNear(Body(Car()).velocity(), {c.push, 0, 0}, 1e-3f, c.name);
    }
}

// Compares the physics bodies before and after a respawn by id. The crate's interval is set to 1
// s, so it is replaced once while the test runs.
TEST_F(TrackObjectsTest, RespawnBuildsOnlyTheNewObstaclesBody) {
    // As on a level: a dynamic crate under its holder, the road and a rail static, the car driving.
    LoadTrack(R"({"name": "Road", "transform": {"position": [0, -0.5, 30]}, "components": [
      {"type": "BoxCollider", "size": [20, 1, 100]}]},
    {"name": "Rail", "transform": {"position": [9, 0.5, 30]}, "components": [
      {"type": "BoxCollider", "size": [0.5, 1, 100]}]},
    {"name": "Holder", "transform": {"position": [0, 1.01, 60], "rotation": [0, 30, 0]}, "children": [
      {"name": "Crate", "tag": "Stc", "transform": {"position": [0, 0, 0], "scale": [2, 2, 2]}, "components": [
        {"type": "Rigidbody", "mass": 220}, {"type": "BoxCollider"}, {"type": "Hardens", "timer": 1}]}]})");
    physics::PhysicsWorld& world = PhysicsScene::Of(*runtime->activeScene()).world();
    auto bodies = [&] {
        std::set<uint64_t> ids; // a body made again gets a new id (its address may be reused)
        const btCollisionObjectArray& a = world.bt().getCollisionObjectArray();
        // Entries that belong to no Body are left out, so the set holds only those that could have
        // been made again.
        for (int i = 0; i < a.size(); ++i)
            if (const physics::Body* b = physics::PhysicsWorld::RefOf(a[i], -1).body) ids.insert(b->id());
        return ids;
    };
    GameObject& holder = Obj("Holder");
    Ref<GameObject> first(&holder.child(0));
    // Standing obstacles wait asleep, also when their level is switched off and on (a new body).
    EXPECT_TRUE(Body(*first).IsSleeping());
    holder.SetActive(false);
    Frames(1);
    holder.SetActive(true);
    Frames(1);
    EXPECT_TRUE(Body(*first).IsSleeping());
    // Read after the holder was switched off and on, because that gave the crate a new body with a
    // new id.
    const uint64_t firstBody = Body(*first).body()->id();
    std::set<uint64_t> others = bodies();
    others.erase(firstBody);
    const size_t count = world.bodyCount();

    // The frames run since loading count as well, so this is safely past the crate's 1 s.
    Seconds(1.1f);
    ASSERT_FALSE(first) << "respawned";
    ASSERT_EQ(holder.childCount(), 1u);
    GameObject& second = holder.child(0);
    const uint64_t secondBody = Body(second).body()->id();
    std::set<uint64_t> now = bodies();
    EXPECT_EQ(now.count(firstBody), 0u) << "the old crate's body is gone";
    now.erase(secondBody);
    // Equal sets of ids mean that none of the other bodies was rebuilt, which an equal count alone
    // would not show.
    EXPECT_EQ(now, others) << "the road, the rail and the car keep the bodies they had";
    EXPECT_EQ(world.bodyCount(), count);

    // A fresh copy at the holder's place, with a full interval.
    EXPECT_EQ(second.tag(), "Stc");
    ExpectNear(second.transform().position(), holder.transform().position(), 0.05f, "at the holder");
    EXPECT_LT(Quaternion::Angle(second.transform().rotation(), holder.transform().rotation()), 1.0f);
    // The first crate had a timer of 1, so a value above 9 shows that the copy begins with the
    // ten-second interval and does not inherit the shortened one.
    EXPECT_GT(second.GetComponent<game::Hardens>()->timer, 9.0f);

    // It waits asleep where it stands, and the car running into it knocks it away.
    EXPECT_TRUE(Body(second).IsSleeping());
    // Puts the car 10 m short of the crate; at 15 m/s it gets there within the second that
    // follows. A sleeping body has to wake when it is hit, or the crate would stay in place.
    Car().transform().SetPosition({0, 1, 50});
    Frames(1);
    Body(Car()).SetVelocity({0, 0, 15});
    Seconds(1.0f);
    EXPECT_GT(Vector3::Distance(second.transform().position(), holder.transform().position()), 0.5f);
}

// The roller starts 7 m along the lane and must come back at the lane's own position and rotation,
// not where it first stood. The checks at about 9.9 and 10.1 s lie on either side of the first
// respawn.
TEST_F(TrackObjectsTest, RespawningObstacleReturnsToItsParentEveryTenSeconds) {
    LoadTrack(
        R"({"name": "Lane", "transform": {"position": [10, 0, 60], "rotation": [0, 45, 0]}, "children": [
        {"name": "Roller", "tag": "Stc", "transform": {"position": [0, 0, 7]}, "components": [
          {"type": "BoxCollider"}, {"type": "Hardens"}]}]},
      {"name": "box", "transform": {"position": [-40, 0, 0]}, "components": [
          {"type": "BoxCollider"}, {"type": "Hardens", "timer": 0.5}]},
      {"name": "Finish", "tag": "Finish", "transform": {"position": [-80, 0, 0]}, "components": [
          {"type": "BoxCollider"}]})");
    GameObject& lane = Obj("Lane");
    Ref<GameObject> first(&lane.child(0));
    Seconds(9.9f);
    EXPECT_TRUE(first);
    Seconds(0.2f);
    EXPECT_FALSE(first) << "the moved obstacle is gone";
    // One child means that the old obstacle was replaced; a copy added beside it would give two.
    ASSERT_EQ(lane.childCount(), 1u);
    Ref<GameObject> second(&lane.child(0));
    EXPECT_EQ(second->tag(), "Stc");
    EXPECT_EQ(second->name(), "Roller");
    ExpectNear(second->transform().position(), lane.transform().position(), 1e-3f);
    EXPECT_LT(Quaternion::Angle(second->transform().rotation(), lane.transform().rotation()), 0.1f);
    EXPECT_GT(second->GetComponent<game::Hardens>()->timer, 9.5f);

    // The copy has been standing for about 0.1 s, so ten more seconds take it past its own
    // interval. This catches a respawn that works only for obstacles loaded with the scene.
    Seconds(10.0f);
    EXPECT_FALSE(second) << "the copy respawns in turn";
    EXPECT_EQ(lane.childCount(), 1u);
    EXPECT_TRUE(GameObject::Find("box")) << "only \"Stc\" obstacles respawn";

    // Touching the finish removes an obstacle.
    auto finish = ContactWith(Obj("Finish"));
    // The handler is called directly, so the obstacle need not travel to the finish; the frame
    // after it lets the removal take effect.
    Obj("box").GetComponent<game::Hardens>()->OnCollisionEnter(finish);
    Frames(1);
    EXPECT_FALSE(GameObject::Find("box"));
}
