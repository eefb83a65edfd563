// The garage view (camera viewpoints, dragging the view round the car, the spinner) and the more-apps
// list built from stored keys and icon files, on the real garage scene.
#include "garage/GarageFixture.h"

#include <cmath>
#include <vector>

#include "garage/GarageCamera.h"
#include "garage/RotateObject.h"
#include "garage/RotateProgressbar.h"
#include "platform/image/Texture2D.h"
#include "platform/os/DataFolder.h"
#include "platform/render/Screen.h"
#include "platform/ui/Image.h"
#include "scenes/LayoutCheck.h"
#include "state/Keys.h"

namespace {

using eng::Prefs;
using testing_garage::GarageTest;
namespace keys = game::keys;

float Distance(const eng::Vector3& a, const eng::Vector3& b) {
    return (a - b).magnitude();
}

TEST_F(GarageTest, TheCameraGlidesToAViewpointOnlyWhileCustomisingAndSnapsBackForTheCoinDialog) {
    Enter();
    auto& cam = *eng::FindObjectOfType<game::GarageCamera>();
    auto& t = cam.transform();
    const eng::Vector3 home = cam.points.at(0)->transform().position();
    const eng::Vector3 view2 = cam.points.at(2)->transform().position();
    EXPECT_LT(Distance(t.position(), home), 1e-3f);

    cam.SwitchTarget(2);
    Frames(10); // the customisation menu is closed: the camera stays
    EXPECT_LT(Distance(t.position(), home), 1e-3f);

    Click("MainMenu/Select_Buttons/Customise");
    ASSERT_TRUE(Shown("CustomiseMenu"));
    Click("CustomiseMenu/Tabs/TabWheels"); // viewpoint 1
    Frames(1);
    const float before = Distance(t.position(), cam.points.at(1)->transform().position());
    Frames(5);
    const float after = Distance(t.position(), cam.points.at(1)->transform().position());
    EXPECT_LT(after, before); // gliding, not jumping
    EXPECT_GT(after, 1e-3f);

    cam.smoothTime = 60; // smoothTime x frame time >= 1: there in one frame
    cam.SwitchTarget(2);
    Frames(1);
    EXPECT_LT(Distance(t.position(), view2), 1e-3f);
    // It looks at the car's spot, turned right by yawOffset so the car stands left of the shop's panel.
    const eng::Vector3 look = cam.target->transform().position() - t.position();
    const eng::Vector3 fwd = t.forward();
    const float turned = (std::atan2(fwd.x, fwd.z) - std::atan2(look.x, look.z)) * 57.29578f; // + is right
    EXPECT_GT(cam.yawOffset, 0.0f);
    EXPECT_NEAR(std::remainder(turned, 360.0f), cam.yawOffset, 0.1f);
    EXPECT_NEAR(fwd.y, look.normalized().y, 1e-3f); // the same pitch

    // Too few coins in the shop: the coin dialog, and the camera back at viewpoint 0 at once.
    Levels().OpenDialog(eng::Ref<eng::GameObject>(&At("CoinDialog")));
    EXPECT_LT(Distance(t.position(), home), 1e-3f);
    EXPECT_TRUE(Shown("CoinDialog"));
    EXPECT_FALSE(Shown("CustomiseMenu"));
}

TEST_F(GarageTest, DraggingTurnsTheViewRoundTheCarUnlessADialogIsOpenOrTheFingerRests) {
    Enter();
    auto& rotate = *eng::FindObjectOfType<game::RotateObject>();
    auto& t = rotate.transform();
    auto car = eng::GameObject::FindWithTag("Player");
    ASSERT_TRUE(car);
    const eng::Vector3 centre = car->transform().position();
    auto drag = [&](float dx, int frames) {
        rotate.touchPaneldown();
        eng::Input::InjectTouch(0, eng::TouchPhase::Began, 600, 400);
        Frames(1);
        for (int i = 1; i <= frames; ++i) {
            eng::Input::InjectTouch(0, dx == 0 ? eng::TouchPhase::Stationary : eng::TouchPhase::Moved,
                                    600 + dx * static_cast<float>(i), 400);
            Frames(1);
        }
        eng::Input::InjectTouch(0, eng::TouchPhase::Ended, 600 + dx * static_cast<float>(frames), 400);
        Frames(1);
        rotate.touchPanelup();
    };
    struct Case {
        const char* dialog; ///< shown during the drag ("" = none)
        float dx;           ///< pixels a frame
        bool turns;
    };
    for (const Case& c : {Case{"", 12, true}, Case{"", 0, false}, Case{"ExitMenu", 12, false},
                          Case{"RewardDialog", 12, false}, Case{"MainMenu/OuterTouchButton", 12, false}}) {
        SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.dx));
        if (*c.dialog) At(c.dialog).SetActive(true);
        const eng::Vector3 before = t.position();
        const float radius = Distance(before, centre);
        drag(c.dx, 10);
        if (*c.dialog) At(c.dialog).SetActive(false);
        EXPECT_EQ(Distance(t.position(), before) > 0.05f, c.turns);
        EXPECT_NEAR(Distance(t.position(), centre), radius, 1e-2f); // an orbit: same distance
    }
}

