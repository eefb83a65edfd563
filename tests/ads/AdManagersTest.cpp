// The two ad managers, the shared flags and Demo, on a garage-like fixture and the test network.
#include "ads/AdsFixture.h"

#include <chrono>

#include "ads/AdHelpers.h"
#include "ads/Demo.h"
#include "ads/InterstitialChoice.h"
#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "online/FirstSceneController.h"
#include "platform/core/SceneManager.h"
#include "platform/os/DeviceIdentifier.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

using namespace eng;
using namespace game;
using ads::TestNetwork;
using testing_ads::AdsTest;

namespace {

// The garage "Canvas" keeps the video offer dialog at child 6 and the outer object at child 2 of
// child 1; the dialog's body holds the message, offer and no-internet panels.
const char* kGarageObjects = R"(
  {"name": "Canvas", "transform": {"type": "RectTransform"}, "children": [
    {"name": "C0"},
    {"name": "Menu", "children": [{"name": "M0"}, {"name": "M1"}, {"name": "OuterTouchButton"}]},
    {"name": "C2"}, {"name": "C3"}, {"name": "C4"}, {"name": "C5"},
    {"name": "RewardDialog", "active": false, "children": [
      {"name": "Body", "children": [
        {"name": "MessagePanel", "children": [
          {"name": "MessageText", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]},
          {"name": "NoVideo", "active": false}]},
        {"name": "OfferPanel", "children": [{"name": "CoinOffer"}, {"name": "Gap"}, {"name": "BoosterOffer"}]},
        {"name": "NoInternetPanel"}]}]}]},
  {"name": "CoinTXT", "transform": {"type": "RectTransform"}, "components": [{"type": "Text", "text": "0"}]},
  {"name": "MainUtility", "components": [{"type": "MainUtility"}]},
  {"name": "LevelSelect", "components": [{"type": "LevelSelect", "levelName": "Level"}]},
  {"name": "Loading", "children": [{"name": "Spinner", "active": false}]})";

// The panel starts inactive, so finding it active later shows that the native ad was delivered.
// The refs 2 to 7 tie the controller's fields to the child ids below, so an id and its ref must
// change together.
const char* kWallet = R"({"objects": [
  {"name": "Wallet", "components": [{"type": "FirstSceneController", "adNativePanel": {"ref": 2},
     "adIcon": {"ref": 3}, "adChoices": {"ref": 4}, "adHeadline": {"ref": 5}, "adCallToAction": {"ref": 6},
     "adAdvertiser": {"ref": 7}}],
   "children": [
     {"id": 2, "name": "NativePanel", "active": false, "children": [
       {"id": 3, "name": "Icon", "transform": {"type": "RectTransform"}, "components": [{"type": "RawImage"}]},
       {"id": 4, "name": "Choices", "transform": {"type": "RectTransform"}, "components": [{"type": "RawImage"}]},
       {"id": 5, "name": "Headline", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]},
       {"id": 6, "name": "Cta", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]},
       {"id": 7, "name": "Advertiser", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]}
     ]}]}]})";

// Selects which of the two managers a test body drives, so the same steps can run for both and the
// differences stand out as net == Net::Ad in the expectations.
enum class Net { Ad, Social };
const char* NetName(Net n) {
    return n == Net::Ad ? "ad network" : "social network";
}

