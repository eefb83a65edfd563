// The garage menu hub on the real garage scene: first run, the back key by dialog name, the switches,
// the rotating more-apps link, the install credit and the video rewards.
#include "garage/GarageFixture.h"

#include "ads/AdSettings.h"
#include "ads/InterstitialChoice.h"
#include "platform/ads/TestNetwork.h"
#include "platform/render/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "state/Keys.h"

namespace {

using eng::Prefs;
using testing_garage::GarageTest;
namespace keys = game::keys;

// Both starts run on the same stored values. Two of the defaults are overwritten between them, so
// a start that wrote its defaults again would show up as level number 1 or ring 3.
TEST_F(GarageTest, FirstRunWritesItsDefaultsOnce) {
    Enter();
    EXPECT_EQ(Prefs::GetInt(keys::FirstRun), 3);
    EXPECT_EQ(Prefs::GetInt(keys::LevelNum), 1);
    EXPECT_EQ(Prefs::GetInt(keys::Car(0)), 3);
    EXPECT_EQ(Prefs::GetInt(keys::CarColor1), 3);
    // Cars 0 to 9 each get part 0 of the rings, spoilers and mirrors. The check on car 10 after
    // the loop marks where the defaults end.
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(Prefs::GetInt(keys::CarRing(c, 0)), 3) << c;
        EXPECT_EQ(Prefs::GetInt(keys::CarSpoiler(c, 0)), 3) << c;
        EXPECT_EQ(Prefs::GetInt(keys::CarMirror(c, 0)), 3) << c;
    }
    EXPECT_EQ(Prefs::GetInt(keys::CarRing(10, 0)), 0);
    EXPECT_EQ(TextAt("TopBar/Coins/CoinTXT"), "0");
    // The fallback here is 1, so the expected 0 can only come from a stored value: level 0 was
    // really opened. For level 1 a stored 1 and a missing key both pass, since either one reads as
    // locked.
    EXPECT_EQ(Prefs::GetInt(keys::LockLevelID(0), 1), 0);
    EXPECT_EQ(Prefs::GetInt(keys::LockLevelID(1), 1), 1);

    // A second start finds "FirstRun" 3 and writes none of them again.
    Prefs::SetInt(keys::LevelNum, 7);
    Prefs::SetInt(keys::CarRing(4, 0), 0);
    Enter();
    EXPECT_EQ(Prefs::GetInt(keys::LevelNum), 7);
    EXPECT_EQ(Prefs::GetInt(keys::CarRing(4, 0)), 0);
}

