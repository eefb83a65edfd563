// The car's sound and effects: skid trails with their hysteresis, road dust, the screech, the engine
// pitch and the gear sound, silence while the game stands still, and the top speeds of the roster.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/StoreFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/DustPuff.h"
#include "vehicle/SkidMarks.h"
#include "vehicle/SkidTrail.h"
#include "vehicle/VehicleAudio2017.h"
#include "vehicle/VehicleController2017.h"

namespace {

class SkidTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        Load("SkidScene", R"({"objects": [
            {"name": "Road", "tag": "Road", "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
            {"name": "Grass", "transform": {"position": [20, 0, 0]},
             "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
            {"name": "Wheel", "transform": {"position": [0, 0.5, 0]}, "components": [
                {"type": "SkidMarks", "skidMarkPrefab": "prefabs/SkidMark.json", "roadFX": "prefabs/RoadDust.json",
                 "skidSound": {"ref": 1}},
                {"type": "AudioSource", "id": 1, "clip": "sounds/tyre_screech.wav", "loop": true,
                 "playOnAwake": false}]}]})");
        skids = Obj("Wheel").GetComponent<game::SkidMarks>().get();
        screech = Obj("Wheel").GetComponent<eng::AudioSource>().get();
    }
    /// One frame's contact on `ground` with sideways slip `slip` at the wheel's place.
    void Contact(const std::string& ground, float slip) {
        eng::WheelHit hit;
        hit.collider = Obj(ground).GetComponent<eng::BoxCollider>().get();
        hit.point = Obj("Wheel").transform().position();
        hit.normal = eng::Vector3::up();
        hit.sidewaysSlip = slip;
        skids->Step(&hit);
    }
    void MoveWheel(float x) { Obj("Wheel").transform().SetPosition({x, 0.5f, 0}); }

    game::SkidMarks* skids = nullptr;
    eng::AudioSource* screech = nullptr;
};

TEST_F(SkidTest, SlideStartsAboveOnSlipAndEndsAtOffSlip) {
    Contact("Road", 0.08f);
    ASSERT_TRUE(skids->skiding);
    EXPECT_TRUE(screech->isPlaying());
    ASSERT_TRUE(skids->skid);
    EXPECT_EQ(skids->skid->name(), "skid");
    EXPECT_TRUE(skids->road); // dust on "Road"
    eng::GameObject* trail = skids->skid.get();
    // Still above onSlip: the same trail is detached from the wheel and dragged with it, marking.
    Contact("Road", 0.09f);
    EXPECT_EQ(skids->skid.get(), trail);
    EXPECT_EQ(trail->transform().parent(), nullptr);
    MoveWheel(1.0f);
    Contact("Road", 0.09f);
    EXPECT_FLOAT_EQ(trail->transform().position().x, 1.0f);
    EXPECT_EQ(trail->GetComponent<game::SkidTrail>()->pointCount(), 2u);

    // Between the thresholds (0.05): still sliding, screech on, the trail stays put.
    MoveWheel(2.0f);
    Contact("Road", -0.05f);
    EXPECT_TRUE(skids->skiding);
    EXPECT_TRUE(screech->isPlaying());
    EXPECT_FLOAT_EQ(trail->transform().position().x, 1.0f);

    // Exactly offSlip ends the slide and the screech; the trail stays.
    Contact("Road", 0.01f);
    EXPECT_FALSE(skids->skiding);
    EXPECT_FALSE(screech->isPlaying());
    EXPECT_TRUE(skids->skid);

    // A new slide on ground that is not "Road": a new trail, no dust.
    MoveWheel(20.0f);
    Contact("Grass", 0.2f);
    EXPECT_TRUE(skids->skiding);
    EXPECT_NE(skids->skid.get(), trail);
    EXPECT_FALSE(skids->road);
    // The wheel leaves the ground mid-slide: slip 0 ends it.
    skids->Step(nullptr);
    EXPECT_FALSE(skids->skiding);
    EXPECT_FALSE(screech->isPlaying());
}