// Tests call LoadGarage first, then drive the managers through G() and F() or through the Net
// helpers. Results are read back from the test network, the preferences, the log and the Canvas
// tree. Several tests call TearDown and SetUp themselves to give each table row or network a fresh
// store, network and scene.
class AdManagersTest : public AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        // The capture is a member and lives as long as the test object, across repeated SetUp
        // calls. Clearing it here lets counts such as "exactly one level start" begin at zero in
        // each pass of a loop.
        log.Clear();
        Register("Level", R"({"objects": [{"name": "LevelRoot"}]})");
    }
    /// The garage fixture with the persistent managers, started (the managers' Start has run).
    void LoadGarage() {
        // Not the first visit after start-up: the hub asks for no interstitial of its own at start.
        eng::Prefs::SetString(game::keys::From, game::keys::FromHome);
        // The scene is the three persistent managers followed by the garage objects. Both strings
        // are bare lists of objects, so the comma and the closing brackets are supplied here.
        Load("Garage", std::string("{\"objects\": [") + testing_ads::kManagers + "," + kGarageObjects + "]}");
        Frames(1);
        // AdsTest::SetUp emptied these static identifiers, so they have to be filled after every
        // reload, before a test asks for an ad. The g- and f- prefixes tell the two networks'
        // units apart.
        G().InterstitialId = "g-inter";
        G().RewardedId = "g-reward";
        G().NativeId = "g-native";
        F().InterstitialId = "f-inter";
        F().RewardedId = "f-reward";
        F().BannerId = "f-banner";
        G().BannerId = "g-banner";
    }
    // Dereferences Instance without a check, as F() does, so a scene with the managers must have
    // been loaded before either is called.
    GoogleMobileAdsDemoScript& G() { return *GoogleMobileAdsDemoScript::Instance; }
    FaceBookAdsScript& F() { return *FaceBookAdsScript::Instance; }
    bool Loaded(Net n) { return n == Net::Ad ? G().InterstitialLoaded() : F().isInterstitialLoaded; }
    void Request(Net n) { n == Net::Ad ? G().RequestInterstitial() : F().LoadInterstitial(); }
    // An ASSERT inside a helper ends only the helper, not the calling test; the caller goes on
    // after a failed load, and the network's name in the message tells which one it was.
    void LoadInterstitial(Net n) {
        Request(n);
        ASSERT_TRUE(RunUntil([&] { return Loaded(n); }, 120)) << NetName(n);
    }
    void Show(Net n) { n == Net::Ad ? G().ShowInterstitial() : F().ShowInterstitial(); }
    // The start is read from the log rather than from the active scene, because the log line is
    // there as soon as the start is asked for, while the scene may change some frames later.
    bool LevelStarted() { return log.Contains("levelName---Level"); }
    // The path is relative to the Canvas. It reads the object's own flag, not its parents', so a
    // panel inside a hidden dialog can still count as active; a path that finds nothing counts as
    // inactive.
    bool Active(const char* path) {
        auto* canvas = Canvas();
        auto* o = canvas->FindChild(path);
        return o && o->activeSelf();
    }
    GameObject* Canvas() { return GameObject::Find("Canvas").get(); }
    std::string Message() {
        return Canvas()->FindChild("RewardDialog/Body/MessagePanel/MessageText")->GetComponent<Text>()->text;
    }
    LogCapture log;
};

} // namespace

TEST_F(AdManagersTest, SecondCopiesInALaterSceneDestroyThemselves) {
    LoadGarage();
    // This scene brings no managers, so the asserts below also show that those from the garage
    // outlived the change of scene.
    Load("Demo", R"({"objects": [{"name": "Demo", "components": [{"type": "Demo"}]}]})");
    // Raw pointers are kept to compare identity later: the surviving instance must be this very
    // object, not a fresh one that took over the static Instance.
    auto* g = GoogleMobileAdsDemoScript::Instance.get();
    auto* f = FaceBookAdsScript::Instance.get();
    auto* a = AdController::Instance.get();
    auto* d = Demo::Instance.get();
    ASSERT_TRUE(g && f && a && d);
    Load("Later", std::string("{\"objects\": [") + testing_ads::kManagers +
                      R"(, {"name": "Demo", "components": [{"type": "Demo"}]}]})");
    // The duplicates get two frames to start, notice the existing instance and be destroyed.
    // Checking the object counts straight after the load could still find two of each.
    Frames(2);
    EXPECT_EQ(GoogleMobileAdsDemoScript::Instance.get(), g);
    EXPECT_EQ(FaceBookAdsScript::Instance.get(), f);
    EXPECT_EQ(AdController::Instance.get(), a);
    EXPECT_EQ(Demo::Instance.get(), d);
    EXPECT_EQ(FindObjectsOfType<GoogleMobileAdsDemoScript>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<FaceBookAdsScript>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<AdController>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Demo>().size(), 1u);
    // The social-network SDK is initialised whichever copy ran.
    EXPECT_TRUE(audience::AudienceNetworkAds::IsInitialized());
}

TEST_F(AdManagersTest, EmptyInterstitialIdLogsAndRequestsNothing) {
    LoadGarage();
    G().InterstitialId = "";
    G().RewardedId = "";
    // Forgets whatever was requested while the scene started, so the list below holds just what
    // the two calls with empty identifiers cause.
    TestNetwork::ClearRequests();
    G().RequestInterstitial();
    G().RequestRewardBasedVideo();
    // One second is well past the 0.2 s latency of the fixture, so an ad that had been requested
    // after all would have loaded by the last check.
    Seconds(1);
    EXPECT_TRUE(log.Contains("Interstital id ============== "));
    EXPECT_TRUE(log.Contains("Rewarded id ============== "));
    EXPECT_TRUE(TestNetwork::Requests().empty());
    EXPECT_FALSE(InterstitialChoice::AdNetworkLoaded());
}

