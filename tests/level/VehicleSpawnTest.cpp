// The car's spawn at the loader or at the last checkpoint, the checkpoints' counters and the clock
// they store, the "EndLess" save-point rewards, and the reset volume.
#include "level/TrackFixture.h"

#include "level/ResetCar.h"
#include "level/SavePoint.h"
#include "level/TimeDown.h"
#include "level/VehicleLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

using namespace eng;
using testing_track::ExpectNear;

namespace {

// Loads a small track scene, moves the car or another body into trigger volumes and reads the
// outcome from Prefs, the popup, the log and the gates' active state. LoadLevel fills in the scene
// text, loads it and runs a frame, so Prefs that the spawn depends on must be written before it.
// Pass sets the clock before it moves the car, since the save point stores what the clock shows on
// entry. Prefs outlast a reload while the scene is rebuilt, so a second LoadLevel plays a restart.
class VehicleSpawnTest : public testing_track::TrackTest {
  protected:
    /// Loads the spawn fixture as `scene`; `patch` adds objects before "Canvas", `coins` (a JSON
    /// array) overrides the loader's reward list.
    void LoadLevel(const std::string& scene, const std::string& patch = "", const std::string& coins = "") {
        // The mark must go even without a list, since a bare @COINS@ is not JSON. It follows
        // another member of the loader, so the inserted text brings its own comma.
        std::string text = testing_track::ReadTrackFixture("SpawnLevel.json");
        testing_track::ReplaceAll(text, "@COINS@", coins.empty() ? "" : ", \"coins\": " + coins);
        if (!patch.empty())
            testing_track::ReplaceAll(text, R"({"name": "Canvas")", patch + R"(, {"name": "Canvas")");
        Load(scene, text);
        Frames(1);
    }
    GameObject& Gate(int i) { return Obj("Checkpoints").child(static_cast<size_t>(i)); }
    /// Drives the car into gate `i` while the clock shows `minutes`:`seconds`.
    void Pass(int i, int minutes, int seconds) {
        game::TimeDown::Instance->Show(static_cast<float>(minutes), static_cast<float>(seconds));
        Car().transform().SetPosition(Gate(i).transform().position());
        Frames(2);
    }
    Text& Popup() { return *Obj("Canvas/SavePointCoinTXT").GetComponent<Text>(); }
};

const Vector3 kLoaderPos{200, 1, -50};

} // namespace

// The counter selects a gate, and that gate is switched off, so the car standing in it does not
// count it again. The fixture has four gates, so a counter of 7 is held to index 3. In the EndLess
// row the counters are 3 and 2, and only its own 2 leads to the expected gate.
TEST_F(VehicleSpawnTest, CarStartsAtTheLoaderOrAtTheStoredCheckpoint) {
    struct Case {
        const char* what;
        const char* scene;
        int checkPointNo, endLessNo;
        int gate;     ///< where the car starts; -1: at the loader
        // Kept apart from `gate` because the two can differ: in the Parked row the car stays at
        // the loader, yet gate 2 is still off.
        int inactive; ///< the gate switched off; -1: none
        const char* patch = "";
    } cases[] = {
        {"a timed pack ignores the counter", "BeginnerLevels", 3, 0, -1, -1},
        {"a fresh Stunt run starts at the first gate", "Stunt", 0, 2, 0, 0},
        {"a Stunt reload resumes at the stored gate", "Stunt", 3, 0, 3, 3},
        {"a counter past the list resumes at the last gate", "Stunt", 7, 0, 3, 3},
        {"EndLess reads its own counter", "EndLess", 3, 2, 2, 2},
        {"a car already in the scene keeps the new one at the loader", "Stunt", 2, 0, -1, 2,
         R"({"name": "Parked", "tag": "Player"})"},
    };
    for (const Case& c : cases) {
        Prefs::SetInt("CheckPointNo", c.checkPointNo);
        Prefs::SetInt("EndLess_CheckPointNo", c.endLessNo);
        LoadLevel(c.scene, c.patch);
        // Looked up by name, because in the last row the Parked object carries the Player tag too.
        auto car = GameObject::Find("FixtureCar");
        ASSERT_TRUE(car) << c.what;
        const Transform& place = c.gate < 0 ? Obj("VehicleLoader").transform() : Gate(c.gate).transform();
        ExpectNear(car->transform().position(), place.position(), 1e-3f, c.what);
        EXPECT_LT(Quaternion::Angle(car->transform().rotation(), place.rotation()), 0.1f) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Gate(i).activeSelf(), i != c.inactive) << c.what << ": gate " << i;
    }
}

