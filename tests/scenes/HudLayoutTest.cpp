// The level scenes' HUD and dialogs as a player sees them, at a 1280x720 window, a 1920x1080 one and a
// phone-sized 960x540: every text fits inside its box, the texts and icons of a dialog do not run
// into each other, and the on-screen controls stay on the screen without covering one another.
#include "core/StoreFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "garage/UpgradeSystem.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Screen.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/LayoutCheck.h"

namespace {

using eng::Rect;
using namespace testing_layout;

// Measures the laid-out UI of running level scenes. Each test sets the headless screen size first,
// then loads the scene through Enter, so the layout is built for that size, and hands panels to
// CheckLayout, which compares screen rects. The dialogs are filled with long texts before they are
// measured, while the controls are compared pair by pair. The screen size outlives a test, so
// TearDown puts it back.
class HudLayoutTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        // Assigned before the base SetUp, so whatever that starts already finds these lengths.
        game::UpgradeSystem::lastPriceListLengths = {10, 10, 10};
        StoreTest::SetUp();
    }
    void TearDown() override {
        // Both tests end their size loop at 960x540, which would otherwise carry over into the
        // next test.
        eng::Screen::SetHeadless(1280, 720);
        StoreTest::TearDown();
    }
    void Enter(const std::string& scene) {
        eng::Prefs::SetInt("LevelID", 0);
        eng::Prefs::SetString("From", "Home");
        runtime->LoadSceneNow(scene, eng::SceneManager::BuildIndexOf(scene));
        Frames(3);
    }
};

struct Size {
    int w, h;
};
// All three are 16:9, so the tests vary the scale of the layout but not its aspect ratio.
const Size kSizes[] = {{1280, 720}, {1920, 1080}, {960, 540}};

} // namespace

TEST_F(HudLayoutTest, DialogsKeepTheirTextsInsideTheirBoxesAndApart) {
    for (const char* scene : {"BeginnerLevels", "Stunt"}) {
        for (const Size& s : kSizes) {
            eng::Screen::SetHeadless(s.w, s.h, 160);
            Enter(scene);
            eng::GameObject& canvas = Obj("Canvas");
            const std::string at =
                std::string(scene) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            // The longest texts the game writes into them.
            auto set = [](eng::GameObject& o, const std::string& text) {
                if (auto t = o.GetComponent<eng::Text>()) t->text = text;
            };
            // Dialogs and their texts are reached by child position, so reordering the Canvas
            // children or a panel's children means changing these indices too.
            for (size_t d : {7u, 8u, 9u, 10u}) {
                eng::GameObject& dialog = canvas.child(d);
                eng::GameObject& panel = dialog.child(0);
                if (d == 7) {
                    set(panel.child(0).child(0), "123456");
                    set(panel.child(1).child(0), "12:59");
                    set(panel.child(2).child(0), "12:59");
                    // Children 4 and 5 are alternatives. Collect skips inactive objects, so only
                    // the texts under 4 are measured here.
                    panel.child(4).SetActive(true);
                    panel.child(5).SetActive(false);
                    set(panel.child(4).child(6), "Intermediate Level 10 Completed");
                }
                if (d == 8) set(panel.child(2).child(0), "1234567");
                if (d == 10)
                    set(panel.child(2),
                        "Upgrade your car's engine, speed and brakes fully to drive the next pack.");
                // Must come before the check: Collect returns at once for an inactive root, and
                // CheckLayout fails when it finds no text.
                dialog.SetActive(true);
                Frames(1);
                // The frame is the panel itself, so a text must fit both its own box and the
                // panel. Images narrower than 0.12 of the screen width, 153.6 pixels at 1280,
                // count as icons.
                CheckLayout(panel, RectOf(panel)->ScreenRect(), at + ", " + dialog.name());
                dialog.SetActive(false);
            }
            // The pause menu, dropped in.
            eng::GameObject& menu = Obj("Canvas/PauseButton/Menu");
            RectOf(menu)->SetAnchoredPosition({0, 0});
            Frames(1);
            CheckLayout(menu.child(0), RectOf(menu.child(0))->ScreenRect(), at + ", pause menu");
        }
    }
}

TEST_F(HudLayoutTest, HudTextsFitAndTheControlsStayOnScreenApart) {
    for (const Size& s : kSizes) {
        eng::Screen::SetHeadless(s.w, s.h, 160);
        Enter("BeginnerLevels");
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
        const Rect screen{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
        for (const char* path :
             {"Canvas/ClockPanel", "Canvas/LifePanel", "Canvas/BoostPanel", "FeedbackCanvas/SpeedPanel"})
            CheckLayout(Obj(path), screen, at + ", " + path);

        // The controls: on the screen, in its lower corners (below the middle), not covering each other.
        eng::GameObject& controls = Obj("Canvas/MobileControls");
        std::vector<std::pair<eng::GameObject*, Rect>> shown;
        for (size_t i = 0; i < controls.childCount(); ++i) {
            eng::GameObject& c = controls.child(i);
            if (!c.activeInHierarchy()) continue;
            Rect r = RectOf(c)->ScreenRect();
            // The wheel is represented by its first child's rect, not its own.
            if (c.name() == "SWheel") r = RectOf(c.child(0))->ScreenRect();
            EXPECT_TRUE(Inside(r, screen)) << at << ": " << c.name() << " leaves the screen";
            shown.push_back({&c, r});
        }
        // Keeps the pair loop below from passing merely because few controls were shown.
        ASSERT_GE(shown.size(), 5u) << at;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_LT(OverlapArea(shown[i].second, shown[j].second), 2.0f)
                    << at << ": " << shown[i].first->name() << " covers " << shown[j].first->name();
        for (const char* name : {"SWheel", "Accelerator", "BrakePedal"}) {
            const Rect r =
                RectOf(controls.FindChild(name) ? *controls.FindChild(name) : controls)->ScreenRect();
            // Screen y grows upwards, so this sum is the top edge; at 720 high it must stay under
            // 360.
            EXPECT_LT(r.y + r.height, s.h * 0.5f)
                << at << ": " << name << " reaches above the screen's middle";
            const float cx = r.x + r.width / 2;
            // The centre decides the side: at 1280 wide it must lie left of 384 or right of 896.
            EXPECT_TRUE(cx < s.w * 0.3f || cx > s.w * 0.7f) << at << ": " << name << " is not in a corner";
        }
    }
}