// Each row loads an interstitial, marks it as coming from the video offer or not, shows and closes
// it, then reads the wallet. A coin offer adds 1000 (250 becomes 1250), a booster offer adds 3 (2
// becomes 5), and without the mark nothing changes.
TEST_F(AdManagersTest, InterstitialClosedFromTheVideoOfferPaysTheReward) {
    struct Case {
        Net net;
        const char* videoFor;
        bool watched;
        int coins;  ///< "TotalCoins" after, from 250
        int boosts; ///< "ExtraBoosterNo" after, from 2
    };
    const Case cases[] = {
        {Net::Ad, "coin", true, 1250, 2},       {Net::Ad, "booster", true, 250, 5},
        {Net::Ad, "coin", false, 250, 2},       {Net::Social, "coin", true, 1250, 2},
        {Net::Social, "booster", true, 250, 5}, {Net::Social, "booster", false, 250, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(NetName(c.net)) + " " + c.videoFor +
                     (c.watched ? " watched" : " not watched"));
        // The framework has already run SetUp once and will run TearDown once more at the end, so
        // the pair here replaces the current environment in that order. Without it, coins paid in
        // one row would carry into the next.
        TearDown();
        SetUp();
        LoadGarage();
        Prefs::SetInt(keys::TotalCoins, 250);
        Prefs::SetInt(keys::ExtraBoosterNo, 2);
        // Both managers hold their own copy of the offer's kind; setting both lets the row work
        // whichever network shows the ad.
        G().videoFor = F().videoFor = c.videoFor;
        LoadInterstitial(c.net);
        // Set after the load and before the show: this flag is what makes the close pay the
        // reward, and the close has to clear it again so that the next ordinary interstitial pays
        // nothing.
        MainUtility::Instance->watchAdClick = c.watched;
        Show(c.net);
        Frames(2);
        ASSERT_TRUE(TestNetwork::ShownAd());
        ASSERT_TRUE(TestNetwork::CloseShownAd());
        Frames(2);
        EXPECT_EQ(Prefs::GetInt(keys::TotalCoins, 0), c.coins);
        EXPECT_EQ(Prefs::GetInt(keys::ExtraBoosterNo, 0), c.boosts);
        // The fixture's label starts at "0" and is written when coins are paid, not when the
        // stored balance is set. In rows without a coin reward it therefore still reads "0"
        // although 250 coins are stored.
        EXPECT_EQ(Obj("CoinTXT").GetComponent<Text>()->text, c.coins == 1250 ? "1250" : "0");
        EXPECT_FALSE(MainUtility::Instance->watchAdClick);
        // The close loads the next interstitial.
        EXPECT_TRUE(RunUntil([&] { return Loaded(c.net); }, 60));
    }
}

// Runs two situations for each network. With an ad up, the level starts at opening for the ad
// network and at closing for the social one; with no ad loaded, the show call itself starts it.
TEST_F(AdManagersTest, WaitingLevelStartsOnOpenForTheAdNetworkOnCloseForTheSocialOneAtOnceWithoutAd) {
    for (Net net : {Net::Ad, Net::Social}) {
        SCOPED_TRACE(NetName(net));
        TearDown();
        SetUp();
        LoadGarage();
        LoadInterstitial(net);
        // Marks a level as waiting for the ad. It is set after the load, so that the show is the
        // step that uses it up.
        LevelSelect::Instance->gotoLevels = true;
        // Looked up before the show, since the garage objects go away once the level's scene
        // replaces them.
        GameObject& spinner = Obj("Loading").child(0);
        Show(net);
        Frames(1); // opened; the level, if started, loads behind the ad
        ASSERT_TRUE(TestNetwork::ShownAd());
        // While the ad is still up the answer must differ: true for the ad network, false for the
        // social one, whose level waits for the close.
        EXPECT_EQ(LevelStarted(), net == Net::Ad);
        EXPECT_EQ(spinner.activeSelf(), net == Net::Ad);
        TestNetwork::CloseShownAd();
        Frames(1);
        EXPECT_EQ(log.Count("levelName---Level"), 1u); // exactly one start either way
        // The Level scene has no LevelSelect, so Instance may already be null here. That is fine;
        // what must not remain is a live one with its flag still set, which could start the level
        // again.
        EXPECT_FALSE(LevelSelect::Instance && LevelSelect::Instance->gotoLevels);

        // No ad loaded: the show request starts the level at once and asks for a new ad.
        TearDown();
        SetUp();
        LoadGarage();
        LevelSelect::Instance->gotoLevels = true;
        TestNetwork::ClearRequests();
        Show(net);
        // No frame runs between the show and this check, so the start has to happen inside the
        // call.
        EXPECT_EQ(log.Count("levelName---Level"), 1u);
        // The not-ready message belongs to the ad network's manager; the social one takes the same
        // path without logging it.
        EXPECT_EQ(log.Contains("Interstitial is not ready yet"), net == Net::Ad);
        ASSERT_EQ(TestNetwork::Requests().size(), 1u);
        EXPECT_EQ(TestNetwork::Requests()[0].format, ads::AdFormat::Interstitial);
    }
}

