// Driver controls on a small level fixture (tests/fixtures/controls/ControlsLevel.json): the control
// layouts, the boost timer, release in Keyboard and Mobile mode, the engine sound, the on-screen wheel
// (driven with the mouse as a finger) and the first throttle starting the clock.
#include <functional>
#include <optional>

#include "core/StoreFixture.h"
#include "garage/ControllSelection.h"
#include "level/TimeDown.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"
#include "state/Keys.h"
#include "ui/UiFixture.h"
#include "vehicle/InputSystem.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleController2017.h"

using namespace eng;
using namespace game;

namespace {

std::string ReadFixture(const std::string& name) {
    return testing_core::ReadFile(std::string(STUNTCAR_TEST_FIXTURES) + "/controls/" + name);
}

constexpr int kFramesPerSecond = 60; // the headless virtual frame is 1/60 s

class DriverControlsTest : public testing_ui::UiTest {
  protected:
    void SetUp() override {
        tempStore.Open();
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        tempStore.Close();
    }
    /// Loads the level fixture as `scene` and runs its first frame (start, car found at its end).
    void LoadLevel(const std::string& scene = "BeginnerLevels") {
        Load(scene, ReadFixture("ControlsLevel.json"));
        Frames(1);
    }
    InputSystem& In() { return *Obj("Controls").GetComponent<InputSystem>(); }
    VehicleController2017& Car() { return *Obj("Car").GetComponent<VehicleController2017>(); }
    AudioSource& Sound(int index) { return *Obj("Sounds").GetComponents<AudioSource>().at(index); }
    /// Where the layout put a control (UI units; the fixture's controls are anchored at the centre).
    Vector2 At(GameObject& o) { return dynamic_cast<RectTransform&>(o.transform()).anchoredPosition(); }
    Vector2 At(const std::string& path) { return At(Obj(path)); }
    std::string TextOf(const std::string& path) { return Obj(path).GetComponent<Text>()->text; }
    /// Presses or releases a key; the input is seen in the next frame.
    void Key(KeyCode key, bool down) {
        Input::InjectKey(key, down);
        Frames(1);
    }

    testing_core::TempStore tempStore;
};

void ExpectAt(const Vector2& actual, float x, float y, const char* what) {
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
}

} // namespace

// Authored positions in the fixture: SWheel (1, 2), ArrowKeys (3, 4), Accelerator (5, 6),
// BrakePedal (7, 8), Gear (9, 10); the wheel and the arrows are both authored active.
TEST_F(DriverControlsTest, ControlLayoutFollowsTheStoredControlType) {
    struct Row {
        std::optional<int> stored;
        const char* scene;
        bool wheelShown, arrowsShown, wheelSteering, tiltSteering;
        Vector2 wheel, arrows, acc, brk, gear;
    };
    const Row rows[] = {
        {std::nullopt,
         "BeginnerLevels",
         true,
         false,
         true,
         false,
         {-278.5f, -121.5f},
         {3, 4},
         {333, -158},
         {191, -184},
         {347, 45}},
        {1,
         "BeginnerLevels",
         true,
         false,
         true,
         false,
         {284, -121.5f},
         {3, 4},
         {-328, -159},
         {-191, -183},
         {-347, 45}},
        {2,
         "BeginnerLevels",
         false,
         true,
         false,
         false,
         {1, 2},
         {-29, -34},
         {333, -158},
         {191, -184},
         {347, 45}},
        {3, "Stunt", false, true, false, false, {1, 2}, {507, -34}, {-328, -159}, {-191, -183}, {-347, 80}},
        {4, "BeginnerLevels", false, false, false, true, {1, 2}, {3, 4}, {5, 6}, {-304, -184}, {9, 10}},
        // A type the chooser never writes: nothing shown, hidden or moved; steering by the arrows only.
        {7, "BeginnerLevels", true, true, false, false, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored ? "ControlType " + std::to_string(*r.stored) : std::string("no ControlType"));
        if (r.stored) Prefs::SetInt(game::keys::ControlType, *r.stored);
        LoadLevel(r.scene);
        Frames(1);
        const std::string panel = "Canvas/MobileControls/";
        EXPECT_EQ(Obj("Canvas").child(3).child(0).activeSelf(), r.wheelShown);
        EXPECT_EQ(Obj("Canvas").child(3).child(1).activeSelf(), r.arrowsShown);
        EXPECT_EQ(In().WheelSteering(), r.wheelSteering);
        EXPECT_EQ(In().TiltSteering(), r.tiltSteering);
        ExpectAt(At(Obj("Canvas").child(3).child(0)), r.wheel.x, r.wheel.y, "wheel");
        ExpectAt(At(Obj("Canvas").child(3).child(1)), r.arrows.x, r.arrows.y, "arrows");
        ExpectAt(At(panel + "Accelerator"), r.acc.x, r.acc.y, "accelerator");
        ExpectAt(At(panel + "BrakePedal"), r.brk.x, r.brk.y, "brake");
        ExpectAt(At(panel + "Gear"), r.gear.x, r.gear.y, "gear");
        if (!r.wheelSteering && !r.tiltSteering) {
            // The arrows' value reaches the car untouched by wheel or tilt.
            In().Throttle();
            In().Steer(true);
            Frames(2);
            EXPECT_FLOAT_EQ(Car().steer(), 1.0f);
        }
    }
}