// The ribbon's points are in world space, so it is drawn from the world origin wherever its mark is
// carried, also when the mark was carried about while it was empty.
TEST_F(SkidTest, AMarksRibbonStaysAtTheWorldOriginWhileTheMarkMoves) {
    Frames(1);                     // the wheel's trails are made
    for (float x : {3.0f, 4.0f}) { // carried about empty
        MoveWheel(x);
        Frames(1);
    }
    Contact("Road", 0.1f);
    MoveWheel(4.5f);
    Contact("Road", 0.1f);
    ASSERT_TRUE(skids->skid);
    auto ribbon = skids->skid->GetComponentInChildren<eng::MeshRenderer>();
    ASSERT_TRUE(ribbon);
    for (float x : {5.0f, 6.0f}) {
        Frames(1);
        EXPECT_LT(ribbon->transform().position().magnitude(), 1e-4f) << x;
        EXPECT_LT(eng::Quaternion::Angle(ribbon->transform().rotation(), eng::Quaternion::identity()), 1e-3f);
        MoveWheel(x);
        Contact("Road", 0.1f);
    }
}

TEST_F(SkidTest, MarksFadeAndRemoveThemselves) {
    Contact("Road", 0.1f);
    for (float x : {0.5f, 1.0f, 1.5f}) {
        MoveWheel(x);
        Contact("Road", 0.1f);
    }
    Contact("Road", 0.0f);
    eng::Ref<eng::GameObject> trail = skids->skid;
    eng::Ref<eng::GameObject> dust = skids->road;
    ASSERT_TRUE(trail && dust);
    auto mark = trail->GetComponent<game::SkidTrail>();
    const float life = mark->lifetime, fade = mark->fadeTime;
    auto puffs = dust->GetComponent<game::DustPuff>();
    ASSERT_TRUE(puffs);
    Seconds(life - 1.0f);
    ASSERT_TRUE(trail);
    EXPECT_GT(mark->alpha(), 0.5f);
    EXPECT_EQ(puffs->puffCount(), 0u); // the dust settles within a few seconds
    Seconds(1.0f + fade * 0.5f);
    ASSERT_TRUE(trail);
    EXPECT_LT(mark->alpha(), 0.5f);
    auto ribbon = trail->GetComponentInChildren<eng::MeshRenderer>();
    ASSERT_TRUE(ribbon);
    EXPECT_TRUE(ribbon->mesh);
    Seconds(fade);
    // Gone from the road: the trail draws nothing and waits for a later slide.
    EXPECT_EQ(mark->pointCount(), 0u);
    EXPECT_FALSE(ribbon->mesh);
    Frames(1);
    EXPECT_FALSE(mark->enabled()) << "an emptied mark waits with no frame calls";
}

TEST_F(SkidTest, SlidesReuseTheWheelsTrailsAndDustWithoutMakingObjects) {
    Frames(1); // the wheel starts: its trails and dust are made
    const uint64_t version = eng::GameObject::treeVersion();
    std::set<eng::GameObject*> trails;
    eng::Ref<eng::GameObject> dust;
    size_t mostPuffs = 0;
    float x = 0;
    for (int slide = 0; slide < 3 * skids->trailCount; ++slide) {
        Contact("Road", 0.2f);
        ASSERT_TRUE(skids->skid && skids->road);
        trails.insert(skids->skid.get());
        if (!dust) dust = skids->road;
        EXPECT_EQ(skids->road.get(), dust.get()); // one dust effect per wheel
        for (int f = 0; f < 20; ++f) {
            MoveWheel(x += 0.3f);
            Contact("Road", 0.2f);
            Frames(1);
            mostPuffs = std::max(mostPuffs, dust->GetComponent<game::DustPuff>()->puffCount());
        }
        Contact("Road", 0.0f);
        Frames(5);
    }
    EXPECT_EQ(trails.size(), static_cast<size_t>(skids->trailCount));
    EXPECT_GT(mostPuffs, 3u); // the dust shows on "Road"
    EXPECT_EQ(eng::GameObject::treeVersion(), version) << "a slide made or removed objects";
    // The newest trail holds this slide's mark, the oldest ones were started again.
    EXPECT_GT(skids->skid->GetComponent<game::SkidTrail>()->pointCount(), 10u);
}