TEST_F(AdManagersTest, VideoOfferShowsOneOfThreePanels) {
    for (Net net : {Net::Ad, Net::Social}) {
        // G() and F() are evaluated at each call, so the lambda keeps working after the reloads
        // below have replaced the managers.
        auto check = [&] { net == Net::Ad ? G().CheckVideo() : F().CheckVideo(); };
        SCOPED_TRACE(NetName(net));

        // Offline: only the no-internet panel.
        TearDown();
        SetUp();
        LoadGarage();
        // Has to follow SetUp, which resets the settings and points this probe back at the live
        // server.
        AdSettings::Current().videoProbeUrl = testing_ads::DeadUrl();
        G().videoFor = F().videoFor = "coin";
        check();
        Frames(2);
        EXPECT_TRUE(Active("RewardDialog"));
        EXPECT_FALSE(Active("RewardDialog/Body/MessagePanel"));
        EXPECT_FALSE(Active("RewardDialog/Body/OfferPanel"));
        EXPECT_TRUE(Active("RewardDialog/Body/NoInternetPanel"));

        // With an ad: the offer (booster here), the dialog becomes the current one, the outer object hides.
        TearDown();
        SetUp();
        LoadGarage();
        G().videoFor = F().videoFor = "booster";
        // The ad is in place before the check, so the offer can appear without any polling.
        LoadInterstitial(net);
        check();
        Frames(2);
        EXPECT_FALSE(Active("RewardDialog/Body/MessagePanel"));
        EXPECT_TRUE(Active("RewardDialog/Body/OfferPanel"));
        EXPECT_FALSE(Active("RewardDialog/Body/NoInternetPanel"));
        EXPECT_FALSE(Active("RewardDialog/Body/OfferPanel/CoinOffer"));
        EXPECT_TRUE(Active("RewardDialog/Body/OfferPanel/BoosterOffer"));
        EXPECT_FALSE(Active("Menu/OuterTouchButton"));
        // The waiting text is written even though its panel is hidden in this case, which makes it
        // possible to tell this path from the one without a video.
        EXPECT_EQ(Message(), "Please wait video not ready yet...");
        EXPECT_EQ(MainUtility::Instance->dialogName, "RewardDialog");
        EXPECT_TRUE(Loaded(net)); // still showable

        // Without one: the message, polled every 0.5 s until the ad the check asked for arrives 3 s later.
        TearDown();
        SetUp();
        LoadGarage();
        // Must come after SetUp, which puts the latency back to 0.2 s. Three seconds leaves room
        // for several polls that find nothing before the ad arrives.
        TestNetwork::Settings(net == Net::Ad ? ads::Network::MobileAds : ads::Network::AudienceNetwork)
            .latencySeconds = 3.0f;
        G().videoFor = F().videoFor = "coin";
        check();
        Frames(2);
        EXPECT_TRUE(Active("RewardDialog/Body/MessagePanel"));
        EXPECT_TRUE(Active("RewardDialog/Body/MessagePanel/NoVideo"));
        EXPECT_FALSE(Active("RewardDialog/Body/OfferPanel"));
        EXPECT_EQ(Message(), "No video ads available right now!\n");
        // About 2.5 s have passed since the check, less than the 3 s latency, so the offer must
        // still be hidden.
        Seconds(2.5f);
        EXPECT_FALSE(Active("RewardDialog/Body/OfferPanel"));
        ASSERT_TRUE(RunUntil([&] { return Loaded(net); }, 60));
        // Slightly more than one polling interval: wherever in the 0.5 s cycle the ad arrived, one
        // more poll has seen it by now.
        Seconds(0.55f);
        EXPECT_TRUE(Active("RewardDialog/Body/OfferPanel"));
        EXPECT_FALSE(Active("RewardDialog/Body/MessagePanel"));
    }
}

