// The local test network behind both ad SDK layers: fill, failures, offline, overlays, countdowns.
#include "ads/AdsFixture.h"

#include "platform/ads/MobileAds.h"
#include "platform/ads/TestAdViews.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using namespace eng;
using namespace eng::ads;
using testing_ads::AdsTest;

namespace {

// Runs ad objects against the process-wide TestNetwork, with a new scene for each test. LoadAd and
// Show only start something; the answer comes back through the ad's events while the test moves
// time on with Frames, Seconds or RunUntil, so a check on an event follows such a step. A shown ad
// appears in the scene as the TestAdOverlay object, which the tests find by name and press or
// read. Settings, logged requests and the ad on show are shared state in TestNetwork, so what one
// ad leaves there affects the next.
class TestNetworkTest : public AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        NewSceneForAds();
    }
    void NewSceneForAds() { runtime->NewScene("Ads"); }
};

} // namespace

TEST_F(TestNetworkTest, LoadOutcomes) {
    struct Case {
        const char* name;
        bool fill;
        bool offline;
        bool deadProbe;
        std::string unit;
        std::string failure; ///< "" = fills
    };
    // The offline and probe rows keep fill on, so they also show that a network failure wins over
    // available fill. "No inventory" is the text the test itself puts in failureText.
    const Case cases[] = {
        {"fills", true, false, false, "unit", ""},
        {"no fill", false, false, false, "unit", "No inventory"},
        {"offline flag", true, true, false, "unit", "Network Error"},
        {"probe unreachable", true, false, true, "unit", "Network Error"},
        {"empty unit", true, false, false, "", "Invalid ad unit id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left, including the request log: exactly one request is
        // expected per row.
        TestNetwork::Reset();
        auto& n = TestNetwork::Settings(Network::MobileAds);
        n.fill = c.fill;
        n.failureText = "No inventory";
        // The latency lies between the two checks below: nothing may have arrived at 0.4 s, and
        // the answer must be there at 0.6 s.
        n.latencySeconds = 0.5f;
        TestNetwork::Global().offline = c.offline;
        TestNetwork::Global().probeUrl = c.deadProbe ? testing_ads::DeadUrl() : server->Url("/");
        auto ad = std::make_shared<mobileads::InterstitialAd>(c.unit);
        bool loaded = false;
        std::string failure;
        ad->OnAdLoaded += [&] { loaded = true; };
        ad->OnAdFailedToLoad += [&](const mobileads::AdFailedToLoadEventArgs& e) { failure = e.Message; };
        ad->LoadAd(mobileads::AdRequest::Builder().AddTestDevice("D1").Build());
        Seconds(0.4f);
        EXPECT_FALSE(loaded || !failure.empty()) << "answered before the latency";
        Seconds(0.2f);
        // A row with no failure text must load, and any other must not; the event, the message and
        // IsLoaded have to agree.
        EXPECT_EQ(loaded, c.failure.empty());
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(ad->IsLoaded(), c.failure.empty());
        // Failing rows log their request too, even the one with an empty unit. This must be an
        // ASSERT because the next line indexes the first entry.
        ASSERT_EQ(TestNetwork::Requests().size(), 1u);
        EXPECT_EQ(TestNetwork::Requests()[0].testDevices, std::vector<std::string>{"D1"});
    }
}

TEST_F(TestNetworkTest, InterstitialOverlayOpensAndClosesByItsButtonOrByTime) {
    auto ad = std::make_shared<mobileads::InterstitialAd>("unit");
    std::vector<std::string> events;
    ad->OnAdOpening += [&] { events.push_back("opened"); };
    ad->OnAdClosed += [&] { events.push_back("closed"); };
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }, 60));
    ad->Show();
    EXPECT_TRUE(events.empty()); // never inside the call
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    auto overlay = GameObject::Find("TestAdOverlay");
    // Stops the test here on failure, since the overlay is dereferenced below to reach its Close
    // button.
    ASSERT_TRUE(overlay);
    // A second full-screen ad can't go on top.
    auto other = std::make_shared<mobileads::InterstitialAd>("other");
    other->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return other->IsLoaded(); }, 60));
    // The refused Show does not use this ad up: it is shown further down without another LoadAd.
    other->Show();
    EXPECT_EQ(TestNetwork::ShownAd()->unitId(), "unit");

    // The player's close button.
    overlay->FindChild("Close")->GetComponent<Button>()->onClick.Invoke("test");
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_FALSE(GameObject::Find("TestAdOverlay"));
    EXPECT_FALSE(ad->IsLoaded()); // shown once; load again to show again

    // Headless, a shown ad also closes by itself after the set time; the operation closes it too.
    TestNetwork::Global().headlessAutoCloseSeconds = 2.0f;
    other->Show();
    Frames(1);
    ASSERT_TRUE(TestNetwork::ShownAd());
    // With a 2 s limit the ad must still be up just after 1.9 s and gone after 2.1 s.
    Seconds(1.9f);
    EXPECT_TRUE(TestNetwork::ShownAd());
    Seconds(0.2f);
    EXPECT_FALSE(TestNetwork::ShownAd());
    // Looks up the registered type, not the scene object, which is already gone at this point.
    const Operation* close = TypeRegistry::Get().Find("TestAdOverlay")->FindOperation("Close");
    EXPECT_NE(close, nullptr);
}