// Each row: the dialog opened as its button opens it, then one back press.
TEST_F(GarageTest, BackKeyClosesEachDialogAsTheTableSays) {
    struct Case {
        const char* open;       ///< dialog object under "Canvas" ("" = none)
        const char* shownAfter; ///< shown after the back press ("" = nothing in particular)
        bool backdropAfter;     ///< the backdrop is still shown
    };
    const Case cases[] = {
        {"Levels/BeginnerLevels", "Levels/LevelPkg", true},
        {"Levels/intermediateLevels", "Levels/LevelPkg", true},
        {"Levels/ExpertLevels", "Levels/LevelPkg", true},
        {"Levels/AdvanceLevels", "Levels/LevelPkg", true},
        {"Levels/LevelPkg", "MainMenu/Select_Buttons", false},
        {"Levels", "", false},
        {"Upgrade_Menu", "MainMenu/Select_Buttons", false},
        {"ControlSelection", "MainMenu/Select_Buttons", false},
        {"SoundDialog", "MainMenu/Select_Buttons", false},
        {"InternetDialog", "MainMenu/Select_Buttons", false},
        {"LockAlertDialog", "MainMenu/Select_Buttons", false},
        {"UnLockCarAlertDialog", "MainMenu/Select_Buttons", false},
        {"UnLockCarAlertDialog1", "MainMenu/Select_Buttons", false},
        {"CoinDialog", "MainMenu/Select_Buttons", false},
        {"SoonDialog", "MainMenu/Select_Buttons", false},
        {"MoreAppList", "MainMenu/Select_Buttons", false},
        {"AppInstallDialog", "", false},
        {"CarStuntScreen", "Levels/LevelPkg", true},
        {"FullyUpgradeDialog", "MainMenu/Select_Buttons", false},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // Every row enters the garage again, so what the row before it opened or hid has no
        // effect. The hub and the dialog are looked up after that, never kept from an earlier
        // entry.
        Enter(2);
        auto& hub = Hub();
        std::string path = c.open;
        auto& dialog = At(path);
        // Pack pages live in the level screen, shown with it.
        if (path.rfind("Levels/", 0) == 0) At("Levels").SetActive(true);
        // The row starts with the main buttons hidden and the backdrop shown, the reverse of what
        // most rows expect, so the checks below see a change made by the back press.
        At("MainMenu/Select_Buttons").SetActive(false);
        At("MainMenu/OuterTouchButton").SetActive(true);
        hub.SetTrue(eng::Ref<eng::GameObject>(&dialog));
        // The back key picks its action by this name. With a wrong one the press would exercise
        // another row's action, so the test stops here.
        ASSERT_EQ(hub.dialogName, dialog.name());
        Back();
        // This also passes when a parent was hidden instead of the dialog itself, as for a pack
        // chooser that goes away with the whole level screen.
        EXPECT_FALSE(dialog.activeInHierarchy());
        EXPECT_EQ(Shown("MainMenu/OuterTouchButton"), c.backdropAfter);
        // An empty string starts with its terminating zero, so rows with "" skip this check.
        if (*c.shownAfter) {
            EXPECT_TRUE(Shown(c.shownAfter)) << c.shownAfter;
        }
        EXPECT_TRUE(log->Contains(std::string("dialogname------") + dialog.name()));
    }
}

// Unlike the table test, this one opens everything through real clicks, so the dialog name the
// back key relies on must be kept right by the buttons and by the back key itself from one step to
// the next.
TEST_F(GarageTest, BackKeyWalksFromAPackPageToTheGarageAndTogglesTheExitMenu) {
    Enter();
    Click("MainMenu/Select_Buttons/Play");
    ASSERT_TRUE(Shown("Levels/LevelPkg"));
    Click("Levels/LevelPkg/Expert");
    ASSERT_TRUE(Shown("Levels/ExpertLevels"));
    EXPECT_FALSE(Shown("Levels/LevelPkg"));
    Back(); // page -> pack chooser
    EXPECT_TRUE(Shown("Levels/LevelPkg"));
    EXPECT_FALSE(Shown("Levels/ExpertLevels"));
    Back(); // the whole level screen and the backdrop
    EXPECT_FALSE(Shown("Levels"));
    EXPECT_FALSE(Shown("MainMenu/OuterTouchButton"));
    EXPECT_TRUE(Shown("MainMenu/Select_Buttons"));
    Back(); // no dialog: the exit menu
    EXPECT_TRUE(Shown("ExitMenu"));
    EXPECT_FALSE(Shown("MainMenu/Select_Buttons"));
    Back();
    EXPECT_FALSE(Shown("ExitMenu"));
    EXPECT_TRUE(Shown("MainMenu/Select_Buttons"));

    // The customisation menu goes back to the car selection even without the backdrop.
    Click("MainMenu/Select_Buttons/Customise");
    ASSERT_TRUE(Shown("CustomiseMenu"));
    EXPECT_FALSE(Shown("MainMenu/Select_Buttons"));
    Back();
    EXPECT_FALSE(Shown("CustomiseMenu"));
    EXPECT_TRUE(Shown("MainMenu/CarSelectMenu"));
    EXPECT_TRUE(Shown("MainMenu/Select_Buttons"));
    // The SHOP button opens the same shop.
    Click("MainMenu/Select_Buttons/Shop");
    EXPECT_TRUE(Shown("CustomiseMenu"));
    EXPECT_FALSE(Shown("SoonDialog"));
}