// The ad is loaded in the garage, where no wallet exists, and handed over two scenes' worth of
// state later: the manager holds it until the wallet's start has set home.
TEST_F(AdManagersTest, NativeAdReachesTheWalletOnlyOnceHomeIsSet) {
    LoadGarage();
    G().RequestNativeAd();
    ASSERT_TRUE(RunUntil([&] { return G().nativeLoaded; }, 60));
    EXPECT_TRUE(log.Contains("Native Ad ===================================== True"));
    Seconds(1);
    // nativeLoaded doubles as the mark of an ad not yet handed over. A second of frames must not
    // clear it while home is false.
    EXPECT_TRUE(G().nativeLoaded); // no wallet screen yet

    Load("Wallet", kWallet); // its start sets home
    Frames(1);
    EXPECT_TRUE(AdController::home);
    // The frame before let the wallet start and set home; this further frame gives the manager an
    // update in which it sees home and fills the panel.
    Frames(1);
    EXPECT_FALSE(G().nativeLoaded);
    EXPECT_TRUE(Obj("Wallet/NativePanel").activeSelf());
    auto& wallet = *FirstSceneController::Instance;
    // Texts and textures are compared with the ad's own getters, so the test does not depend on
    // the content the test network makes up.
    EXPECT_EQ(wallet.adHeadline->text, G().adNative->GetHeadlineText());
    EXPECT_EQ(wallet.adCallToAction->text, "Install");
    EXPECT_EQ(wallet.adAdvertiser->text, G().adNative->GetAdvertiserText());
    EXPECT_EQ(wallet.adIcon->texture, G().adNative->GetIconTexture());
    EXPECT_EQ(wallet.adChoices->texture, G().adNative->GetAdChoicesLogoTexture());
    const auto& views = G().adNative->registeredViews();
    // Five views go with the wallet's five asset fields beside the panel. The call-to-action view
    // must be the very object on screen, as registration is what ties the asset to it.
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(views.at(mobileads::NativeAsset::CallToAction).get(), &Obj("Wallet/NativePanel/Cta"));
}

TEST_F(AdManagersTest, FailedNativeAdRetriesAfterAPauseThatDoublesAndResetsOnSuccess) {
    LoadGarage();
    auto& fill = TestNetwork::Settings(ads::Network::MobileAds);
    fill.fill = false;
    // With no latency each failure comes at once, so the gaps between requests measure the retry
    // pause alone.
    fill.latencySeconds = 0;
    std::vector<double> at;
    // The log line marks the moment of each request; the listener stamps it with real time as it
    // is written.
    int id = Log::AddListener([&](const std::string& line) {
        if (line.find("native load requested") != std::string::npos) at.push_back(Time::realtimeAsDouble());
    });
    G().RequestNativeAd();
    // With pauses of 1, 2, 4 and 8 s the requests fall at about 0, 1, 3, 7 and 15 s, so 16 s is
    // just enough for five of them.
    Seconds(16);
    EXPECT_TRUE(log.Contains("Native ad failed to load: No fill"));
    ASSERT_GE(at.size(), 5u);
    // Gap i is 2 to the power i - 1 seconds: 1 for i = 1, up to 8 for i = 4.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_NEAR(at[i] - at[i - 1], std::pow(2.0, static_cast<double>(i - 1)), 0.1) << i;
    fill.fill = true;
    // The pause after the fifth failure is 16 s, so the next try comes at about 31 s, some 15 s
    // from here; hence the much larger limit than in the other waits.
    ASSERT_TRUE(RunUntil([&] { return G().nativeLoaded; }, 60 * 20));
    EXPECT_FLOAT_EQ(G().nativeRetryDelay(), 1.0f);
    // The listener writes to the local vector by reference, so it must be gone before the vector
    // is destroyed.
    Log::RemoveListener(id);
}