// CarID is a zero-based index into the loader's templates: 1 gives the second, FixtureCarB, and 2
// is already past the end. Then Awake fails during the load, the log names the number and the
// scene has no car.
TEST_F(VehicleSpawnTest, CarIsTheTemplateOfTheStoredCarId) {
    Prefs::SetInt("CarID", 1);
    LoadLevel("BeginnerLevels");
    EXPECT_EQ(Car().name(), "FixtureCarB");
    EXPECT_EQ(game::VehicleLoader::Instant.get(),
              Obj("VehicleLoader").GetComponent<game::VehicleLoader>().get());

    Prefs::SetInt("CarID", 2);
    LogCapture log;
    LoadLevel("BeginnerLevels");
    EXPECT_FALSE(GameObject::FindWithTag("Player"));
    EXPECT_TRUE(log.Contains("Exception in VehicleLoader.Awake"))
        << "a car number beyond the list is reported";
    EXPECT_TRUE(log.Contains("CarID 2"));
}

TEST_F(VehicleSpawnTest, PendingResetPositionIsUsedAtTheLoaderOnce) {
    std::string text = testing_track::ReadTrackFixture("SpawnLevel.json");
    // The mark lies among the loader's own fields, so it can carry the flag and position too.
    // LoadLevel would write a coins member here instead.
    testing_track::ReplaceAll(text, "@COINS@", R"(, "flag": true, "pos": [5, 6, 7])");
    Load("BeginnerLevels", text);
    Frames(1);
    ExpectNear(Car().transform().position(), {5, 6, 7}, 1e-3f);
    EXPECT_FALSE(game::VehicleLoader::Instant->flag);
}

// The counter adds one per pass and does not record which gate it was; the two agree here only
// because gates 1, 2 and 3 are taken in order. Each pass overwrites the stored clock.
TEST_F(VehicleSpawnTest, StuntCheckpointsStoreTheClockAndResumeAfterAReload) {
    Prefs::SetInt("CheckPointNo", 0);
    LoadLevel("Stunt");
    LogCapture log;
    Pass(1, 1, 20);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 1);
    EXPECT_EQ(Prefs::GetInt("GameOverMinute"), 1);
    EXPECT_EQ(Prefs::GetInt("GameOverSecond"), 20);
    EXPECT_FALSE(Gate(1).activeSelf());
    Pass(2, 0, 58);
    Pass(3, 0, 34);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 3);
    EXPECT_EQ(Prefs::GetInt("GameOverMinute"), 0);
    EXPECT_EQ(Prefs::GetInt("GameOverSecond"), 34);
    EXPECT_TRUE(log.Contains("Time3333--------0 34"));
    Pass(1, 0, 30); // a passed gate stays out until the scene is loaded again
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 3);

    // Time up with a life left: the reload resumes at the third gate; the earlier gates count again.
    LoadLevel("Stunt");
    // With 3 stored, gate 3 is the start and is off, while gate 1 is active again. Passing it
    // moves the counter from 3 to 4, not back to 1.
    ExpectNear(Car().transform().position(), Gate(3).transform().position(), 1e-3f);
    EXPECT_FALSE(Gate(3).activeSelf());
    EXPECT_TRUE(Gate(1).activeSelf());
    Pass(1, 0, 20);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 4);
}

TEST_F(VehicleSpawnTest, TimedLevelCountsSavePointsButAlwaysStartsAtTheLoader) {
    LoadLevel("BeginnerLevels");
    Pass(2, 0, 45);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 1);
    EXPECT_EQ(Prefs::GetInt("GameOverSecond"), 45);
    LoadLevel("BeginnerLevels");
    ExpectNear(Car().transform().position(), kLoaderPos, 1e-3f);
}

// The reward is looked up with the counter's value before the pass raises it: 0 pays 0, 1 pays 500
// and 2 pays 1000, so 100 coins grow to 1600. After the reload the counter still stands at 3, so
// gate 1 pays entry 3, which is 1500, and the total becomes 3100.
TEST_F(VehicleSpawnTest, EndLessSavePointsPayTheirRewardAndCarryOnAfterAReload) {
    Prefs::SetInt("TotalCoins", 100);
    LoadLevel("EndLess");
    Animator& anim = *Obj("Canvas/SavePointCoinTXT").GetComponent<Animator>();
    EXPECT_FALSE(anim.enabled());
    const char* shown[] = {"+0", "+500", "+1000"};
    for (int i = 1; i <= 3; ++i) {
        Pass(i, 2, 10 + i);
        EXPECT_EQ(Popup().text, shown[i - 1]);
    }
    EXPECT_TRUE(anim.enabled());
    EXPECT_EQ(anim.currentState(), "PoinsAnimation");
    EXPECT_EQ(Prefs::GetInt("TotalCoins"), 100 + 1500);
    EXPECT_EQ(Prefs::GetInt("EndLess_CheckPointNo"), 3);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 0) << "EndLess keeps its own counter";
    EXPECT_EQ(Prefs::GetInt("GameOverSecond"), 13);

    LoadLevel("EndLess");
    ExpectNear(Car().transform().position(), Gate(3).transform().position(), 1e-3f);
    Pass(1, 2, 40); // a save point behind the restart pays on from the stored number
    EXPECT_EQ(Popup().text, "+1500");
    EXPECT_EQ(Prefs::GetInt("TotalCoins"), 100 + 3000);
}

