/*
 * Simulates two ad networks inside the app. Ad calls change a TestAd's state at once, while the
 * outcome is queued as signals that reach handlers later. A load leads from Loading to Loaded or
 * FailedToLoad, a full-screen ad goes on to Showing and Closed, and Dispose ends it in Destroyed.
 * One shared State holds the settings, the tracked ads, the queue and the ad on screen.
 * TestNetwork::Tick, run by the subsystem registered at the end, advances the ads, then updates
 * the views, then delivers the queue.
 */
#include "platform/ads/TestNetwork.h"

#include "platform/ads/TestAdViews.h"

#include <algorithm>

#include "BuildSettings.h"
#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"

namespace eng::ads {

namespace {

struct Pending {
    // Weak, so a waiting event does not keep its ad alive; if the last owner lets go first, Tick
    // drops the event.
    std::weak_ptr<TestAd> ad;
    AdSignal signal;
    std::string message;
};

struct State {
    // Indexed by the Network value cast to int, so a third network would need a larger array and
    // another line in Reset.
    NetworkSettings networks[2];
    TestNetworkSettings global;
    std::vector<std::weak_ptr<TestAd>> ads;
    std::vector<Pending> queue;
    // Kept between frames so a frame's tick allocates nothing.
    std::vector<std::weak_ptr<TestAd>> ticking; ///< the ads being ticked
    std::vector<Pending> delivering;            ///< the events being delivered
    std::vector<AdRequestRecord> requests;
    std::weak_ptr<TestAd> shown; ///< the full-screen ad on screen
    bool viewsDirty = false;     ///< the overlay or banner strip must be brought in line
};

TestNetworkSettings DefaultGlobal() {
    TestNetworkSettings g;
    g.probeUrl = build::kProbeUrl;
    return g;
}

// Built on first use, so it is ready even for code that runs during static initialisation.
State& S() {
    static State s = [] {
        State st;
        st.global = DefaultGlobal();
        return st;
    }();
    return s;
}

double Now() {
    return Time::realtimeAsDouble();
}

// Having no runtime counts as headless, so a tick without one also waits for probes and closes ads
// by itself.
bool Headless() {
    auto* rt = Runtime::Current();
    return !rt || rt->headless();
}

const char* SignalName(AdSignal s) {
    switch (s) {
    case AdSignal::Loaded:
        return "Loaded";
    case AdSignal::FailedToLoad:
        return "FailedToLoad";
    case AdSignal::Opened:
        return "Opened";
    case AdSignal::Closed:
        return "Closed";
    case AdSignal::Rewarded:
        return "Rewarded";
    case AdSignal::FailedToShow:
        return "FailedToShow";
    case AdSignal::Impression:
        return "Impression";
    case AdSignal::Clicked:
        return "Clicked";
    case AdSignal::LeftApplication:
        return "LeftApplication";
    case AdSignal::ServerValidated:
        return "ServerValidated";
    }
    return "?";
}

bool FullScreen(AdFormat f) {
    return f == AdFormat::Interstitial || f == AdFormat::Rewarded;
}

} // namespace

const char* NetworkName(Network n) {
    return n == Network::MobileAds ? "MobileAds" : "AudienceNetwork";
}

const char* FormatName(AdFormat f) {
    switch (f) {
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Rewarded:
        return "rewarded";
    case AdFormat::Native:
        return "native";
    }
    return "?";
}

// ---- one ad ----

TestAd::TestAd(Network network, AdFormat format, std::string unitId)
    : m_network(network), m_format(format), m_unitId(std::move(unitId)) {}

// Calling this again while loading starts over: the delay is counted anew and the probe replaced.
// A loaded ad loses its fill until the new load succeeds. A non-empty `failure` makes the load end
// in FailedToLoad with that text.
void TestAd::StartLoad(std::vector<std::string> testDevices, std::string failure) {
    if (m_state == AdState::Destroyed) return;
    if (m_state == AdState::Showing && FullScreen(m_format)) return; // an ad on screen keeps its fill
    // Tracking is what makes Tick visit the ad. shared_from_this() requires that a shared_ptr
    // already owns it, so an ad on the stack cannot be loaded.
    TestNetwork::Track(shared_from_this());
    m_testDevices = std::move(testDevices);
    m_failure = std::move(failure);
    auto& s = S();
    s.requests.push_back({m_network, m_format, m_unitId, m_testDevices});
    Log::Info(std::string("[ads] ") + NetworkName(m_network) + " " + FormatName(m_format) +
              " load requested: '" + m_unitId + "'");
    m_state = AdState::Loading;
    m_rewardEarned = false;
    // A negative latency counts as zero. With 0.5 seconds, a load asked for at 10.0 is answered at
    // the first tick from 10.5 on.
    m_loadDue = Now() + std::max(0.0f, s.networks[static_cast<int>(m_network)].latencySeconds);
    m_probe.reset();
    // A real request stands in for reaching the ad server: Tick looks only at whether it ended in
    // an error, not at what came back. Without a probe the load depends on the settings alone.
    if (!s.global.offline && !s.global.probeUrl.empty()) {
        HttpOptions o;
        o.connectTimeoutSeconds = 1.0;
        o.timeoutSeconds = 2.0;
        o.maxResponseBytes = 256 * 1024;
        m_probe = Http::Get(s.global.probeUrl, o);
    }
}

bool TestAd::StartShow() {
    if (m_state == AdState::Destroyed) return false;
    if (m_format == AdFormat::Banner) {
        // Recorded even before the load is done; VisibleBanners leaves the banner out until it is
        // filled.
        m_wantVisible = true;
        TestNetwork::SyncViews();
        return true;
    }
    if (m_format == AdFormat::Native) return false;
    const char* refusal = nullptr;
    if (m_state != AdState::Loaded)
        refusal = "Ad is not ready";
    else if (auto other = S().shown.lock(); other && other.get() != this && other->isShowing())
        refusal = "Another ad is showing";
    if (refusal) {
        // A rewarded ad reports the refusal through the queue as well as the return value; an
        // interstitial only returns false.
        if (m_format == AdFormat::Rewarded) Post(AdSignal::FailedToShow, refusal);
        return false;
    }
    m_state = AdState::Showing;
    m_shownAt = Now();
    S().shown = shared_from_this();
    // Queued rather than called, so handlers run after the caller's Show has returned.
    Post(AdSignal::Opened);
    Post(AdSignal::Impression);
    TestNetwork::SyncViews();
    return true;
}

void TestAd::Hide() {
    if (m_format != AdFormat::Banner || !m_wantVisible) return;
    m_wantVisible = false;
    TestNetwork::SyncViews();
}

void TestAd::CloseByPlayer() {
    // A second press, or a close after disposal, stops here, so one showing posts Closed once.
    if (m_state != AdState::Showing || !FullScreen(m_format)) return;
    m_state = AdState::Closed;
    if (S().shown.lock().get() == this) S().shown.reset();
    Post(AdSignal::Closed);
    TestNetwork::SyncViews();
}

void TestAd::ClickByPlayer() {
    if (m_state == AdState::Destroyed) return;
    Post(AdSignal::Clicked);
    Post(AdSignal::LeftApplication);
}

// Signals already queued for this ad are not removed, but Tick skips them because the state is now
// Destroyed. Repeated calls do nothing.
void TestAd::Dispose() {
    if (m_state == AdState::Destroyed) return;
    m_state = AdState::Destroyed;
    m_wantVisible = false;
    m_probe.reset();
    if (S().shown.lock().get() == this) S().shown.reset();
    TestNetwork::SyncViews();
}

float TestAd::countdownLeft() const {
    if (m_format != AdFormat::Rewarded || m_state != AdState::Showing || m_rewardEarned) return 0.0f;
    // Shown at 100.0 with a countdown of 5 seconds, the ad has 1.8 left at 103.2.
    double left = m_shownAt + S().global.rewardCountdownSeconds - Now();
    return left > 0 ? static_cast<float>(left) : 0.0f;
}

void TestAd::Post(AdSignal signal, std::string message) {
    TestNetwork::Queue(weak_from_this(), signal, std::move(message));
}

// Handles the load, the reward and the headless close in that order. When the reward and the close
// fall due in the same tick, Rewarded is therefore queued before Closed.
void TestAd::Tick(double now, bool headless) {
    auto& s = S();
    if (m_state == AdState::Loading && now >= m_loadDue) {
        if (m_probe && !m_probe->isDone()) {
            // Headless runs wait for the probe in real time (bounded by its timeout), so the run gives
            // the same frames whatever the network's speed; window runs look again next frame.
            if (!headless) return;
            m_probe->WaitRealtime();
        }
        const NetworkSettings& n = s.networks[static_cast<int>(m_network)];
        // The first cause that applies wins: the failure given to StartLoad, no connection, a
        // missing unit id, then the network's own no-fill setting.
        std::string failure;
        if (!m_failure.empty())
            failure = m_failure;
        else if (s.global.offline || (m_probe && m_probe->isDone() && !m_probe->error().empty()))
            failure = "Network Error";
        else if (m_unitId.empty())
            failure = "Invalid ad unit id";
        else if (!n.fill)
            failure = n.failureText;
        m_probe.reset();
        if (failure.empty()) {
            m_state = AdState::Loaded;
            Post(AdSignal::Loaded);
            if (m_format == AdFormat::Banner) {
                // StartShow posts no impression for a banner, so one already asked to show gets it
                // when its fill arrives.
                if (m_wantVisible) Post(AdSignal::Impression);
                TestNetwork::SyncViews();
            }
        } else {
            m_state = AdState::FailedToLoad;
            Post(AdSignal::FailedToLoad, failure);
        }
    }
    if (m_state == AdState::Showing && m_format == AdFormat::Rewarded && !m_rewardEarned &&
        now >= m_shownAt + s.global.rewardCountdownSeconds) {
        // Limits the reward to one per showing; StartLoad clears the flag for the next fill.
        m_rewardEarned = true;
        Post(AdSignal::Rewarded);
        Post(AdSignal::ServerValidated);
    }
    if (m_state == AdState::Showing && FullScreen(m_format) && headless &&
        s.global.headlessAutoCloseSeconds >= 0) {
        // A rewarded ad stays up until its reward is due: with auto-close at 1 second and a
        // countdown of 5, it closes at 5 and an interstitial at 1. A negative auto-close setting
        // leaves the ad open.
        double closeAt = m_shownAt + s.global.headlessAutoCloseSeconds;
        if (m_format == AdFormat::Rewarded)
            closeAt = std::max(closeAt, m_shownAt + s.global.rewardCountdownSeconds);
        if (now >= closeAt) CloseByPlayer();
    }
}

// ---- the network ----

NetworkSettings& TestNetwork::Settings(Network network) {
    return S().networks[static_cast<int>(network)];
}

TestNetworkSettings& TestNetwork::Global() {
    return S().global;
}

void TestNetwork::Reset() {
    auto& s = S();
    // Ads are disposed before the list is cleared, so objects the game still holds end as
    // Destroyed and cannot load again.
    for (auto& w : s.ads)
        if (auto ad = w.lock()) ad->Dispose();
    s.networks[0] = NetworkSettings{};
    s.networks[1] = NetworkSettings{};
    s.global = DefaultGlobal();
    s.ads.clear();
    s.queue.clear();
    s.requests.clear();
    s.shown.reset();
    SyncViews();
}

std::shared_ptr<TestAd> TestNetwork::ShownAd() {
    auto ad = S().shown.lock();
    return ad && ad->isShowing() ? ad : nullptr;
}

bool TestNetwork::CloseShownAd() {
    auto ad = ShownAd();
    if (!ad) return false;
    ad->CloseByPlayer();
    return true;
}

// The result follows the order of tracking, and the view code shows the first entry, so this order
// decides which banner is seen.
std::vector<std::shared_ptr<TestAd>> TestNetwork::VisibleBanners() {
    std::vector<std::shared_ptr<TestAd>> out;
    for (auto& w : S().ads)
        if (auto ad = w.lock();
            ad && ad->format() == AdFormat::Banner && ad->wantsVisible() && ad->isLoaded())
            out.push_back(ad);
    return out;
}

const std::vector<AdRequestRecord>& TestNetwork::Requests() {
    return S().requests;
}

void TestNetwork::ClearRequests() {
    S().requests.clear();
}

void TestNetwork::Track(const std::shared_ptr<TestAd>& ad) {
    auto& ads = S().ads;
    // A reloaded ad must stay a single entry, or Tick would visit it twice in a frame.
    for (auto& w : ads)
        if (w.lock() == ad) return;
    ads.push_back(ad);
}

void TestNetwork::SyncViews() {
    // Objects are made and removed at the next frame step 1, never inside an ad call (which may run
    // in a handler, a destructor or a scene unload).
    S().viewsDirty = true;
}

void TestNetwork::Queue(std::weak_ptr<TestAd> ad, AdSignal signal, std::string message) {
    S().queue.push_back({std::move(ad), signal, std::move(message)});
}

void TestNetwork::Tick() {
    auto& s = S();
    // Read once, so all ads in this tick are judged against the same moment.
    const double now = Now();
    const bool headless = Headless();
    // Ticking may load or dispose ads (no new ads are tracked here), so walk a copy.
    s.ticking.assign(s.ads.begin(), s.ads.end());
    for (auto& w : s.ticking)
        if (auto ad = w.lock()) ad->Tick(now, headless);
    s.ticking.clear();
    std::erase_if(s.ads, [](const std::weak_ptr<TestAd>& w) {
        auto ad = w.lock();
        return !ad || ad->isDestroyed();
    });
    // Without a runtime the flag stays set, and the views are built at the first tick that has
    // one. This comes before delivery, so the overlay exists by the time Opened handlers run.
    if (s.viewsDirty && Runtime::Current()) {
        s.viewsDirty = false;
        ApplyTestAdViews();
    }

    // Events raised by the handlers below wait for the next frame.
    if (s.queue.empty()) return;
    std::vector<Pending> batch;
    batch.swap(s.delivering); // the kept buffer (empty), so nothing is allocated in a steady frame
    // After both swaps `batch` holds the waiting events and the queue holds the empty kept buffer.
    // A handler that posts a signal adds to the queue, not to the vector being walked.
    batch.swap(s.queue);
    for (auto& p : batch) {
        auto ad = p.ad.lock(); // keeps the ad alive while its handlers run
        // Checked for each event, so a handler that disposes its ad also cancels that ad's later
        // events in the batch, for example ServerValidated after Rewarded.
        if (!ad || ad->isDestroyed()) continue;
        Guarded(ad->className(), SignalName(p.signal), [&] { ad->Deliver(p.signal, p.message); });
    }
    // clear() releases the messages but keeps the capacity, which the swap then hands back for the
    // next delivery.
    batch.clear();
    s.delivering.swap(batch);
}

// Frame step 1, after the web results (order 10): ad loads see this frame's probe answers.
namespace {
class AdsSubsystem : public Subsystem {
  public:
    // Only the queue and the shown ad are dropped here; settings, request records and tracked ads
    // carry over to the next run.
    ~AdsSubsystem() override {
        // Events of the ending run are not delivered into the next one.
        S().queue.clear();
        S().shown.reset();
    }
    const char* name() const override { return "ads"; }
    void BeginFrame() override { TestNetwork::Tick(); }
};
// Initialising this constant is what registers the subsystem; nothing reads its value, hence the
// attribute.
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Ads, [](Runtime&) { return std::make_unique<AdsSubsystem>(); });
} // namespace

} // namespace eng::ads
