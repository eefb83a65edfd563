// Chase cameras: the main follower's field of view, heading and height with the car's speed, the
// fixed resolutions, the simple follower, and the two camera switchers.
#include "level/TrackFixture.h"

#include "level/CameraManager.h"
#include "level/CameraSwitch.h"
#include "level/SmoothFollow.h"
#include "level/SmoothFollow2.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

using namespace eng;
using testing_track::ExpectNear;

namespace {

// Checks the camera components on small scenes put together from JSON strings, which LoadTrack
// wraps into a level and loads. The follower tests set the car's velocity or pose, let time run
// and compare the camera's transform, field of view or aspect; the switcher tests call the
// components directly and read which cameras are on. Screen size is shared state that outlives a
// scene and that a follower can change, so SetUp fixes it at 1000 by 600 and TearDown puts the
// defaults back.
class ChaseCameraTest : public testing_track::TrackTest {
  protected:
    void SetUp() override {
        TrackTest::SetUp();
        Screen::SetResolution(1000, 600, false);
    }
    void TearDown() override {
        Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
        TrackTest::TearDown();
    }
    /// The fixture car at the origin (heading 0) when `withCar`, and `objects`.
    void LoadTrack(const std::string& objects, bool withCar = true) {
        // The car's entry brings its own trailing comma, so `objects` must hold at least one entry
        // when the car is wanted, or the array is not valid JSON.
        std::string car =
            withCar ? R"({"prefab": ")" + std::string(STUNTCAR_TEST_FIXTURES) + R"(/track/Car.json"},)" : "";
        Load("BeginnerLevels", R"({"objects": [)" + car + objects + "]}");
    }
    Camera& MainCamera() { return *Obj("Main Camera").GetComponent<Camera>(); }
};

// The camera starts turned 50 degrees away from the car's heading of 0, so a heading that was kept
// can be told from one that was turned behind the car.
const char* kChaseCamera = R"(
    {"name": "Main Camera", "transform": {"position": [0, 5, -10], "rotation": [0, 50, 0]}, "components": [
      {"type": "Camera"}, {"type": "SmoothFollow"}]})";

} // namespace

TEST_F(ChaseCameraTest, FieldOfViewWidensWithSpeedUpToItsLimit) {
    // A fifth of the speed in mph is added to 60 degrees. 20 m/s is 44.74 mph and gives 60 + 8.95
    // = 68.95; 40 m/s is 89.48 mph and would give 77.9, but is held at 74.
    struct Case {
        float metresPerSecond;
        float fov;
        float mph;
    } cases[] = {{0, 60, 0}, {20, 60 + 20 * 2.2369363f / 5, 44.74f}, {40, 74, 89.48f}};
    for (const Case& c : cases) {
        // Loading again for each speed gives a new car and camera, so no case starts from the
        // field of view the last one reached. The check of Instance makes sure it refers to the
        // new camera.
        LoadTrack(kChaseCamera);
        Frames(1);
        ASSERT_EQ(game::SmoothFollow::Instance.get(),
                  Obj("Main Camera").GetComponent<game::SmoothFollow>().get());
        Body(Car()).SetVelocity({0, 0, c.metresPerSecond});
        Seconds(1);
        EXPECT_NEAR(MainCamera().fieldOfView, c.fov, 0.05f) << c.metresPerSecond << " m/s";
        EXPECT_NEAR(game::SmoothFollow::Instance->speed, c.mph, 0.05f);
    }
    EXPECT_NEAR(game::SmoothFollow::Instance->WantedFov(89.48f), 77.9f, 0.05f)
        << "aimed at, before the clamp";
}