// With two rewards, the third pass looks for entry 2 and finds none. The counter still rises to 3,
// the coins stay at 0 + 500 and the popup keeps the text of the pass before.
TEST_F(VehicleSpawnTest, EndLessSavePointBeyondTheRewardListCountsWithoutPaying) {
    LoadLevel("EndLess", "", "[0, 500]");
    LogCapture log;
    for (int i = 1; i <= 3; ++i)
        Pass(i, 1, i);
    EXPECT_EQ(Prefs::GetInt("TotalCoins"), 500);
    EXPECT_EQ(Prefs::GetInt("EndLess_CheckPointNo"), 3);
    EXPECT_EQ(Popup().text, "+500");
    EXPECT_TRUE(log.Contains("save point 2 has no reward"));
    EXPECT_FALSE(log.Contains("Exception"));
}

TEST_F(VehicleSpawnTest, SavePointIgnoresOtherObjectsAndStoresTheClockAsShown) {
    LoadLevel("Stunt", R"({"name": "Crate", "transform": {"position": [30, 0, 0]}, "components": [
        {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})");
    Obj("Crate").transform().SetPosition(Gate(1).transform().position());
    Frames(2);
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 0);
    EXPECT_TRUE(Gate(1).activeSelf());

    // The stored numbers are the clock's own, as its text shows them: seconds rounded down, and the
    // minute the countdown may reach in the frame of time up.
    struct Clock {
        float minutes, seconds;
        const char* text;
        int m, s;
    } clocks[] = {{1, 30.9f, "01:30", 1, 30}, {0, 0.4f, "00:00", 0, 0}, {-1, 59, "-01:59", -1, 59}};
    for (const Clock& c : clocks) {
        game::TimeDown& countdown = *game::TimeDown::Instance;
        countdown.Show(c.minutes, c.seconds);
        EXPECT_EQ(Obj("Canvas/TimeDownTXT").GetComponent<Text>()->text, c.text);
        Car().transform().SetPosition(Gate(2).transform().position());
        Frames(2);
        // The default of -9 is none of the expected values, so a key that was never written can't
        // pass for a stored 0 or -1.
        EXPECT_EQ(Prefs::GetInt("GameOverMinute", -9), c.m) << c.text;
        EXPECT_EQ(Prefs::GetInt("GameOverSecond", -9), c.s) << c.text;
        // Set back before the reload so that each round starts at gate 0; it also leaves the 0
        // that the check after the loop expects.
        Prefs::SetInt("CheckPointNo", 0);
        LoadLevel("Stunt"); // the gate counts again
    }

    // Without a countdown a pass stores nothing and the gate stays.
    Destroy(Obj("TimeDown"));
    Frames(1);
    // The 7 differs from the -1 stored in the last round, so finding it again shows that the pass
    // wrote nothing.
    Prefs::SetInt("GameOverMinute", 7);
    LogCapture log;
    Car().transform().SetPosition(Gate(2).transform().position());
    Frames(2);
    EXPECT_TRUE(log.Contains("Exception in SavePoint.OnTriggerEnter"));
    EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 0);
    EXPECT_EQ(Prefs::GetInt("GameOverMinute"), 7);
    EXPECT_TRUE(Gate(2).activeSelf());
}

// The box enters the zone, but the car, far away from it, is reset. Its height goes from 3 to 4
// and its roll from 120 to 0, while pitch 10 and heading 30 are kept.
TEST_F(VehicleSpawnTest, ResetVolumeLiftsAndStraightensTheCarWhateverEntersIt) {
    LoadLevel("BeginnerLevels",
              R"({"name": "ResetZone", "transform": {"position": [-100, 0, 0]}, "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 6]}, {"type": "ResetCar"}]},
      {"name": "box", "transform": {"position": [-100, 0, 30]}, "components": [
        {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})");
    Transform& car = Car().transform();
    const Vector3 stuck{20, 3, 10};
    car.SetPosition(stuck);
    car.SetEulerAngles({10, 30, 120}); // on its side, nose up a little, heading 30
    Frames(1);

    Obj("box").transform().SetPosition({-100, 0, 0});
    Frames(2);
    ExpectNear(car.position(), stuck + Vector3{0, 1, 0}, 0.05f);
    const Vector3 e = car.eulerAngles();
    EXPECT_NEAR(e.x, 10, 0.5f);
    EXPECT_NEAR(e.y, 30, 0.5f);
    // The roll may come out just below 360 instead of just above 0; DeltaAngle maps both to a
    // value near 0.
    EXPECT_NEAR(mathf::DeltaAngle(0, e.z), 0, 0.5f);
    auto& loader = *game::VehicleLoader::Instant;
    EXPECT_TRUE(loader.flag);
    // The loader keeps the place before the lift, y 3 and not 4, in the same two fields that a
    // pending reset uses at spawn.
    ExpectNear(loader.pos, stuck, 0.05f);
    EXPECT_EQ(Obj("ResetZone").GetComponent<game::ResetCar>()->trans.get(), &car);
}
