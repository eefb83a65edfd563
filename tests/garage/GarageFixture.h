#pragma once
// The real garage scene (assets/scenes/Garage.json, written by tools/make_garage.py) on a real store
// file, with the persistent ad managers of the splash scene and a real HTTP server on 127.0.0.1 for
// the connectivity checks. Buttons are pressed as a player's finger does: through their Button.
#include "ads/AdsFixture.h"

#include <stdexcept>
#include <string>

#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "garage/VehicleSelect.h"
#include "online/OnlineSettings.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/os/DataFolder.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace testing_garage {

class GarageTest : public testing_ads::AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        // The scene's promotion feed and wallet ask the test server, which knows neither: they fail
        // and change nothing, whatever runs on the build's services port.
        auto& online = game::OnlineSettings::Current();
        online.feedHost = online.rewardHost = server->Url("");
        eng::DataFolder::Set(tempStore.dir); // downloads and icons beside the test's store
        log = std::make_unique<eng::LogCapture>();
        // Level scenes stand in as empty scenes: a start is seen by the switch, not by driving.
        for (const char* scene :
             {"BeginnerLevels", "IntermediateLevels", "ExpertLevels", "AdvanceLevels", "Stunt", "EndLess"})
            eng::SceneManager::RegisterSceneText(scene, R"({"objects": [{"name": "LevelRoot"}]})");
    }
    void TearDown() override {
        for (const std::string& line : log->lines())
            EXPECT_EQ(line.find("Exception in"), std::string::npos) << line;
        log.reset();
        game::OnlineSettings::Reset();
        AdsTest::TearDown();
        eng::DataFolder::Set({});
    }

    /// The splash scene's ad managers (kept across loads), then the garage, started.
    void EnterWithManagers() {
        Load("Boot", std::string("{\"objects\": [") + testing_ads::kManagers + "]}");
        Frames(1);
        Enter();
    }
    /// The real garage scene, loaded and run for `frames` frames.
    void Enter(int frames = 3) {
        runtime->LoadSceneNow("Garage", eng::SceneManager::BuildIndexOf("Garage"));
        Frames(frames);
    }
    std::string Scene() { return eng::SceneManager::GetActiveScene().name; }

    game::MainUtility& Hub() { return *game::MainUtility::Instance; }
    game::LevelSelect& Levels() { return *game::LevelSelect::Instance; }
    game::VehicleSelect& Cars() { return *game::VehicleSelect::Instance; }

    /// Presses the button at `path` (under "Canvas") as a finger would: it must be shown and
    /// interactable, then its handlers run and a frame passes.
    /// The object at `path` under "Canvas", shown or not.
    eng::GameObject& At(const std::string& path) {
        auto canvas = eng::GameObject::Find("Canvas");
        auto* o = canvas ? canvas->FindChild(path) : nullptr;
        if (!o) throw std::runtime_error("no object Canvas/" + path);
        return *o;
    }
    void Click(const std::string& path) {
        auto& b = At(path);
        ASSERT_TRUE(b.activeInHierarchy()) << path << " is not shown";
        auto button = b.GetComponent<eng::Button>();
        ASSERT_TRUE(button) << path << " is not a button";
        ASSERT_TRUE(button->interactable) << path << " is not interactable";
        button->Click();
        Frames(1);
    }
    void Back() {
        eng::Input::InjectKey(eng::KeyCode::Escape, true);
        Frames(1);
        eng::Input::InjectKey(eng::KeyCode::Escape, false);
        Frames(1);
    }
    /// Shown in the hierarchy ("Canvas/..." path; an object that is not found counts as hidden).
    bool Shown(const std::string& path) {
        auto* canvas = eng::GameObject::Find("Canvas").get();
        if (!canvas) return false;
        auto* o = canvas->FindChild(path);
        return o && o->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        return Obj("Canvas/" + path).GetComponent<eng::Text>()->text;
    }
    int Coins() { return eng::Prefs::GetInt("TotalCoins", 0); }

    std::unique_ptr<eng::LogCapture> log;
};

} // namespace testing_garage