TEST_F(ChaseCameraTest, StandingCarKeepsTheCameraHeadingAndADrivingOneTurnsItBehind) {
    LoadTrack(kChaseCamera);
    Frames(1);
    Transform& cam = Obj("Main Camera").transform();
    Seconds(2);
    EXPECT_EQ(game::SmoothFollow::Instance->rotationDamping, 0.0f);
    EXPECT_NEAR(cam.eulerAngles().y, 50, 0.1f) << "no turning at rest";

    // 20 m/s is well over the 40/3 = 13.33 m/s at which turning reaches its full rate, so the
    // damping is exactly 3 and needs no tolerance.
    Body(Car()).SetVelocity({0, 0, 20});
    Seconds(3);
    EXPECT_EQ(game::SmoothFollow::Instance->rotationDamping, 3.0f) << "full rate from 40/3 m/s";
    // DeltaAngle takes the short way round: a heading of 359.8 is 0.2 degrees off, where a plain
    // difference would be 359.8.
    EXPECT_NEAR(mathf::DeltaAngle(0, cam.eulerAngles().y), 0, 0.5f) << "behind the car's heading";
    const Vector3 car = Car().transform().position();
    const Vector3 d = cam.position() - car;
    // Distance is measured on the ground plane only, because height is eased separately; with the
    // 5 m of height the straight line would be about 11.18 m.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 10, 0.01f) << "distance behind the look point";
    EXPECT_NEAR(d.y, 5, 0.05f) << "height eased to its value";
    // A camera in front of the car would pass the distance check too. The car drives along +z, so
    // behind it means a negative z.
    EXPECT_LT(d.z, 0);
}

TEST_F(ChaseCameraTest, StoredResolutionSetsTheScreenAndTheAspect) {
    // Only the three listed resolutions change anything; 800 leaves screen and aspect alone just
    // as an unwritten setting does. The aspect is 16:9 itself and not worked out from the size:
    // 900 / 506 would be 1.7787.
    struct Case {
        int resolution; ///< 0: never written
        int w, h;
        bool full;
        float aspect;
    } cases[] = {{0, 1000, 600, false, 0},
                 {506, 900, 506, true, 1.7777778f},
                 {720, 1280, 720, true, 1.7777778f},
                 {1080, 1920, 1080, true, 1.7777778f},
                 {800, 1000, 600, false, 0}};
    for (const Case& c : cases) {
        // Undoes the size set by the case before, which would otherwise show up in a case that is
        // meant to change nothing.
        Screen::SetResolution(1000, 600, false);
        // The unwritten case has to come first, because a stored value stays in Prefs for the
        // cases after it.
        if (c.resolution) Prefs::SetInt("Resolution", c.resolution);
        LoadTrack(kChaseCamera);
        Frames(1);
        EXPECT_EQ(Screen::width(), c.w) << c.resolution;
        EXPECT_EQ(Screen::height(), c.h) << c.resolution;
        EXPECT_EQ(Screen::fullScreen(), c.full) << c.resolution;
        EXPECT_FLOAT_EQ(MainCamera().aspect, c.aspect) << c.resolution;
    }
}

TEST_F(ChaseCameraTest, FollowersStayIdleWithoutACar) {
    // Created before the load, so that errors from the components' first frames are caught as
    // well.
    LogCapture log;
    LoadTrack(std::string(kChaseCamera) + R"(, {"name": "Second", "transform": {"position": [1, 2, 3]},
        "components": [{"type": "SmoothFollow2"}]})",
              false);
    Seconds(1);
    ExpectNear(Obj("Main Camera").transform().position(), {0, 5, -10}, 1e-4f);
    ExpectNear(Obj("Second").transform().position(), {1, 2, 3}, 1e-4f);
    EXPECT_FALSE(log.Contains("Exception"));
}

TEST_F(ChaseCameraTest, SimpleFollowerSettlesBehindAndAboveTheCarLookingAtIt) {
    LoadTrack(R"({"name": "Follower", "transform": {"position": [20, 10, 20]}, "components": [
        {"type": "SmoothFollow2"}]})");
    // Turned to 90 degrees the car faces +x, so three metres behind and three above it is (-3, 3,
    // 0).
    Car().transform().SetEulerAngles({0, 90, 0});
    Seconds(4);
    Transform& cam = Obj("Follower").transform();
    ExpectNear(cam.position(), {-3, 3, 0}, 0.01f);
    ExpectNear(cam.forward(), (Car().transform().position() - cam.position()).normalized(), 0.01f);
}

