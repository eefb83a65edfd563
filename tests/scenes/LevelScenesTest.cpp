// The real level scenes (assets/scenes, written by tools/make_levels.py): each pack loads cleanly
// with the shared layout, spawns the car at its pad, shows the level's allowance, and its tracks meet
// the checkpoints and save points the pack relies on.
#include "core/StoreFixture.h"

#include <cmath>

#include "autopilot/Autopilot.h"
#include "flow/LevelLoader.h"
#include "garage/UpgradeSystem.h"
#include "level/LevelUi.h"
#include "level/Road.h"
#include "level/RunFeedback.h"
#include "level/SavePoint.h"
#include "level/TimeDown.h"
#include "level/VehicleLoader.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Bloom.h"
#include "platform/render/SunShafts.h"
#include "platform/store/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "vehicle/InputSystem.h"

namespace {

class LevelScenesTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        game::UpgradeSystem::lastPriceListLengths = {10, 10, 10};
        StoreTest::SetUp();
        log = std::make_unique<eng::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        StoreTest::TearDown();
    }

    /// Enters level `levelId` of `scene` as the level menu does and runs `frames` frames.
    void Enter(const std::string& scene, int levelId, int frames = 2) {
        eng::Prefs::SetInt("LevelID", levelId);
        eng::Prefs::SetString("From", "Home");
        eng::Prefs::SetInt("CheckPointNo", 0);
        eng::Prefs::SetInt("EndLess_CheckPointNo", 0);
        runtime->LoadSceneNow(scene, eng::SceneManager::BuildIndexOf(scene));
        Frames(frames);
    }
    /// Log lines that tell of a fault (exceptions, refused data, warnings).
    std::vector<std::string> Faults() const {
        std::vector<std::string> out;
        for (const std::string& line : log->lines())
            if (line.find("Exception in") != std::string::npos || line.find("rror") != std::string::npos ||
                line.find("arning") != std::string::npos)
                out.push_back(line);
        return out;
    }
    static eng::Vector3 Pos(const eng::GameObject& o) { return o.transform().position(); }

    std::unique_ptr<eng::LogCapture> log;
};

struct SceneCase {
    const char* scene;
    int levels;
};

// In the order "Next" walks them.
const SceneCase kScenes[] = {{"BeginnerLevels", 10}, {"IntermediateLevels", 10},
                             {"ExpertLevels", 10},   {"AdvanceLevels", 10},
                             {"Stunt", 10},          {"EndLess", 1}};