TEST_F(DriverControlsTest, LevelStartShowsTheLivesAndTheUpgradeNoticeOnce) {
    Prefs::SetInt(game::keys::LevelID, 3);
    LoadLevel();
    EXPECT_EQ(TextOf("Canvas/LifeTxt"), "x2"); // never played: two lives
    EXPECT_FALSE(Obj("Canvas").child(2).activeSelf());

    Prefs::SetInt(game::keys::GameOverCount(3), 1);
    Prefs::SetInt(game::keys::needUpgrade, 1);
    LoadLevel();
    EXPECT_EQ(TextOf("Canvas/LifeTxt"), "x1");
    EXPECT_TRUE(Obj("Canvas").child(2).activeSelf());
    EXPECT_EQ(Prefs::GetInt(game::keys::needUpgrade, -1), 0);
}

TEST_F(DriverControlsTest, ChooserCyclesThroughTheFiveControlTypes) {
    Load("Garage", R"({"objects": [{"id": 1, "name": "Canvas", "transform": {"type": "RectTransform"},
        "components": [{"type": "Canvas"}], "children": [
        {"id": 2, "name": "Chooser", "transform": {"type": "RectTransform"},
         "components": [{"type": "Image", "id": 3}, {"type": "ControllSelection", "id": 4, "controlImg": {"ref": 3}}]}]}]})");
    Frames(1);
    auto& chooser = *Obj("Canvas/Chooser").GetComponent<ControllSelection>();
    auto& image = *Obj("Canvas/Chooser").GetComponent<Image>();
    for (int i = 0; i < ControllSelection::kControlTypes; ++i)
        chooser.controls.push_back(Sprite::Create(std::make_shared<Texture2D>(2, 2)));

    struct Row {
        std::optional<int> stored;
        int next;
    };
    const Row rows[] = {{std::nullopt, 1}, {0, 1}, {1, 2}, {3, 4}, {4, 0}, {7, 0}};
    // Pressed as the button would: through the bound operation.
    PersistentCall press{Ref<GameObject>(&Obj("Canvas/Chooser")), "ControllSelection.SelectControl", {}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored ? std::to_string(*r.stored) : std::string("none"));
        if (r.stored) Prefs::SetInt(game::keys::ControlType, *r.stored);
        UiEvent::Call(press, "ChooserButton");
        EXPECT_EQ(Prefs::GetInt(game::keys::ControlType, -1), r.next);
        EXPECT_EQ(image.sprite, chooser.controls[static_cast<size_t>(r.next)]);
    }
    Prefs::SetInt(game::keys::ControlType, 2);
    chooser.GetControl();
    EXPECT_EQ(image.sprite, chooser.controls[2]);
}