TEST_F(ChaseCameraTest, CameraManagerCyclesThroughTheNamedCameras) {
    LoadTrack(R"({"name": "CamA", "components": [{"type": "Camera"}]},
      {"name": "CamB", "components": [{"type": "Camera"}]},
      {"name": "CamC", "components": [{"type": "Camera"}]},
      {"name": "Switcher", "components": [{"type": "CameraManager",
        "camerasName": ["CamA", "Missing", "CamB", "CamC"]}]})",
              false);
    auto& manager = *Obj("Switcher").GetComponent<game::CameraManager>();
    Frames(1);
    ASSERT_EQ(manager.Cams.size(), 4u);
    EXPECT_FALSE(manager.Cams[1]) << "a name with no object leaves a hole";
    // Joins the names of all enabled cameras, so one comparison shows both that the right one is
    // on and that the others are off.
    auto enabled = [&] {
        std::string s;
        for (const char* n : {"CamA", "CamB", "CamC"})
            if (Obj(n).GetComponent<Camera>()->enabled()) s += n;
        return s;
    };
    EXPECT_THROW(manager.NextCam(), MissingReference) << "switching to the hole fails";
    EXPECT_EQ(enabled(), "CamACamBCamC") << "and changes nothing";
    // The failed call had already moved on to index 1, so this one reaches index 2, CamB, and does
    // not hit the hole again.
    manager.NextCam();
    EXPECT_EQ(enabled(), "CamB");
    manager.NextCam();
    EXPECT_EQ(enabled(), "CamC");
    manager.NextCam();
    EXPECT_EQ(manager.CameraID, 0) << "wraps after the last";
    EXPECT_EQ(enabled(), "CamA");
    EXPECT_THROW(manager.ActivateCam(4), IndexOutOfRange);
    EXPECT_EQ(enabled(), "CamA");
    // The hole keeps its place in the numbering, so CamC is index 3 although it is the third
    // camera that exists.
    manager.ActivateCam(3);
    EXPECT_EQ(enabled(), "CamC");
}

TEST_F(ChaseCameraTest, CameraSwitchPutsTheMainCameraFirstAndCycles) {
    LoadTrack(R"({"id": 1, "name": "Old"}, {"name": "Main Camera"}, {"id": 2, "name": "Top"},
      {"id": 3, "name": "Bumper"},
      {"name": "Switcher", "components": [{"type": "CameraSwitch",
        "cameras": [{"ref": 1}, {"ref": 2}, {"ref": 3}]}]})",
              false);
    Frames(1);
    auto& sw = *Obj("Switcher").GetComponent<game::CameraSwitch>();
    // The main camera takes the place of "Old" in slot 0 and is not put in front of it: the list
    // keeps three entries, which is why index 3 is out of range below.
    EXPECT_EQ(sw.cameras[0].get(), &Obj("Main Camera"));
    // Copied after the replacement, so active() looks at the main camera and not at "Old".
    std::vector<Ref<GameObject>> all = sw.cameras;
    auto active = [&] {
        std::string s;
        for (auto& o : all)
            if (o->activeSelf()) s += o->name() + ";";
        return s;
    };
    sw.NextCamera();
    EXPECT_EQ(active(), "Top;");
    sw.NextCamera();
    EXPECT_EQ(active(), "Bumper;");
    sw.NextCamera();
    EXPECT_EQ(active(), "Main Camera;");
    EXPECT_EQ(sw.currentCamera, 0);
    EXPECT_THROW(sw.SelectCamera(3), IndexOutOfRange);
    EXPECT_EQ(active(), "Main Camera;");
}