// The hub at a 1280x720 window, a 1920x1080 one and a phone-sized 960x540: its buttons, the carousel's
// arrows, the promoted game's picture and the coin balance all on the screen, none covering another.
TEST_F(GarageTest, TheHubsButtonsStayOnTheScreenApart) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1280, 720}, Size{1920, 1080}, Size{960, 540}}) {
        // The window size is set before the garage is entered, so the scene is built and laid out
        // at that size.
        eng::Screen::SetHeadless(s.w, s.h, 160);
        Prefs::SetInt(keys::CarID, 1); // a car in the middle of the carousel: both arrows shown
        Prefs::SetInt(keys::Car(1), keys::Owned);
        Enter(40);
        At("MainMenu/Select_Buttons/DuroAd/DuroAd").SetActive(true); // as when the feed has a picture
        Frames(1);
        std::vector<std::pair<std::string, eng::Rect>> shown;
        // Hidden objects are left out, as they can't cover anything. The cast is to a reference,
        // so an object without a RectTransform throws instead of being skipped.
        auto add = [&](eng::GameObject& o, const std::string& name) {
            if (o.activeInHierarchy())
                shown.push_back({name, dynamic_cast<eng::RectTransform&>(o.transform()).ScreenRect()});
        };
        eng::GameObject& bar = At("MainMenu/Select_Buttons");
        // Only direct children are collected here, which is why the picture nested inside the
        // DuroAd button is added by name below.
        for (size_t i = 0; i < bar.childCount(); ++i)
            add(bar.child(i), bar.child(i).name());
        add(At("MainMenu/Select_Buttons/DuroAd/DuroAd"), "the promoted game's picture");
        add(At("MainMenu/CarSelectMenu/PrevCar"), "PrevCar");
        add(At("MainMenu/CarSelectMenu/NextCar"), "NextCar");
        add(At("TopBar/Coins"), "the coin balance");
        // Hidden objects are dropped silently, so without this minimum a hub that showed nothing
        // would pass every check below.
        ASSERT_GE(shown.size(), 15u);
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h) + ": ";
        for (size_t i = 0; i < shown.size(); ++i) {
            const eng::Rect& a = shown[i].second;
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= s.w && a.y + a.height <= s.h)
                << at << shown[i].first << " leaves the screen";
            // Starting at i + 1 compares each pair once and never an object with itself.
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const eng::Rect& b = shown[j].second;
                // Two rectangles are apart if one ends before the other begins on either axis.
                // Touching edges count as apart: x 0 with width 100 next to x 100 passes, next to
                // x 99 it fails unless the two are apart vertically.
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                // The picture is a child of this button and is meant to lie on it. The button is
                // always added first, so the pair only comes up in this order.
                if (shown[i].first == "DuroAd" && shown[j].first == "the promoted game's picture") continue;
                EXPECT_TRUE(apart) << at << shown[i].first << " covers " << shown[j].first;
            }
        }
    }
    // The screen size is not part of the scene and would carry over to later tests, so it is put
    // back.
    eng::Screen::SetHeadless(1280, 720);
}

TEST_F(GarageTest, SwitchesStoreAndShowTheirPictures) {
    Prefs::SetInt(keys::Music, 0);
    Enter();
    // The object is looked up on each call, so the result is the sprite shown at that moment, not
    // the one from the start.
    auto picture = [&](const char* path) {
        return At(std::string("SoundDialog/Panel/") + path).GetComponent<eng::Image>()->sprite->path();
    };
    EXPECT_EQ(picture("SoundSwitch"), "sprites/garage/sound_on.png");
    EXPECT_EQ(picture("MusicSwitch"), "sprites/garage/music_off.png");
    Hub().OnOff("sound");
    // The fallback is the opposite of the expected value here and in the reads below, so a switch
    // that stored nothing would fail.
    EXPECT_EQ(Prefs::GetInt(keys::Sound, 1), 0);
    EXPECT_EQ(picture("SoundSwitch"), "sprites/garage/sound_off.png");
    Hub().OnOff("sound");
    EXPECT_EQ(Prefs::GetInt(keys::Sound, 0), 1);
    Hub().OnOff("music");
    EXPECT_EQ(Prefs::GetInt(keys::Music, 0), 1);
    EXPECT_EQ(picture("MusicSwitch"), "sprites/garage/music_on.png");
}