TEST_F(AdManagersTest, BlockingOnlineTest) {
    LoadGarage();
    // The 404 page carries the marker in its body, so an empty result shows that the status is
    // checked before the text is used.
    EXPECT_EQ(G().GetHtmlFromUri(server->Url("/missing")), "");
    std::string home = G().GetHtmlFromUri(server->Url("/"));
    EXPECT_EQ(home, std::string(testing_ads::kHomePage).substr(0, 80));
    std::string shortPage = F().GetHtmlFromUri(server->Url("/short"));
    // The reader returns a fixed 80 characters: the 18 of this page are followed by 62 NUL
    // characters, which is why the expected string is padded rather than short.
    EXPECT_EQ(shortPage, std::string("schema.org/WebPage") + std::string(80 - 18, '\0'));
    EXPECT_EQ(G().GetHtmlFromUri(testing_ads::DeadUrl()), "");
    EXPECT_TRUE(G().checkInternetConnection1());
    EXPECT_TRUE(F().checkInternetConnection1());
    // The answer is a good 200, yet the result is offline, because the test looks for the marker
    // in the first 80 characters and not merely for a reply.
    AdSettings::Current().onlineTestUrl = server->Url("/plain"); // online, but no marker early on
    EXPECT_FALSE(G().checkInternetConnection1());
    AdSettings::Current().onlineTestUrl = server->Url("/slow");
    // The call blocks the thread, so it is timed with the system's steady clock rather than with
    // the engine's frame time.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(F().checkInternetConnection1());
    // The page takes 5 s to answer. Returning in under 3.5 s shows that the call gave up by its
    // own time limit instead of waiting for the page.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.5);
}

TEST_F(AdManagersTest, OneBannerPerRunAcrossBothNetworks) {
    LoadGarage();
    G().RequestBanner();
    F().LoadBanner();
    Seconds(1);
    EXPECT_TRUE(AdController::ShowingBanner);
    // Both networks have loaded a banner, as the two log lines below confirm, but a single one is
    // visible: the second to arrive finds the place taken.
    EXPECT_EQ(TestNetwork::VisibleBanners().size(), 1u);
    EXPECT_TRUE(G().bannerView->IsVisible()); // the first to load (requested first, same latency)
    EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
    EXPECT_TRUE(log.Contains("Banner loaded and is valid."));
    // A later banner load of either network is not shown.
    G().Destry_Banner();
    F().LoadBanner();
    Seconds(1);
    // Removing the visible banner does not free the place for another, so the new load leaves the
    // screen without any.
    EXPECT_TRUE(TestNetwork::VisibleBanners().empty());
}

TEST_F(AdManagersTest, DemoRequestsUseItsUnitsAndTestDevices) {
    for (bool testAds : {true, false}) {
        SCOPED_TRACE(testAds ? "test ads" : "own ads");
        TearDown();
        SetUp();
        // Demo is loaded without the managers, so the two requests found below are its own:
        // rewarded first, then interstitial.
        Load("Demo",
             std::string(R"({"objects": [{"name": "Demo", "components": [{"type": "Demo", "_isTestAds": )") +
                 (testAds ? "true" : "false") + "}]}]}");
        Frames(1);
        const AdSettings& s = AdSettings::Current();
        const auto& r = TestNetwork::Requests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].format, ads::AdFormat::Rewarded);
        EXPECT_EQ(r[1].format, ads::AdFormat::Interstitial);
        EXPECT_EQ(r[0].unitId, testAds ? s.googleRewardedId : s.demoRewardedId);
        EXPECT_EQ(r[1].unitId, testAds ? s.googleInterstitialId : s.demoInterstitialId);
        // The expected test device is this machine's identifier in upper case, listed after the
        // simulator entry. The cast to unsigned char is needed because toupper is undefined for
        // negative values.
        std::string device = DeviceUniqueIdentifier();
        for (auto& ch : device)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r[1].testDevices, (std::vector<std::string>{"SIMULATOR", device}));
        Demo::Instance->RequestBanner();
        EXPECT_EQ(Demo::Instance->bannerView->adUnitId(), testAds ? s.googleBannerId : s.demoBannerId);
    }
}

