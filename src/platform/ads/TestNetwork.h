#pragma once
// The local test network behind both ad SDK layers (MobileAds.h, AudienceNetwork.h). It serves house
// ads so every ad path can be played and tested without the networks' plug-ins:
//
//   - a load fills after a short latency, or fails with a message (set per network: fill on/off,
//     latency, failure text); offline (the probe URL unreachable, or the offline flag) nothing fills;
//   - an interstitial shows as a full-screen overlay with a close button: it opens, and closes when
//     the player (or a script: TestAdOverlay.Close, TestNetwork::CloseShownAd) closes it;
//   - a rewarded ad shows a countdown, then earns its reward; it closes like an interstitial;
//   - a banner is a strip at the bottom of the screen while it is shown;
//   - a native ad carries an icon, an AdChoices logo, a headline, a call to action and an advertiser.
//
// Headless, a shown full-screen ad also closes by itself after `headlessAutoCloseSeconds`.
// All times are unscaled seconds (virtual in headless runs), so a paused game still loads ads.
//
// Every event is queued and delivered on the main thread at frame step 1 (the "ads" subsystem), one
// frame or more after the call that caused it, never inside that call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/net/Http.h"

namespace eng {
class GameObject;
}

namespace eng::ads {

enum class Network { MobileAds, AudienceNetwork };
enum class AdFormat { Banner, Interstitial, Rewarded, Native };
const char* NetworkName(Network n);
const char* FormatName(AdFormat f);

/// Fill of one network (tests change these).
struct NetworkSettings {
    bool fill = true;             ///< false: every load fails with `failureText`
    float latencySeconds = 0.25f; ///< s >= 0, unscaled: from the load call to its result
    std::string failureText = "No fill";
};

/// Settings shared by both networks.
struct TestNetworkSettings {
    bool offline = false; ///< true: nothing fills ("Network Error")
    /// Page fetched at each load; a transport error means offline. Empty: no probe.
    std::string probeUrl;
    float rewardCountdownSeconds = 3.0f;   ///< s > 0, unscaled: a rewarded ad earns its reward after this
    float headlessAutoCloseSeconds = 5.0f; ///< s, unscaled; < 0: a headless ad stays until closed
};

/// The states of one ad.
enum class AdState {
    Idle,         ///< created, no load asked
    Loading,      ///< a load is in flight
    Loaded,       ///< filled; can be shown
    FailedToLoad, ///< the last load failed
    Showing,      ///< on screen (banner visible, or full-screen overlay up)
    Closed,       ///< a full-screen ad was closed; load again to show again
    Destroyed,    ///< disposed: no more events
};

/// Events a test ad reports to its SDK layer (each layer maps them to its own event names).
enum class AdSignal {
    Loaded,
    FailedToLoad,
    Opened,
    Closed,
    Rewarded,
    FailedToShow,
    Impression,
    Clicked,
    LeftApplication,
    ServerValidated,
};

/// One ad of the test network. The SDK layers derive from it and turn signals into their events.
class TestAd : public std::enable_shared_from_this<TestAd> {
  public:
    TestAd(Network network, AdFormat format, std::string unitId);
    virtual ~TestAd() = default;
    TestAd(const TestAd&) = delete;
    TestAd& operator=(const TestAd&) = delete;

    Network network() const { return m_network; }
    AdFormat format() const { return m_format; }
    const std::string& unitId() const { return m_unitId; }
    AdState state() const { return m_state; }
    bool isLoaded() const { return m_state == AdState::Loaded; }
    bool isShowing() const { return m_state == AdState::Showing; }
    bool isDestroyed() const { return m_state == AdState::Destroyed; }
    /// Test devices named by the request of the last load.
    const std::vector<std::string>& testDevices() const { return m_testDevices; }

    /// Starts a load (also of a loaded ad: it loads anew). Recorded in TestNetwork::Requests().
    /// A non-empty `failure` makes it fail with that message (an SDK that refuses the load).
    void StartLoad(std::vector<std::string> testDevices = {}, std::string failure = {});
    /// Puts a loaded ad on screen. Full-screen ads: false (and nothing happens) when not loaded or
    /// when another full-screen ad is up. A banner may be shown before it has loaded: it appears
    /// once it fills.
    bool StartShow();
    /// Takes a banner off screen (it stays loaded).
    void Hide();
    /// Closes a full-screen ad that is up (the player's close button).
    void CloseByPlayer();
    /// The player taps the ad.
    void ClickByPlayer();
    /// No more events; an overlay or banner strip goes away.
    void Dispose();
    /// A banner that should be on screen (shown, whether it has filled yet or not).
    bool wantsVisible() const { return m_wantVisible; }

    /// Seconds left of a rewarded ad's countdown (0 once earned or for other formats).
    float countdownLeft() const;
    bool rewardEarned() const { return m_rewardEarned; }

    /// Class name for messages ("InterstitialAd").
    virtual const char* className() const = 0;
    /// Delivers one signal to the SDK layer's events (main thread, frame step 1, guarded).
    virtual void Deliver(AdSignal signal, const std::string& message) = 0;

  private:
    friend class TestNetwork;
    void Tick(double now, bool headless);
    void Post(AdSignal signal, std::string message = {});

    const Network m_network;
    const AdFormat m_format;
    const std::string m_unitId;
    AdState m_state = AdState::Idle;
    bool m_wantVisible = false;
    std::vector<std::string> m_testDevices;
    double m_loadDue = 0; ///< unscaled s: when the load answers
    double m_shownAt = 0; ///< unscaled s
    bool m_rewardEarned = false;
    std::string m_failure; ///< set by the SDK layer: the load fails with it
    WebRequestPtr m_probe;
};

/// One load the game asked for (tests read them).
struct AdRequestRecord {
    Network network;
    AdFormat format;
    std::string unitId;
    std::vector<std::string> testDevices;
};

class TestNetwork {
  public:
    static NetworkSettings& Settings(Network network);
    static TestNetworkSettings& Global();
    /// Settings back to their defaults; pending events, records and overlays dropped (tests).
    static void Reset();

    /// The full-screen ad on screen, or nullptr.
    static std::shared_ptr<TestAd> ShownAd();
    /// Closes the full-screen ad on screen (script, test, the overlay's close button). False if none.
    static bool CloseShownAd();
    /// Banners that are on screen and filled.
    static std::vector<std::shared_ptr<TestAd>> VisibleBanners();

    /// Every load asked for since the last Reset / ClearRequests, in order.
    static const std::vector<AdRequestRecord>& Requests();
    static void ClearRequests();

    /// Main thread, frame step 1: finishes due loads, runs countdowns and headless auto-close,
    /// then delivers the queued events.
    static void Tick();

  private:
    friend class TestAd;
    static void Track(const std::shared_ptr<TestAd>& ad);
    static void Queue(std::weak_ptr<TestAd> ad, AdSignal signal, std::string message);
    static void SyncViews();
};

} // namespace eng::ads