TEST_F(DriverControlsTest, BoostNeedsABoosterAndOneBoosterGivesThreeSeconds) {
    Prefs::SetInt(game::keys::BoosterNo, 0);
    LoadLevel();
    In().Throttle();
    In().boost(true);
    Frames(10);
    EXPECT_FALSE(In().IsBoosting());
    EXPECT_FALSE(Car().boosting());
    EXPECT_EQ(Prefs::GetInt(game::keys::BoosterNo, -1), 0);

    Prefs::SetInt(game::keys::BoosterNo, 1);
    In().boost(true);
    Frames(1);
    EXPECT_TRUE(Car().boosting());
    Frames(kFramesPerSecond - 1);
    // Letting go stops the push but keeps the seconds left; pressing again resumes them.
    In().boost(false);
    Frames(1);
    EXPECT_FALSE(Car().boosting());
    EXPECT_NEAR(In().BoostSecondsLeft(), 2.0f, 0.02f);
    Frames(30);
    In().boost(true);
    In().boost(true); // a second press while boosting changes nothing
    Frames(2 * kFramesPerSecond - 5);
    EXPECT_TRUE(Car().boosting());
    EXPECT_EQ(Prefs::GetInt(game::keys::BoosterNo, -1), 1);
    Frames(10);
    EXPECT_FALSE(Car().boosting());
    EXPECT_FALSE(In().IsBoosting());
    EXPECT_EQ(Prefs::GetInt(game::keys::BoosterNo, -1), 0);
    EXPECT_EQ(TextOf("Canvas/BoostCount"), "X 0");
    In().boost(true); // none left
    Frames(5);
    EXPECT_FALSE(Car().boosting());
}