class CarDriveTest : public testing_core::StoreTest {
  protected:
    eng::GameObject& LoadCar(int index) {
        // A long straight: 4 km of flat ground.
        Load("BeginnerLevels", R"({"objects": [
            {"name": "Ground", "tag": "Road", "transform": {"position": [0, -1, 1900]},
             "components": [{"type": "BoxCollider", "size": [60, 2, 4000]}]},
            {"prefab": "prefabs/Car)" +
                                   std::to_string(index) +
                                   R"(.json", "name": "Car", "transform": {"position": [0, 0.62, 0]}}]})");
        eng::GameObject& car = Obj("Car");
        drive = car.GetComponent<game::VehicleController2017>().get();
        audio = car.GetComponent<game::VehicleAudio2017>().get();
        return car;
    }
    /// Full throttle, straight ahead, for `seconds`; the best speed (mph).
    float FullThrottle(float seconds) {
        float best = 0;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            drive->Move(1, 0, false);
            Frames(1);
            best = std::max(best, drive->speedMph());
        }
        return best;
    }
    game::VehicleController2017* drive = nullptr;
    game::VehicleAudio2017* audio = nullptr;
};

TEST_F(CarDriveTest, EnginePitchFollowsTheRevsAndEachUpShiftClunks) {
    struct Case {
        float revs, pitch;
    };
    LoadCar(0);
    const float lo = audio->PitchMin, hi = audio->PitchMax;
    for (const Case& c : {Case{0, lo}, Case{1, hi}, Case{0.5f, (lo + hi) / 2}})
        EXPECT_FLOAT_EQ(audio->PitchFor(c.revs), c.pitch);

    Frames(30);
    auto engine = audio->engineSource;
    ASSERT_TRUE(engine);
    engine->Play(); // the driver controls start it in a level
    Frames(1);
    const float idlePitch = engine->pitch;
    // Up through gear 0: revs and pitch climb together.
    int samples = 0;
    while (drive->gear() == 0 && samples < 600) {
        drive->Move(1, 0, false);
        Frames(10);
        ++samples;
        EXPECT_NEAR(engine->pitch, audio->PitchFor(drive->Revs), 1e-4f);
    }
    EXPECT_GT(drive->Revs, 0.8f);
    EXPECT_GT(engine->pitch, idlePitch + 0.5f * (hi - lo));
    // The up-shift plays the gear sound (sound effects on by default).
    while (drive->gear() < 1 && samples++ < 900) {
        drive->Move(1, 0, false);
        Frames(1);
    }
    ASSERT_EQ(drive->gear(), 1);
    Frames(1);
    EXPECT_TRUE(audio->gearSource->isPlaying());
    EXPECT_GE(drive->upShifts(), 1);

    // The game stands still (pause menu, result dialogs): so does the engine; then it goes on.
    eng::Time::SetTimeScale(0);
    Frames(2);
    EXPECT_FALSE(engine->isPlaying());
    eng::Time::SetTimeScale(1);
    Frames(2);
    EXPECT_TRUE(engine->isPlaying());
}

TEST_F(CarDriveTest, FullSpeedUpgradeRaisesEachCarsTopSpeed) {
    float baseTop[4] = {};
    for (int car = 0; car < 4; ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        eng::Prefs::SetInt(game::keys::CarID, car);
        for (int level : {0, 10}) {
            eng::Prefs::SetInt(game::keys::Engine(car), level);
            eng::Prefs::SetInt(game::keys::Speed(car), level);
            eng::Prefs::SetInt(game::keys::Brake(car), level);
            LoadCar(car);
            const float cap = drive->maxSpeed; // before Start: the template's
            const float top = FullThrottle(40);
            if (level == 0) {
                // The base car reaches (about) its base top speed.
                EXPECT_NEAR(top, cap, cap * 0.08f);
                baseTop[car] = top;
            } else {
                EXPECT_GT(top, baseTop[car] * 1.2f) << "base " << baseTop[car];
            }
        }
    }
}

} // namespace