TEST_F(GarageTest, TheSpinnerTurnsClockwiseAtItsSpeed) {
    Enter();
    At("Loading/LoadingScreen").SetActive(true);
    auto spinner = eng::FindObjectOfType<game::RotateProgressbar>();
    ASSERT_TRUE(spinner);
    const float z0 = spinner->transform().localEulerAngles().z;
    Seconds(0.25f);
    float turned = spinner->transform().localEulerAngles().z - z0;
    turned = std::fmod(turned + 720.0f, 360.0f);
    EXPECT_NEAR(turned, 360.0f - 0.25f * static_cast<float>(spinner->speed), 2.0f);
}

// ---- more apps ----

std::vector<uint8_t> Png(int w, int h) {
    eng::Texture2D t(w, h);
    return t.EncodeToPNG();
}

TEST_F(GarageTest, MoreAppsAreBuiltFromStoredEntriesAndIconsOnceAndGrowWithTheCount) {
    Enter();
    auto& list = At("MoreAppList/Panel/Body/List");
    Hub().LoadMoreApps(); // nothing stored: nothing built, the panels as they were
    EXPECT_EQ(list.childCount(), 0u);
    EXPECT_TRUE(At("MoreAppList/Panel/Body/Empty").activeSelf());

    Prefs::SetInt(keys::custom_more_app_len, 2);
    Prefs::SetString(keys::MoreAppName(0), "Road Rush");
    Prefs::SetString(keys::MoreAppName(1), "Bike Jumps");
    Prefs::SetString(keys::MoreAppPkgName(1), "com.example.bikes");
    ASSERT_TRUE(eng::Files::WriteAllBytes("icon_texture0", Png(64, 48)));
    ASSERT_TRUE(
        eng::Files::WriteAllBytes("icon_texture1", std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
    Hub().LoadMoreApps();
    ASSERT_EQ(list.childCount(), 2u);
    EXPECT_EQ(list.child(0).name(), "0");
    EXPECT_EQ(list.child(1).child(0).GetComponent<eng::Text>()->text, "Bike Jumps");
    EXPECT_FALSE(At("MoreAppList/Panel/Body/Empty").activeSelf());
    EXPECT_TRUE(list.activeSelf());
    EXPECT_TRUE(At("MoreAppList/Panel/Body/Frame").activeSelf());
    // The picture comes from the file, at the file's own size; an unreadable one keeps the template's.
    auto icon0 = list.child(0).GetComponent<eng::Image>()->sprite;
    ASSERT_TRUE(icon0 && icon0->texture());
    EXPECT_EQ(icon0->texture()->width(), 64);
    EXPECT_EQ(list.child(1).GetComponent<eng::Image>()->sprite,
              At("MoreAppList/Panel/MoreAppButton").GetComponent<eng::Image>()->sprite);
    EXPECT_TRUE(log->Contains("icon_texture1 is not a picture"));
    EXPECT_EQ(log->Count("snfdnsfjksn-------" + eng::DataFolder::PathString()), 2u);

    Hub().LoadMoreApps(); // the same count: already built
    EXPECT_EQ(list.childCount(), 2u);
    Prefs::SetInt(keys::custom_more_app_len, 3);
    Hub().LoadMoreApps(); // one more: added behind the others (its icon is missing)
    ASSERT_EQ(list.childCount(), 3u);
    EXPECT_EQ(list.child(2).name(), "2");
    EXPECT_TRUE(log->Contains("icon_texture2 is missing"));

    // An entry opens the install offer for its app.
    Click("MainMenu/Select_Buttons/MoreApps");
    ASSERT_TRUE(Shown("MoreAppList"));
    Click("MoreAppList/Panel/Body/List/1");
    EXPECT_TRUE(Shown("AppInstallDialog"));
    EXPECT_FALSE(Shown("MoreAppList"));
    EXPECT_EQ(Hub().MoreAppNo, 1);
    Click("AppInstallDialog/Panel/Content/Install");
    Seconds(0.5f);
    EXPECT_TRUE(log->Contains("Open URL: " + game::MainUtility::StorePage("com.example.bikes")));
}

TEST_F(GarageTest, MoreAppsNamesStayInsideTheirBoxesAndApartAtEverySize) {
    // The feed's longest names, four to a row as the list lays them out.
    const char* names[] = {"Mega Ramp Racer", "Sky Track Trucks", "Drift Island", "Night Run"};
    Prefs::SetInt(keys::custom_more_app_len, 4);
    for (int i = 0; i < 4; ++i)
        Prefs::SetString(keys::MoreAppName(i), names[i]);
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {960, 540}}) {
        eng::Screen::SetHeadless(w, h, 160);
        Enter();
        Hub().LoadMoreApps();
        At("MoreAppList").SetActive(true);
        Frames(1);
        auto& panel = At("MoreAppList/Panel");
        testing_layout::CheckLayout(panel, testing_layout::RectOf(panel)->ScreenRect(),
                                    "more apps at " + std::to_string(w) + "x" + std::to_string(h));
    }
    eng::Screen::SetHeadless(1280, 720);
}

} // namespace