TEST_F(DriverControlsTest, KeyboardModeKeepsTheInputOnReleaseMobileResetsIt) {
    Prefs::SetInt(game::keys::ControlType, 2); // arrows: the steer value is not the wheel's
    for (InputType type : {InputType::Keyboard, InputType::Mobile}) {
        const bool keeps = type == InputType::Keyboard;
        SCOPED_TRACE(keeps ? "Keyboard" : "Mobile");
        LoadLevel();
        In().controllType = type;

        // The on-screen operations.
        In().Throttle();
        In().ThrottleRelease();
        EXPECT_FLOAT_EQ(In().GetMotorInput(), keeps ? 1.0f : 0.0f);
        In().Steer(false);
        In().SteerRelease();
        EXPECT_FLOAT_EQ(In().GetSteerInput(), keeps ? -1.0f : 0.0f);

        // The desktop keys press the same operations.
        Key(KeyCode::S, true); // reverse throttle: reverse selected while held
        EXPECT_FLOAT_EQ(In().GetMotorInput(), -1.0f);
        EXPECT_TRUE(In().IsReversing());
        Key(KeyCode::S, false);
        EXPECT_FALSE(In().IsReversing());
        EXPECT_FLOAT_EQ(In().GetMotorInput(), keeps ? -1.0f : 0.0f);
        Key(KeyCode::UpArrow, true);
        Key(KeyCode::D, true);
        EXPECT_FLOAT_EQ(In().GetMotorInput(), 1.0f);
        EXPECT_FLOAT_EQ(In().GetSteerInput(), 1.0f);
        Key(KeyCode::UpArrow, false);
        Key(KeyCode::D, false);
        Frames(1);
        EXPECT_FLOAT_EQ(In().GetMotorInput(), keeps ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(Car().throttle(), keeps ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(Car().steer(), keeps ? 1.0f : 0.0f);
        Key(KeyCode::Space, true);
        EXPECT_TRUE(Car().handBrake || In().GetHandBrake());
        Key(KeyCode::Space, false);
        Frames(1);
        EXPECT_FALSE(Car().handBrake);
    }
}

TEST_F(DriverControlsTest, EngineSoundRunsWithoutRestartsAndNotWhilePaused) {
    LoadLevel();
    AudioSource& running = Sound(2);
    Frames(3);
    ASSERT_TRUE(running.isPlaying());
    const float t1 = running.time();
    Frames(20);
    // Asked for every frame before the first throttle, but a playing sound is not restarted (the
    // loop is longer than these 20 frames).
    ASSERT_GT(running.clip->length(), t1 + 0.4f);
    EXPECT_NEAR(running.time(), t1 + 20.0f / kFramesPerSecond, 0.02f);

    In().Throttle();
    running.Stop();
    Time::SetTimeScale(0);
    In().ThrottleRelease();
    EXPECT_FALSE(running.isPlaying());
    Time::SetTimeScale(1);
    In().ThrottleRelease();
    EXPECT_TRUE(running.isPlaying());

    running.Stop();
    Prefs::SetInt(game::keys::Sound, 0);
    In().ThrottleRelease();
    EXPECT_FALSE(running.isPlaying());
}

// Control type 0 puts the wheel's centre at the panel centre (640, 360) + (-278.5, -121.5).
TEST_F(DriverControlsTest, WheelIgnoresTheCentreZoneAndReturnsFrom90DegreesIn045Seconds) {
    LoadLevel();
    auto& wheel = *Obj("Canvas/MobileControls/SWheel").GetComponent<SteeringWheel>();
    const Vector2 c = wheel.center();
    EXPECT_FLOAT_EQ(c.x, 361.5f);
    EXPECT_FLOAT_EQ(c.y, 238.5f);
    // The mouse is the finger; Input takes top-left pixels.
    auto mouse = [&](bool down, float dx, float dy) {
        Input::InjectMouseButton(0, down, c.x + dx, 720 - (c.y + dy));
        Frames(1);
    };
    auto move = [&](float dx, float dy) {
        Input::InjectMouseMove(c.x + dx, 720 - (c.y + dy));
        Frames(1);
    };
    mouse(true, 0, 80); // straight up: pointer angle 0
    EXPECT_TRUE(wheel.held());
    move(10, 10); // 14 px from the centre: no turn, but its angle (45) is remembered
    EXPECT_FLOAT_EQ(wheel.GetAngle(), 0);
    move(80, 0); // right of the centre at 90: measured from 45
    EXPECT_NEAR(wheel.GetAngle(), 45, 1e-3);
    move(60, -60); // 135
    EXPECT_NEAR(wheel.GetAngle(), 90, 1e-3);
    mouse(false, 60, -60);
    EXPECT_FALSE(wheel.held());
    EXPECT_NEAR(wheel.GetAngle(), 90, 3.5); // the release frame's update ran before the release

    // 200 degrees per second: 90 degrees take 27 frames.
    const float start = wheel.GetAngle();
    const int frames = static_cast<int>(std::ceil(start / (200.0f / kFramesPerSecond) - 1e-3f));
    Frames(frames - 1);
    EXPECT_GT(wheel.GetAngle(), 0.0f);
    Frames(1);
    EXPECT_NEAR(wheel.GetAngle(), 0.0f, 1e-3);
    EXPECT_NEAR(Obj("Canvas/MobileControls/SWheel/Wheel").transform().localEulerAngles().z, 0.0f, 1e-2);
}

TEST_F(DriverControlsTest, FirstThrottleStartsTheEngineAndTheClock07SecondsLater) {
    LoadLevel();
    Frames(5);
    EXPECT_FALSE(TimeDown::Instance->flag);
    EXPECT_FLOAT_EQ(Car().throttle(), 0.0f); // no input before the first press

    In().Throttle();
    EXPECT_TRUE(Sound(1).isPlaying()); // engine start
    EXPECT_FALSE(In().firstTime);
    Frames(1);
    EXPECT_FLOAT_EQ(Car().throttle(), 1.0f);
    Frames(38); // 0.65 s
    EXPECT_FALSE(TimeDown::Instance->flag);
    Frames(5); // 0.73 s
    EXPECT_TRUE(TimeDown::Instance->flag);

    In().Throttle(); // later presses play the acceleration sound
    EXPECT_TRUE(Sound(0).isPlaying());
}
