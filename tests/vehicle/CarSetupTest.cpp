// The garage's cars as the level and the showroom create them: the templates of the roster, the
// set-up from the stored upgrades, parts and colours, the level's graphics switches.
#include <gtest/gtest.h>

#include <string>

#include "core/StoreFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/render/Bloom.h"
#include "platform/render/Camera.h"
#include "platform/render/SunShafts.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/ColorLoader.h"
#include "vehicle/NeonColorLoader.h"
#include "vehicle/SettingsLoader.h"
#include "vehicle/T_Mirror.h"
#include "vehicle/T_Rings.h"
#include "vehicle/T_Spoiler.h"
#include "vehicle/UpgradeLoader.h"
#include "vehicle/VehicleController2017.h"

namespace {

// Templates are numbered 0 to 3; the number picks the prefab file and must match the index stored
// inside it.
constexpr int kCars = 4;

// The helpers load one car at a time. A test stores its choices first, loads, then runs a frame so
// that the car's start code reads them.
class CarSetupTest : public testing_core::StoreTest {
  protected:
    /// Loads a scene called `scene` holding car `index` (named "Car") on flat ground.
    eng::GameObject& LoadCar(const std::string& scene, int index) {
        // The ground box is 2 high and centred at y -1, so its top lies at y 0 and the car starts
        // 0.62 above it. The raw string is cut in two to splice in the index: index 2 gives
        // prefabs/Car2.json.
        Load(scene, R"({"objects": [
            {"name": "Ground", "tag": "Road", "transform": {"position": [0, -1, 0]},
             "components": [{"type": "BoxCollider", "size": [60, 2, 60]}]},
            {"prefab": "prefabs/Car)" +
                        std::to_string(index) +
                        R"(.json", "name": "Car", "transform": {"position": [0, 0.62, 0]}}]})");
        return Obj("Car");
    }
    template <class T>
    T& On(eng::GameObject& car) {
        auto c = car.GetComponent<T>();
        // Throws because a gtest ASSERT can't be used in a function that returns a value; gtest
        // reports the exception as a failure of the running test.
        if (!c) throw std::runtime_error("no component on " + car.name());
        return *c;
    }
    static int Shown(const std::vector<eng::Ref<eng::GameObject>>& objects) {
        int n = 0;
        // A null reference counts as hidden. Only the object's own flag is read, so a part under
        // an inactive parent still counts as shown.
        for (const auto& o : objects)
            n += o && o->activeSelf();
        return n;
    }
};