TEST_F(TestNetworkTest, RewardedAdEarnsAfterItsCountdownAndNotWhenClosedEarly) {
    // With a negative time the ad does not close by itself here: the watched pass still finds its
    // overlay after more than three seconds.
    TestNetwork::Global().headlessAutoCloseSeconds = -1;
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "closed early" : "watched");
        auto ad = std::make_shared<mobileads::RewardedAd>("unit");
        int rewards = 0;
        std::string failedToShow;
        ad->OnUserEarnedReward += [&](const mobileads::Reward&) { ++rewards; };
        ad->OnAdFailedToShow += [&](const mobileads::AdErrorEventArgs& e) { failedToShow = e.Message; };
        // Showing too soon is reported through OnAdFailedToShow a frame later, and the same ad can
        // still be loaded and shown afterwards.
        ad->Show(); // not loaded yet
        Frames(1);
        EXPECT_EQ(failedToShow, "Ad is not ready");
        ad->LoadAd({});
        ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }, 60));
        ad->Show();
        Frames(2);
        auto overlay = GameObject::Find("TestAdOverlay");
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->FindChild("Countdown")->GetComponent<Text>()->text, "Reward in 3");
        // The countdown starts at 3, so 1 s leaves it unfinished and 3.1 s takes it just past the
        // end.
        Seconds(early ? 1.0f : 3.1f);
        if (early) TestNetwork::CloseShownAd();
        Frames(2);
        // In the watched pass the ad is still open here, so the reward comes from the countdown
        // ending and not from the closing.
        EXPECT_EQ(rewards, early ? 0 : 1);
        if (!early) {
            EXPECT_EQ(GameObject::Find("TestAdOverlay/Countdown")->GetComponent<Text>()->text,
                      "Reward earned");
            // Only one full-screen ad can be up at a time, so the watched ad must go before the
            // next pass calls Show.
            TestNetwork::CloseShownAd();
            Frames(1);
        }
    }
}

TEST_F(TestNetworkTest, ADestroyedAdReportsNothing) {
    auto ad = std::make_shared<mobileads::InterstitialAd>("unit");
    bool loaded = false;
    ad->OnAdLoaded += [&] { loaded = true; };
    ad->LoadAd({});
    ad->Destroy();
    Seconds(1);
    EXPECT_FALSE(loaded);
    // And one that dies with its last reference while its event waits.
    auto gone = std::make_shared<mobileads::InterstitialAd>("unit");
    gone->OnAdLoaded += [&] { loaded = true; };
    gone->LoadAd({});
    Seconds(0.19f);
    // Drops the only owner. The handler captures the flag and not the ad, so it does not keep the
    // ad alive.
    gone.reset();
    Seconds(1);
    EXPECT_FALSE(loaded);
}