TEST_F(AdManagersTest, InterstitialChoiceVariants) {
    using Shown = InterstitialChoice::Shown;
    // One row serves both functions: byDisplayAd is what Show returns and fixedOrder what
    // ShowFixedOrder returns for the same stored choice and the same loaded ads.
    struct Case {
        const char* displayAd;
        bool adLoaded, socialLoaded;
        Shown byDisplayAd, fixedOrder;
    };
    // The rows differ between the two functions just where "Facebook" is stored and both ads are
    // loaded: Show follows the setting, ShowFixedOrder still takes the ad network. When one ad is
    // missing, both fall back to the other.
    const Case cases[] = {
        {"Admob", true, true, Shown::AdNetwork, Shown::AdNetwork},
        {"Facebook", true, true, Shown::SocialNetwork, Shown::AdNetwork},
        {"", false, true, Shown::SocialNetwork, Shown::SocialNetwork},
        {"Admob", false, true, Shown::SocialNetwork, Shown::SocialNetwork},
        {"", true, false, Shown::AdNetwork, Shown::AdNetwork},
        {"Admob", false, false, Shown::None, Shown::None},
    };
    for (const auto& c : cases) {
        for (bool fixed : {false, true}) {
            SCOPED_TRACE(std::string(c.displayAd) + (c.adLoaded ? " ad" : "") +
                         (c.socialLoaded ? " social" : "") + (fixed ? " fixed order" : " by displayAd"));
            TearDown();
            SetUp();
            LoadGarage();
            Prefs::SetString(keys::displayAd, c.displayAd);
            if (c.adLoaded) LoadInterstitial(Net::Ad);
            if (c.socialLoaded) LoadInterstitial(Net::Social);
            // Drops the requests that loaded the ads for this row, so the count at the end covers
            // what the choice itself asked for.
            TestNetwork::ClearRequests();
            Shown shown = fixed ? InterstitialChoice::ShowFixedOrder() : InterstitialChoice::Show();
            EXPECT_EQ(shown, fixed ? c.fixedOrder : c.byDisplayAd);
            Frames(2);
            // Checks the returned value against what is really on screen, both whether an ad is up
            // and which network it came from.
            auto up = TestNetwork::ShownAd();
            EXPECT_EQ(up != nullptr, shown != Shown::None);
            if (up) {
                EXPECT_EQ(up->network() == ads::Network::MobileAds, shown == Shown::AdNetwork);
            }
            // Loads asked for: both when none showed; the ad network's after the fixed order fell back.
            size_t expected = shown == Shown::None ? 2 : (fixed && shown == Shown::SocialNetwork ? 1 : 0);
            // With "Admob" stored and only the social ad loaded, Show expects 0 requests and
            // ShowFixedOrder 1; with neither loaded, both expect 2.
            EXPECT_EQ(TestNetwork::Requests().size(), expected);
        }
    }
}

TEST_F(AdManagersTest, NoManagersMeansNobodyIsAsked) {
    Load("Empty", R"({"objects": [{"name": "Nothing"}]})");
    EXPECT_EQ(InterstitialChoice::Show(), InterstitialChoice::Shown::None);
    EXPECT_EQ(InterstitialChoice::ShowFixedOrder(), InterstitialChoice::Shown::None);
    // With no managers and no LevelSelect in the scene, both helpers must cope with missing
    // instances. The reward is still stored: 0 coins plus 1000, without a label to update.
    adhelpers::StartWaitingLevel();
    adhelpers::PayVideoReward("coin");
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins, 0), 1000);
    EXPECT_TRUE(TestNetwork::Requests().empty());
}

TEST_F(AdManagersTest, ClosingAReplacedInterstitialDisposesOnlyTheAdThatClosed) {
    LoadGarage();
    LoadInterstitial(Net::Social);
    Show(Net::Social);
    Frames(1);
    ASSERT_TRUE(TestNetwork::ShownAd());
    // From here the manager's interstitialAd refers to the newer ad, while the older one is still
    // up. The close handler therefore cannot take that member to be the ad that closed.
    F().LoadInterstitial(); // a newer ad replaces the one on screen
    ASSERT_TRUE(RunUntil([&] { return F().isInterstitialLoaded; }, 120));
    // Keeps its own handle, so the newer ad can still be examined after the close, whatever the
    // manager does with its member.
    auto newer = F().interstitialAd;
    ASSERT_TRUE(newer && newer->IsValid());
    TestNetwork::CloseShownAd();
    Frames(1);
    EXPECT_TRUE(newer->IsValid()) << "the close of the old ad must not dispose the newer one";
}