// Every built level of every pack: loads without a fault, keeps the dialogs at Canvas 7, 8 and 10
// with the children the result code reads by position, spawns the car tagged "Player" on the loader,
// shows exactly the level's allowance on the clock, and has its road under the car.
TEST_F(LevelScenesTest, EveryLevelLoadsWithTheSharedLayoutAndTheCarOnItsPad) {
    for (const SceneCase& c : kScenes) {
        for (int n = 0; n < c.levels; ++n) {
            SCOPED_TRACE(std::string(c.scene) + " level " + std::to_string(n));
            log->Clear();
            Enter(c.scene, n);
            EXPECT_TRUE(Faults().empty()) << Faults().front();

            // Every named slot of the level UI is where the game looks for it.
            for (const game::LevelUi::Slot* slot : game::LevelUi::All())
                EXPECT_NO_THROW(game::LevelUi::Get(*slot)) << slot->name;
            eng::GameObject& complete = game::LevelUi::Get(game::LevelUi::LevelCompleteDialog);
            eng::GameObject& over = game::LevelUi::Get(game::LevelUi::GameOverDialog);
            eng::GameObject& notice = game::LevelUi::Get(game::LevelUi::UpgradeNotice);
            EXPECT_EQ(complete.name(), "LevelCompleteDialog");
            EXPECT_EQ(over.name(), "GameOverDialog");
            EXPECT_EQ(notice.name(), "UpgradeNotice");
            EXPECT_FALSE(complete.activeSelf());
            EXPECT_FALSE(over.activeSelf());
            EXPECT_FALSE(notice.activeSelf());
            // The texts the level result, the countdown and the result buttons fill.
            using UI = game::LevelUi;
            for (const UI::Slot* text :
                 {&UI::RewardText, &UI::RunTimeText, &UI::BestTimeText, &UI::ResultTitle})
                EXPECT_NO_THROW(UI::TextAt(complete, *text)) << text->name;
            EXPECT_FALSE(UI::Get(complete, UI::ResultPanel).activeSelf());
            EXPECT_TRUE(UI::Get(complete, UI::PlainPanel).activeSelf());
            EXPECT_NO_THROW(UI::TextAt(over, UI::GameOverTitle));
            EXPECT_NO_THROW(UI::TextAt(over, UI::GameOverCoins));
            EXPECT_NO_THROW(UI::TextAt(notice, UI::UpgradeNoticeText));
            EXPECT_NO_THROW(UI::TextAt(UI::Get(UI::WarningCounter), UI::WarningText));
            EXPECT_EQ(UI::Get(UI::WarningCounter).name(), "TimeDownCounter");
            auto loader = eng::FindObjectOfType<game::LevelLoader>();
            ASSERT_TRUE(loader);
            eng::GameObject& loading = *loader->LoadingCanvas;
            EXPECT_EQ(loading.child(0).child(1).childCount(), 2u);
            EXPECT_EQ(&*loader->failDialog, &over);
            EXPECT_EQ(&*loader->successDialog, &complete);
            ASSERT_LT(static_cast<size_t>(n), loader->Levels.size());
            EXPECT_TRUE(loader->Levels[static_cast<size_t>(n)]->activeSelf());

            // The car, on the loader's pad, standing on a road.
            auto car = eng::GameObject::FindWithTag("Player");
            ASSERT_TRUE(car);
            auto vl = game::VehicleLoader::Instant;
            ASSERT_TRUE(vl);
            EXPECT_LT((Pos(*car) - Pos(vl->gameObject())).magnitude(), 0.5f);
            auto roads = eng::FindObjectsOfType<game::Road>();
            ASSERT_FALSE(roads.empty());
            const game::CentreLine route = game::Road::Route();
            const float at = route.Project(Pos(*car));
            EXPECT_LT((route.SampleAt(at).point - Pos(*car)).magnitude(), 1.5f);
            EXPECT_GT(route.length(), 300.0f);
            // The run's feedback (the "FELL OFF!" check) follows this level's road, not the one
            // the scene file left switched on.
            auto feedback = eng::FindObjectOfType<game::RunFeedback>();
            ASSERT_TRUE(feedback);
            EXPECT_EQ(feedback->route().samples.size(), route.samples.size());
            EXPECT_NEAR(feedback->route().length(), route.length(), 1e-3f);
            // The post effects the settings switch ride on the camera, off on a fresh store.
            auto camera = eng::GameObject::FindWithTag("MainCamera");
            ASSERT_TRUE(camera);
            ASSERT_TRUE(camera->GetComponent<eng::Bloom>());
            ASSERT_TRUE(camera->GetComponent<eng::SunShafts>());
            EXPECT_FALSE(camera->GetComponent<eng::Bloom>()->enabled());
            EXPECT_FALSE(camera->GetComponent<eng::SunShafts>()->enabled());

            // The clock shows the allowance of this level (m:00 starts at (m-1):59).
            auto clock = game::TimeDown::Instance;
            ASSERT_TRUE(clock);
            auto text = Obj("TimeDownTXT").GetComponent<eng::Text>();
            if (std::string(c.scene) == "EndLess") {
                EXPECT_EQ(text->text, "00:00");
            } else {
                ASSERT_EQ(clock->MinList.size(), 10u);
                ASSERT_EQ(clock->SecList.size(), 10u);
                float m = static_cast<float>(clock->MinList[static_cast<size_t>(n)]);
                float s = static_cast<float>(clock->SecList[static_cast<size_t>(n)]);
                if (s == 0) {
                    s = 59;
                    m -= 1;
                }
                EXPECT_EQ(text->text, game::TimeDown::ClockText(m, s));
                EXPECT_NE(text->text, "00:00");
            }
        }
    }
}