TEST_F(CarSetupTest, EveryTemplateCarriesItsIndexAndItsParts) {
    for (int i = 0; i < kCars; ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        // No frame is run after this load, so the checks below are about the template's data and
        // not about stored choices applied at start.
        eng::GameObject& car = LoadCar("Garage", i);
        EXPECT_EQ(car.tag(), "Player");
        EXPECT_EQ(On<game::T_Rings>(car).carID, i);
        EXPECT_EQ(On<game::T_Mirror>(car).carID, i);
        EXPECT_EQ(On<game::T_Spoiler>(car).carID, i);
        EXPECT_EQ(On<game::ColorLoader>(car).CarID, std::to_string(i));
        // The neon loader sits on an object found by its tag, not on the car itself, so the On
        // helper can't reach it from the car.
        auto neon = eng::GameObject::FindWithTag("Neon");
        ASSERT_TRUE(neon);
        auto neonLoader = neon->GetComponent<game::NeonColorLoader>();
        ASSERT_TRUE(neonLoader);
        EXPECT_EQ(neonLoader->CarID, std::to_string(i));
        EXPECT_EQ(neonLoader->Colors.size(), 8u);
        // The controller's boost effect: child 3 of the first child.
        EXPECT_EQ(car.child(0).child(3).name(), "BoostFlame");

        auto& rings = On<game::T_Rings>(car);
        for (const auto* style :
             {&rings.Ring_0, &rings.Ring_1, &rings.Ring_2, &rings.Ring_3, &rings.Ring_4, &rings.Ring_5})
            EXPECT_EQ(style->size(), 4u);
        // Style 0 is the one the template shows by default, with all four wheels; a stored style
        // therefore has to hide it as well as show its own.
        EXPECT_EQ(Shown(rings.Ring_0), 4);
        EXPECT_EQ(Shown(rings.Ring_3), 0);
        EXPECT_GE(On<game::T_Mirror>(car).Mirrors.size(), 2u);
        EXPECT_GE(On<game::T_Spoiler>(car).Spoilers.size(), 2u);

        // Ten steps a line; the speed line takes the car well past its base top speed.
        auto& up = On<game::UpgradeLoader>(car);
        ASSERT_EQ(up.enginePower.size(), 10u);
        ASSERT_EQ(up.maxSpeed.size(), 10u);
        ASSERT_EQ(up.brakeUpgrade.size(), 10u);
        EXPECT_GE(up.maxSpeed[9], up.maxSpeed[0] * 1.25f);
        // Starts at 1 because each step is compared with the one before. The rise must be strict:
        // two equal neighbours would be an upgrade without effect.
        for (size_t s = 1; s < 10; ++s) {
            EXPECT_GT(up.enginePower[s], up.enginePower[s - 1]);
            EXPECT_GT(up.maxSpeed[s], up.maxSpeed[s - 1]);
            EXPECT_GT(up.brakeUpgrade[s], up.brakeUpgrade[s - 1]);
        }
    }
}

TEST_F(CarSetupTest, UpgradesComeFromTheStoreExceptInTheGarageAndTheStuntPark) {
    // The engine, speed and brake numbers are the stored upgrade levels, which can exceed the ten
    // table entries: level 12 is expected to land on entry 9.
    struct Case {
        const char* scene;
        int car, engine, speed, brake;
        // Expected: table entries (-1: the template's own value) and the brake bonus.
        int engineEntry, speedEntry, brakeEntry;
        float bonus;
        bool stunt;
    };
    const Case cases[] = {
        {"BeginnerLevels", 0, 0, 0, 0, 0, 0, 0, 0, false},
        {"BeginnerLevels", 0, 10, 3, 9, 9, 3, 9, 0, false}, // level 10 uses entry 9
        {"BeginnerLevels", 1, 2, 12, 0, 2, 9, 0, 100, false},
        {"ExpertLevels", 2, 5, 5, 5, 5, 5, 5, 200, false},
        {"AdvanceLevels", 3, 0, 0, 0, 0, 0, 0, 300, false}, // car 3, brake 0: entry 0 + 300
        {"Stunt", 2, 4, 4, 4, 0, 0, 0, 0, true},
        {"Garage", 1, 9, 9, 9, -1, -1, -1, 0, false},
        {"PauseMenuTest", 0, 9, 9, 9, -1, -1, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " car " + std::to_string(c.car));
        // The store is filled before the car is loaded, since the upgrades are read while the car
        // starts up.
        eng::Prefs::SetInt(game::keys::CarID, c.car);
        eng::Prefs::SetInt(game::keys::Engine(c.car), c.engine);
        eng::Prefs::SetInt(game::keys::Speed(c.car), c.speed);
        eng::Prefs::SetInt(game::keys::Brake(c.car), c.brake);
        eng::GameObject& car = LoadCar(c.scene, c.car);
        auto& drive = On<game::VehicleController2017>(car);
        // The template's own values, before Start.
        const float engine0 = drive.enginePower, speed0 = drive.maxSpeed, brake0 = drive.brakePower;
        // The start code runs in this frame, so the template's values had to be copied above it;
        // read afterwards, they would already be the upgraded ones.
        Frames(1);
        const auto& up = On<game::UpgradeLoader>(car);
        // The stunt row expects fixed figures whatever is stored, here level 4 for all three, so
        // its table entries and bonus are not looked at.
        if (c.stunt) {
            EXPECT_EQ(drive.enginePower, 1500);
            EXPECT_EQ(drive.maxSpeed, 1000);
            EXPECT_EQ(drive.brakePower, 1400);
        } else if (c.engineEntry < 0) {
            EXPECT_EQ(drive.enginePower, engine0);
            EXPECT_EQ(drive.maxSpeed, speed0);
            EXPECT_EQ(drive.brakePower, brake0);
        } else {
            EXPECT_EQ(drive.enginePower, up.enginePower.at(c.engineEntry));
            EXPECT_EQ(drive.maxSpeed, up.maxSpeed.at(c.speedEntry));
            // Car 1 with brake level 0 expects entry 0 plus 100, and car 2 with level 5 expects
            // entry 5 plus 200.
            EXPECT_EQ(drive.brakePower, up.brakeUpgrade.at(c.brakeEntry) + c.bonus);
        }
    }
}

