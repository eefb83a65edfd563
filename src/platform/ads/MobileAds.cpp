/*
 * Turns the test network's generic signals into the named events of this plug-in and builds the
 * public ad objects on top of them. A banner, interstitial, rewarded ad or loader creates a core,
 * a TestAd subclass owning the AdEvent members, and binds its own reference members to those.
 * Handlers added through the public object are therefore run by the core's Deliver, while calls
 * such as Show travel the other way through testAd(). Native ads go one step further: a successful
 * load makes a new UnifiedNativeAd with generated artwork and texts from Product.
 */
#include "platform/ads/MobileAds.h"

#include "platform/core/GameObject.h"
#include "platform/image/Texture2D.h"
#include "platform/os/Product.h"

namespace eng::mobileads {

using ads::AdFormat;
using ads::AdSignal;
using ads::Network;

namespace detail {

struct BannerCore : ads::TestAd {
    explicit BannerCore(std::string id) : TestAd(Network::MobileAds, AdFormat::Banner, std::move(id)) {}
    const char* className() const override { return "BannerView"; }
    void Deliver(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            OnAdLoaded.Invoke();
            break;
        case AdSignal::FailedToLoad:
            OnAdFailedToLoad.Invoke({message});
            break;
        case AdSignal::Clicked:
            OnAdOpening.Invoke();
            break;
        // ClickByPlayer queues Clicked and then LeftApplication, so one tap on a banner runs
        // OnAdOpening, OnAdLeavingApplication and OnAdClosed in that order. Closed is posted for
        // full-screen formats only, so a banner's OnAdClosed has to be raised here.
        case AdSignal::LeftApplication:
            OnAdLeavingApplication.Invoke();
            OnAdClosed.Invoke();
            break;
        // Impression ends here: a banner has no event for it.
        default:
            break;
        }
    }
    // BannerView binds its reference members to these events right after its base class has
    // received the core, which is why the core is made in the base initialiser.
    AdEvent<> OnAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening, OnAdClosed, OnAdLeavingApplication;
};

struct InterstitialCore : ads::TestAd {
    explicit InterstitialCore(std::string id)
        : TestAd(Network::MobileAds, AdFormat::Interstitial, std::move(id)) {}
    const char* className() const override { return "InterstitialAd"; }
    void Deliver(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            OnAdLoaded.Invoke();
            break;
        case AdSignal::FailedToLoad:
            OnAdFailedToLoad.Invoke({message});
            break;
        case AdSignal::Opened:
            OnAdOpening.Invoke();
            break;
        case AdSignal::Closed:
            OnAdClosed.Invoke();
            break;
        // A tap reaches interstitial handlers through this signal alone; the Clicked queued just
        // before it falls to the default branch.
        case AdSignal::LeftApplication:
            OnAdLeavingApplication.Invoke();
            break;
        default:
            break;
        }
    }
    AdEvent<> OnAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening, OnAdClosed, OnAdLeavingApplication;
};

struct RewardedCore : ads::TestAd {
    explicit RewardedCore(std::string id) : TestAd(Network::MobileAds, AdFormat::Rewarded, std::move(id)) {}
    const char* className() const override { return "RewardedAd"; }
    void Deliver(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            OnAdLoaded.Invoke();
            break;
        case AdSignal::FailedToLoad:
            OnAdFailedToLoad.Invoke({message});
            break;
        // StartShow posts this for rewarded ads only, so the other cores have no case for it.
        case AdSignal::FailedToShow:
            OnAdFailedToShow.Invoke({message});
            break;
        case AdSignal::Opened:
            OnAdOpening.Invoke();
            break;
        // Posted once the countdown has run out, so a player who closes earlier gets no reward.
        // The default Reward is handed over: 10 "coins".
        case AdSignal::Rewarded:
            OnUserEarnedReward.Invoke(Reward{});
            break;
        case AdSignal::Closed:
            OnAdClosed.Invoke();
            break;
        // Impression, Clicked, LeftApplication and ServerValidated have no event on this class and
        // are dropped.
        default:
            break;
        }
    }
    AdEvent<> OnAdLoaded;
    AdEvent<const AdErrorEventArgs&> OnAdFailedToLoad, OnAdFailedToShow;
    AdEvent<> OnAdOpening;
    AdEvent<const Reward&> OnUserEarnedReward;
    AdEvent<> OnAdClosed;
};

struct NativeLoaderCore : ads::TestAd {
    explicit NativeLoaderCore(std::string id) : TestAd(Network::MobileAds, AdFormat::Native, std::move(id)) {}
    const char* className() const override { return "AdLoader"; }
    void Deliver(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            // A repeated load gives handlers a fresh object, not the earlier one refilled. A
            // handler must copy the shared_ptr to keep the ad, since the arguments live only for
            // this call.
            OnUnifiedNativeAdLoaded.Invoke({std::make_shared<UnifiedNativeAd>(unitId())});
            break;
        case AdSignal::FailedToLoad:
            OnAdFailedToLoad.Invoke({message});
            break;
        default:
            break;
        }
    }
    bool unified = true;
    AdEvent<const UnifiedNativeAdEventArgs&> OnUnifiedNativeAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
};

} // namespace detail

