#pragma once
// A level scene of our own (tests/fixtures/level_menus/LevelMenus.json): the clock, the two result
// dialogs and the upgrade notice under "Canvas" at their positions, the countdown, the pause menu,
// the result buttons and a car tagged "Player" with its level result, on a real store file.
#include "core/StoreFixture.h"

#include "flow/LevelLoader.h"
#include "garage/UpgradeSystem.h"
#include "level/LevelResultScript.h"
#include "level/TimeDown.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace testing_level {

inline std::string ReadFixture(const std::string& name) {
    return testing_core::ReadFile(std::string(STUNTCAR_TEST_FIXTURES "/level_menus/") + name);
}

class LevelMenusTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        game::UpgradeSystem::lastPriceListLengths = {10, 10, 10};
        StoreTest::SetUp();
        log = std::make_unique<eng::LogCapture>();
        Register("LevelMenusGarage", R"({"objects": [{"name": "GarageRoot"}]})");
        // Every pack scene is this fixture under the pack's name.
        for (const char* scene :
             {"BeginnerLevels", "IntermediateLevels", "ExpertLevels", "AdvanceLevels", "Stunt", "EndLess"})
            Register(scene, ReadFixture("LevelMenus.json"));
    }
    void TearDown() override {
        for (const std::string& line : log->lines())
            EXPECT_EQ(line.find("Exception in"), std::string::npos) << line;
        log.reset();
        StoreTest::TearDown();
    }

    /// Enters level `levelId` of `scene` as the level menu does, and runs its first frame.
    void EnterLevel(const std::string& scene, int levelId, std::string_view from = "Home") {
        eng::Prefs::SetInt("LevelID", levelId);
        eng::Prefs::SetString("From", from);
        runtime->LoadSceneNow(scene, eng::SceneManager::BuildIndexOf(scene));
        Frames(1);
    }
    /// Calls "Class.Operation" on the object at `path` as a bound button does.
    void Press(const std::string& path, const std::string& method, eng::AnyValue arg = {}) {
        eng::PersistentCall call;
        call.target = eng::Ref<eng::GameObject>(&Obj(path));
        call.method = method;
        call.arg = arg;
        eng::UiEvent::Call(call, "test");
    }
    static eng::AnyValue Int(int i) {
        eng::AnyValue v;
        v.kind = eng::AnyValue::Kind::Int;
        v.i = i;
        return v;
    }
    eng::AudioSource& EngineSound() { return *Obj("EngineSound").GetComponent<eng::AudioSource>(); }
    std::string TextAt(const std::string& path) { return Obj(path).GetComponent<eng::Text>()->text; }
    std::string Clock() { return TextAt("Canvas/TimeDownTXT"); }
    game::TimeDown& Countdown() { return *game::TimeDown::Instance; }
    /// The first throttle press starts the clock; here the scene's entry point does.
    void StartClock() { Press("TimeDown", "TimeDown.TimeTextUpdate"); }
    /// Runs frames until the clock shows `text` (at most `limit` frames); false if it never does.
    bool RunClockTo(const std::string& text, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (Clock() == text) return true;
            Frames(1);
        }
        return Clock() == text;
    }
    /// The car drives into the trigger volume at `path`.
    void DriveInto(const std::string& path) {
        auto& zone = *Obj(path).GetComponent<eng::Collider>();
        Obj("Car").GetComponent<game::LevelResultScript>()->OnTriggerEnter(zone);
    }
    int Lives(int levelId = 0) { return eng::Prefs::GetInt("GameOverCount_L" + std::to_string(levelId), 2); }
    std::string ActiveScene() { return eng::SceneManager::GetActiveScene().name; }

    std::unique_ptr<eng::LogCapture> log;
};

} // namespace testing_level