// "EndLess": twelve save points along its one road, each a CheckPoint entry after the start, and an
// allowance entry for "LevelID" 0 (its finish reads it).
TEST_F(LevelScenesTest, EndLessHasTwelveSavePointsOnItsRoad) {
    Enter("EndLess", 0);
    auto saves = eng::FindObjectsOfType<game::SavePoint>();
    EXPECT_EQ(saves.size(), 12u);
    auto vl = game::VehicleLoader::Instant;
    ASSERT_TRUE(vl);
    ASSERT_EQ(vl->CheckPoint.size(), 13u);
    EXPECT_EQ(vl->coins.size(), 12u);
    const game::CentreLine route = game::Road::Route();
    float last = 0;
    for (size_t k = 1; k < vl->CheckPoint.size(); ++k) {
        SCOPED_TRACE("save point " + std::to_string(k));
        const eng::Transform& t = *vl->CheckPoint[k];
        EXPECT_TRUE(t.gameObject().GetComponent<game::SavePoint>());
        const float at = route.Project(t.position());
        EXPECT_GT(at, last); // in the order the car passes them
        last = at;
        EXPECT_LT((route.SampleAt(at).point - t.position()).magnitude(), 1.5f);
    }
    EXPECT_LT(last, route.length()); // the finish comes after the twelfth
    ASSERT_TRUE(game::TimeDown::Instance);
    EXPECT_FALSE(game::TimeDown::Instance->MinList.empty());
}

// "Stunt": the checkpoint gates are shared by every level, so each course runs through every gate up
// to its end, facing the way the car respawns there; level 0 ends after gate 2, level 9 after the last.
TEST_F(LevelScenesTest, EveryStuntCourseRunsThroughTheSharedGates) {
    const int reached[10] = {2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE("Stunt level " + std::to_string(n));
        Enter("Stunt", n);
        auto vl = game::VehicleLoader::Instant;
        ASSERT_TRUE(vl);
        const game::CentreLine route = game::Road::Route();
        int passed = 0;
        for (size_t k = 0; k < vl->CheckPoint.size(); ++k) {
            const eng::Transform& gate = *vl->CheckPoint[k];
            const float at = route.Project(gate.position());
            const game::RoadSample s = route.SampleAt(at);
            if ((s.point - gate.position()).magnitude() > 1.5f) continue; // beyond this course
            ++passed;
            EXPECT_GT(eng::Vector3::Dot(s.tangent, gate.forward()), 0.99f) << "gate " << k;
        }
        EXPECT_EQ(passed, 1 + reached[n]); // the start and the gates up to the course's end
        if (n == 9) {
            EXPECT_EQ(passed, static_cast<int>(vl->CheckPoint.size()));
        }
    }
}

// The on-screen pedal works with the mouse as a finger: its pointer bindings reach the controls.
TEST_F(LevelScenesTest, PressingTheAcceleratorWithThePointerThrottles) {
    Enter("BeginnerLevels", 0, 3);
    auto input = eng::FindObjectOfType<game::InputSystem>();
    ASSERT_TRUE(input);
    auto pedal = Obj("Accelerator").GetComponent<eng::RectTransform>();
    ASSERT_TRUE(pedal);
    const eng::Vector2 p = pedal->ScreenRect().center();
    eng::EventSystem::InjectPointer(0, eng::PointerPhase::Down, p.x, p.y);
    Frames(1);
    EXPECT_EQ(input->GetMotorInput(), 1.0f);
    eng::EventSystem::InjectPointer(0, eng::PointerPhase::Up, p.x, p.y);
    Frames(1);
    EXPECT_EQ(input->GetMotorInput(), 0.0f);
}

} // namespace