namespace {
/// A small square of one colour with a lighter border: the house ad's artwork.
std::shared_ptr<Texture2D> Swatch(int size, Color fill) {
    auto t = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The border is two pixels wide: at size 64, columns and rows 0, 1, 62 and 63 are
            // white and a 60 by 60 field keeps the fill colour.
            bool edge = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            t->SetPixel(x, y, edge ? Color{1, 1, 1, 1} : fill);
        }
    t->Apply();
    return t;
}
} // namespace

// ---- BannerView ----

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : AdObject(std::make_shared<detail::BannerCore>(std::move(adUnitId))), m_size(size), m_position(position),
      OnAdLoaded(core<detail::BannerCore>().OnAdLoaded),
      OnAdFailedToLoad(core<detail::BannerCore>().OnAdFailedToLoad),
      OnAdOpening(core<detail::BannerCore>().OnAdOpening), OnAdClosed(core<detail::BannerCore>().OnAdClosed),
      OnAdLeavingApplication(core<detail::BannerCore>().OnAdLeavingApplication) {}
// May be called before the load has finished: a banner only records the wish to be seen, and the
// strip appears once there is a fill.
void BannerView::Show() {
    testAd().StartShow();
}
// Keeps the loaded fill, so a later Show brings the banner back without another load.
void BannerView::Hide() {
    testAd().Hide();
}
// Needs both the wish from Show and a finished load, the same two conditions VisibleBanners uses
// to choose what goes on screen.
bool BannerView::IsVisible() const {
    return ad().wantsVisible() && ad().isLoaded();
}

// ---- InterstitialAd ----

InterstitialAd::InterstitialAd(std::string adUnitId)
    : AdObject(std::make_shared<detail::InterstitialCore>(std::move(adUnitId))),
      OnAdLoaded(core<detail::InterstitialCore>().OnAdLoaded),
      OnAdFailedToLoad(core<detail::InterstitialCore>().OnAdFailedToLoad),
      OnAdOpening(core<detail::InterstitialCore>().OnAdOpening),
      OnAdClosed(core<detail::InterstitialCore>().OnAdClosed),
      OnAdLeavingApplication(core<detail::InterstitialCore>().OnAdLeavingApplication) {}

// ---- RewardedAd ----

RewardedAd::RewardedAd(std::string adUnitId)
    : AdObject(std::make_shared<detail::RewardedCore>(std::move(adUnitId))),
      OnAdLoaded(core<detail::RewardedCore>().OnAdLoaded),
      OnAdFailedToLoad(core<detail::RewardedCore>().OnAdFailedToLoad),
      OnAdFailedToShow(core<detail::RewardedCore>().OnAdFailedToShow),
      OnAdOpening(core<detail::RewardedCore>().OnAdOpening),
      OnUserEarnedReward(core<detail::RewardedCore>().OnUserEarnedReward),
      OnAdClosed(core<detail::RewardedCore>().OnAdClosed) {}

// ---- native ---

UnifiedNativeAd::UnifiedNativeAd(std::string adUnitId)
    : m_icon(Swatch(64, Color{0.95f, 0.55f, 0.1f, 1})), m_adChoices(Swatch(16, Color{0.2f, 0.6f, 0.9f, 1})),
      m_headline(Product::Get().name + ": house ad"), m_callToAction("Install"),
      m_advertiser(Product::Get().advertiser) {
    (void)adUnitId;
}
// Defined here, where GameObject and Texture2D are complete types; the header only
// forward-declares them.
UnifiedNativeAd::~UnifiedNativeAd() = default;

// Keeps one view per asset: registering a second view for the same asset replaces the first, while
// a null view leaves the earlier entry as it was.
bool UnifiedNativeAd::Register(NativeAsset asset, GameObject* view) {
    if (!view) return false;
    m_views[asset] = Ref<GameObject>(view);
    return true;
}

AdLoader::AdLoader(std::string adUnitId, bool unifiedNative)
    : AdObject(std::make_shared<detail::NativeLoaderCore>(std::move(adUnitId))),
      OnUnifiedNativeAdLoaded(core<detail::NativeLoaderCore>().OnUnifiedNativeAdLoaded),
      OnAdFailedToLoad(core<detail::NativeLoaderCore>().OnAdFailedToLoad) {
    core<detail::NativeLoaderCore>().unified = unifiedNative;
}

} // namespace eng::mobileads