TEST_F(CarSetupTest, PartSettersAndStoredChoices) {
    eng::GameObject& car = LoadCar("Garage", 1);
    // Lets the start code finish first, so that it can't overwrite what the setters do below.
    Frames(1);
    auto& rings = On<game::T_Rings>(car);
    auto& mirrors = On<game::T_Mirror>(car);
    auto& spoilers = On<game::T_Spoiler>(car);
    // Ring ids outside 0..5 do nothing; (2, false) hides style 2 alone.
    for (int k = 0; k < 6; ++k)
        rings.SetRing(k, true);
    // All six styles are shown by now, so an id of 6 wrongly clamped to 5 would hide style 5 and
    // fail the next check.
    rings.SetRing(6, false);
    EXPECT_EQ(Shown(rings.Ring_5), 4);
    rings.SetRing(2, false);
    EXPECT_EQ(Shown(rings.Ring_2), 0);
    EXPECT_EQ(Shown(rings.Ring_1), 4);
    EXPECT_EQ(Shown(rings.Ring_3), 4);
    // One call shows exactly the chosen mirror.
    mirrors.SetMirror(1, true);
    EXPECT_FALSE(mirrors.Mirrors.at(0)->activeSelf());
    EXPECT_TRUE(mirrors.Mirrors.at(1)->activeSelf());
    EXPECT_EQ(Shown(mirrors.Mirrors), 1);
    // The count of one below also proves that the other spoilers were hidden, not just that style
    // 0 was shown.
    spoilers.SetSpoiler(99, true); // outside the list: style 0
    EXPECT_TRUE(spoilers.Spoilers.at(0)->activeSelf());
    EXPECT_EQ(Shown(spoilers.Spoilers), 1);

    // Stored choices at start; a stored style or colour past the car's lists shows style 0.
    eng::Prefs::SetInt(game::keys::CarRingID(1), 4);
    eng::Prefs::SetInt(game::keys::CarMirrorID(1), 7);
    eng::Prefs::SetInt(game::keys::CarSpoilerID(1), 2);
    eng::Prefs::SetInt(game::keys::ColorCar(1), 40);
    // The references taken above belong to the first car; from here on the parts are fetched again
    // from the new one.
    eng::GameObject& again = LoadCar("Garage", 1);
    Frames(1);
    auto& r2 = On<game::T_Rings>(again);
    EXPECT_EQ(Shown(r2.Ring_4), 4);
    EXPECT_EQ(Shown(r2.Ring_0), 0);
    EXPECT_TRUE(On<game::T_Mirror>(again).Mirrors.at(0)->activeSelf());
    EXPECT_TRUE(On<game::T_Spoiler>(again).Spoilers.at(2)->activeSelf());
    auto& paint = On<game::ColorLoader>(again);
    EXPECT_EQ(paint.mat->color, paint.Colors.at(0));
    // An index inside the list must be used as it is; the fallback check above would also pass if
    // colour 0 were always chosen.
    eng::Prefs::SetInt(game::keys::ColorCar(1), 2);
    eng::GameObject& third = LoadCar("Garage", 1); // a new car: the earlier one's loader is gone
    Frames(1);
    auto& paint2 = On<game::ColorLoader>(third);
    EXPECT_EQ(paint2.mat->color, paint2.Colors.at(2));
}