TEST_F(GarageTest, RotatingLinkRunsThroughTheLinksAndWrapsOnlyWhenOnline) {
    struct Case {
        int len;
        int clicks;
        std::vector<int> next; ///< "moreapp_no" after each click
    };
    // With three links the number runs 0, 1, 2 and wraps: 1, 2, 0, 1 after four clicks. A single
    // link wraps onto itself, and with none the number stays at 0 and no link is expected.
    const Case cases[] = {{0, 2, {0, 0}}, {1, 2, {0, 0}}, {3, 4, {1, 2, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        Prefs::SetInt(keys::more_applinks_len, c.len);
        Prefs::SetInt(keys::moreapp_no, 0);
        Prefs::SetInt(keys::Sound, 0); // opens at once, without the click's wait
        // Three links are stored in every row, so only the stored length decides how many are
        // used.
        for (int i = 0; i < 3; ++i)
            Prefs::SetString(keys::MoreAppLink(i), "http://127.0.0.1/app" + std::to_string(i));
        Enter(1);
        for (int k = 0; k < c.clicks; ++k) {
            // The link opened is the one at the number before the click; the click then moves the
            // number on. At 0 it opens app0 and leaves 1.
            const int at = Prefs::GetInt(keys::moreapp_no, -1);
            // In the three-link row the fourth click opens app0 again, so the first click's log
            // line would satisfy the check if it were still there.
            log->Clear();
            Hub().seven_acc_moreClick();
            EXPECT_EQ(Prefs::GetInt(keys::moreapp_no, -1), c.next[static_cast<size_t>(k)]) << k;
            if (c.len > 0) {
                EXPECT_TRUE(log->Contains("Open URL: http://127.0.0.1/app" + std::to_string(at)));
            }
        }
    }
    // Offline: nothing happens.
    game::AdSettings::Current().onlineTestUrl = testing_ads::DeadUrl();
    Prefs::SetInt(keys::more_applinks_len, 3);
    // Starting at 1 makes both a step to 2 and a reset to 0 visible.
    Prefs::SetInt(keys::moreapp_no, 1);
    log->Clear();
    Hub().seven_acc_moreClick();
    EXPECT_EQ(Prefs::GetInt(keys::moreapp_no, -1), 1);
    EXPECT_FALSE(log->Contains("Open URL"));
}

TEST_F(GarageTest, SoundOnOpensTheLinkAfterTheClickAndOnlyWebAddresses) {
    Prefs::SetInt(keys::more_applinks_len, 2);
    Prefs::SetString(keys::MoreAppLink(0), "http://127.0.0.1/first");
    Prefs::SetString(keys::MoreAppLink(1), "file:///etc/passwd");
    Enter(1);
    Hub().seven_acc_moreClick();
    // The sound setting is not turned off here, so the link has to wait for the click sound; half
    // a second is enough for it to open.
    EXPECT_FALSE(log->Contains("Open URL: http://127.0.0.1/first"));
    Seconds(0.5f);
    EXPECT_TRUE(log->Contains("Open URL: http://127.0.0.1/first"));
    // The first click moved the number on to link 1, the file address, which must be refused.
    Hub().seven_acc_moreClick();
    Seconds(0.5f);
    EXPECT_TRUE(log->Contains("Open URL refused"));
}

TEST_F(GarageTest, InstallCreditIsPaidOnceAtTheNextStartUnlessTheAppWasResumed) {
    Enter();
    // Set after the first entry, so the first run's defaults can't replace it.
    Prefs::SetInt(keys::TotalCoins, 100);
    // Accept the sibling app's install offer.
    Click("MainMenu/Select_Buttons/DuroAd");
    ASSERT_TRUE(Shown("AppInstallDialog"));
    Click("AppInstallDialog/Panel/Content/Install");
    EXPECT_FALSE(Shown("AppInstallDialog"));
    // A stored 0 marks the credit as pending; the fallback of 1 rules out a missing key. The coins
    // stay at 100 until a later start.
    EXPECT_EQ(Prefs::GetInt(keys::AddMoreAppCoin, 1), 0);
    Seconds(0.5f);
    EXPECT_TRUE(log->Contains(std::string("Open URL: ") + game::MainUtility::StorePage("com.stuntcar.duro")));
    EXPECT_EQ(Coins(), 100);

    // Returning to the running app pays nothing, now or later.
    Hub().OnApplicationPause(true);
    // Resuming drops the pending credit, so the next entry finds nothing to pay.
    Hub().OnApplicationPause(false);
    EXPECT_TRUE(log->Contains("pause----------------"));
    EXPECT_TRUE(log->Contains("back----------------False"));
    Enter();
    EXPECT_EQ(Coins(), 100);

    // Accepted, then a fresh start without a resume: 5000 once.
    Click("MainMenu/Select_Buttons/DuroAd");
    Click("AppInstallDialog/Panel/Content/Install");
    // No pause or resume came before this entry, so the credit is still pending and is paid: 100 +
    // 5000 = 5100. The entry after it must leave the balance alone.
    Enter();
    EXPECT_EQ(Coins(), 5100);
    EXPECT_EQ(TextAt("TopBar/Coins/CoinTXT"), "5100");
    EXPECT_FALSE(Shown("MainMenu/Select_Buttons/DuroAd"));
    Enter();
    EXPECT_EQ(Coins(), 5100);
}

TEST_F(GarageTest, WatchedVideoPaysCoinsOrSetsBoosts) {
    struct Case {
        const char* videoFor;
        int coins;
        int boosts;
    };
    // Both rows start with 250 coins and 2 boosts. "coin" adds 1000 coins and leaves the boosts;
    // "booster" leaves the coins and brings the boosts to 5.
    for (const Case& c : {Case{"coin", 1250, 2}, Case{"booster", 250, 5}}) {
        SCOPED_TRACE(c.videoFor);
        // gtest calls SetUp and TearDown once per test, not per row. Running them by hand gives
        // each row a fresh store and scene, and the calls still pair up with gtest's own.
        TearDown();
        SetUp();
        Prefs::SetInt(keys::TotalCoins, 250);
        Prefs::SetInt(keys::ExtraBoosterNo, 2);
        Prefs::SetString(keys::displayAd, "Admob");
        Prefs::SetString(keys::From, "Home");
        EnterWithManagers();
        game::GoogleMobileAdsDemoScript::InterstitialId = "g-inter";
        game::GoogleMobileAdsDemoScript::Instance->RequestInterstitial();
        // The video is asked for only once an ad has loaded, so that there is one to show when
        // Watch is pressed.
        ASSERT_TRUE(RunUntil([] { return game::InterstitialChoice::AdNetworkLoaded(); }, 120));
        Hub().CheckForVideo(c.videoFor);
        ASSERT_TRUE(RunUntil([&] { return Shown("RewardDialog/Body/OfferPanel"); }, 240));
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        EXPECT_EQ(Shown("RewardDialog/Body/OfferPanel/CoinOffer"), std::string(c.videoFor) == "coin");
        Click("RewardDialog/Body/OfferPanel/Watch");
        ASSERT_TRUE(RunUntil([] { return eng::ads::TestNetwork::ShownAd() != nullptr; }, 60));
        // The reward is checked after the ad has been closed, with a few frames for the game to
        // handle the closing.
        ASSERT_TRUE(eng::ads::TestNetwork::CloseShownAd());
        Frames(3);
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_EQ(Prefs::GetInt(keys::ExtraBoosterNo, 0), c.boosts);
        EXPECT_EQ(TextAt("TopBar/Coins/CoinTXT"), std::to_string(c.coins));
    }
}

} // namespace