TEST_F(CarSetupTest, NeonTakesIndicesZeroToSevenOnly) {
    eng::Prefs::SetInt(game::keys::NeonClr("0"), 5);
    LoadCar("BeginnerLevels", 0);
    Frames(1);
    auto neon = eng::GameObject::FindWithTag("Neon")->GetComponent<game::NeonColorLoader>();
    // Copied by value, because the next load replaces the car while this colour is still needed
    // for the comparison.
    const eng::Color five = neon->Colors.at(5);
    EXPECT_EQ(neon->mat->color.r, five.r);
    EXPECT_EQ(neon->mat->color.g, five.g);
    // Index 8 leaves the glow as it was.
    eng::Prefs::SetInt(game::keys::NeonClr("0"), 8);
    // The second car is expected to glow in the colour the first load set, so the material's
    // colour has to outlast the car.
    LoadCar("BeginnerLevels", 0);
    Frames(1);
    auto again = eng::GameObject::FindWithTag("Neon")->GetComponent<game::NeonColorLoader>();
    EXPECT_EQ(again->mat->color.r, five.r);
    EXPECT_EQ(again->mat->color.b, five.b);
}

TEST_F(CarSetupTest, CameraRigHiddenInTheGarageOnly) {
    LoadCar("Garage", 0);
    Frames(1);
    EXPECT_FALSE(Obj("Car").transform().Find("CameraRig")->gameObject().activeSelf());
    // Loading the level after the garage also shows that the hidden state doesn't carry over to
    // the next car.
    LoadCar("BeginnerLevels", 0);
    Frames(1);
    EXPECT_TRUE(Obj("Car").transform().Find("CameraRig")->gameObject().activeSelf());
}

TEST_F(CarSetupTest, LevelSwitchesForAmbienceShaftsAndBloom) {
    // Sound, bloom and shafts are all authored as on, so the row of zeros passes only if the
    // loader really switches them off.
    const std::string scene = R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [
            {"type": "Camera"}, {"type": "Bloom", "enabled": true}, {"type": "SunShafts", "enabled": true}]},
        {"name": "Ambience", "components": [
            {"id": 1, "type": "AudioSource", "clip": "sounds/ambient.wav", "loop": true, "playOnAwake": true}]},
        {"name": "Settings", "components": [{"type": "SettingsLoader", "AmbiantSound": {"ref": 1}}]}]})";
    struct Case {
        int ambient, shaft, bloom;
        bool playing, shafts, glows;
    };
    // The last row mixes the values to tie each key to its own switch; its ambient value of 1
    // shows that being non-zero isn't enough.
    const Case cases[] = {
        {0, 0, 0, false, false, false}, {3, 3, 3, true, true, true}, {1, 3, 0, false, true, false}};
    for (const auto& c : cases) {
        eng::Prefs::SetInt(game::keys::AmbientSound, c.ambient);
        eng::Prefs::SetInt(game::keys::Shaft, c.shaft);
        eng::Prefs::SetInt(game::keys::amplifyColor, c.bloom);
        Load("SettingsScene", scene);
        Frames(1);
        EXPECT_EQ(Obj("Ambience").GetComponent<eng::AudioSource>()->isPlaying(), c.playing);
        EXPECT_EQ(Obj("Main Camera").GetComponent<eng::SunShafts>()->enabled(), c.shafts);
        EXPECT_EQ(Obj("Main Camera").GetComponent<eng::Bloom>()->enabled(), c.glows);
    }
}

} // namespace
