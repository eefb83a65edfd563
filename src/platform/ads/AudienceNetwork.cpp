/*
 * Maps the signals of the test ad network onto the event names of the Audience Network SDK. Each
 * public ad class creates a matching core, which derives from TestAd and holds the events. A
 * signal enters through Core::Deliver, is dropped if the registered owner has gone, and otherwise
 * goes to the core's Dispatch, which invokes the event for it. In the other direction, LoadAd and
 * Show pass requests from the public object to the test ad.
 */
#include "platform/ads/AudienceNetwork.h"

#include "platform/core/GameObject.h"

namespace eng::audience {

using ads::AdFormat;
using ads::AdSignal;
using ads::Network;

namespace detail {

/// Shared part of the SDK's ads: the registered owner object gates delivery.
struct Core : ads::TestAd {
    using TestAd::TestAd;
    // An ad that was never registered gets its signals, as does one whose owner is alive; only an
    // ad whose registered owner has been destroyed stays silent.
    void Deliver(AdSignal s, const std::string& message) override {
        if (registered && !owner) return; // its object is gone
        // A handler run from here may destroy the ad object, so code added after this call must
        // not count on that object.
        Dispatch(s, message);
    }
    // Called only through Deliver in this code. A new ad format overrides this method and leaves
    // the owner check to Deliver.
    virtual void Dispatch(AdSignal s, const std::string& message) = 0;
    // Needed beside the owner reference: an empty reference alone could not tell an ad that was
    // never registered from one whose object is gone.
    bool registered = false;
    Ref<GameObject> owner;
};

std::string NotInitialised() {
    return "Audience Network SDK is not initialized";
}

// Banner core. It passes on four signals; any other, such as Closed, falls to the default branch
// and is ignored, so handlers hear nothing of it.
struct AdViewCore : Core {
    explicit AdViewCore(std::string id) : Core(Network::AudienceNetwork, AdFormat::Banner, std::move(id)) {}
    const char* className() const override { return "AdView"; }
    void Dispatch(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            AdViewDidLoad.Invoke();
            break;
        case AdSignal::FailedToLoad:
            // The failure text goes to the handlers unchanged. For a load before initialisation it
            // is meant to be the text from NotInitialised.
            AdViewDidFailWithError.Invoke(message);
            break;
        case AdSignal::Impression:
            AdViewWillLogImpression.Invoke();
            break;
        case AdSignal::Clicked:
            AdViewDidClick.Invoke();
            break;
        default:
            break;
        }
    }
    // The events live in the core because Dispatch runs there and has no access to the public
    // AdView object.
    AdEvent<> AdViewDidLoad;
    AdEvent<const std::string&> AdViewDidFailWithError;
    AdEvent<> AdViewWillLogImpression, AdViewDidClick;
};

// Interstitial core. Unlike the banner it also reports Closed, the signal game code can use to
// carry on after the ad.
struct InterstitialCore : Core {
    explicit InterstitialCore(std::string id)
        : Core(Network::AudienceNetwork, AdFormat::Interstitial, std::move(id)) {}
    const char* className() const override { return "InterstitialAd"; }
    void Dispatch(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            InterstitialAdDidLoad.Invoke();
            break;
        case AdSignal::FailedToLoad:
            InterstitialAdDidFailWithError.Invoke(message);
            break;
        case AdSignal::Impression:
            InterstitialAdWillLogImpression.Invoke();
            break;
        case AdSignal::Clicked:
            InterstitialAdDidClick.Invoke();
            break;
        case AdSignal::Closed:
            InterstitialAdDidClose.Invoke();
            break;
        default:
            break;
        }
    }
    AdEvent<> InterstitialAdDidLoad;
    AdEvent<const std::string&> InterstitialAdDidFailWithError;
    AdEvent<> InterstitialAdWillLogImpression, InterstitialAdDidClick, InterstitialAdDidClose;
};

// Rewarded video core. It keeps the end of an ad as three separate signals: reward earned, server
// validation and closing.
struct RewardedVideoCore : Core {
    explicit RewardedVideoCore(std::string id)
        : Core(Network::AudienceNetwork, AdFormat::Rewarded, std::move(id)) {}
    const char* className() const override { return "RewardedVideoAd"; }
    void Dispatch(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            RewardedVideoAdDidLoad.Invoke();
            break;
        case AdSignal::FailedToLoad:
            RewardedVideoAdDidFailWithError.Invoke(message);
            break;
        case AdSignal::Impression:
            RewardedVideoAdWillLogImpression.Invoke();
            break;
        case AdSignal::Clicked:
            RewardedVideoAdDidClick.Invoke();
            break;
        case AdSignal::Rewarded:
            // Invoked for the reward itself and independent of the validation below, so a handler
            // subscribed to only one of the two events does not hear the other.
            RewardedVideoAdComplete.Invoke();
            break;
        case AdSignal::ServerValidated:
            RewardedVideoAdDidSucceed.Invoke();
            break;
        case AdSignal::Closed:
            // Closing says nothing about a reward; code that grants one has to listen to the
            // reward events instead.
            RewardedVideoAdDidClose.Invoke();
            break;
        default:
            break;
        }
    }
    AdEvent<> RewardedVideoAdDidLoad;
    AdEvent<const std::string&> RewardedVideoAdDidFailWithError;
    AdEvent<> RewardedVideoAdWillLogImpression, RewardedVideoAdDidClick, RewardedVideoAdComplete,
        RewardedVideoAdDidSucceed, RewardedVideoAdDidFail, RewardedVideoAdDidClose;
};

/// A load before the SDK was initialised fails, as the SDK's does.
void Load(Core& core) {
    // The second argument is the error to fail with; it is empty once the SDK is initialised. The
    // state is read at each load, so an ad created before initialisation can still load
    // afterwards.
    core.StartLoad({}, AudienceNetworkAds::IsInitialized() ? std::string() : NotInitialised());
}

} // namespace detail

// ---- every ad ----

namespace detail {
void AdObject::Register(GameObject& owner) {
    // This cast is unchecked. It holds because the ad constructors below all pass in a type
    // derived from Core, which a new ad class must do too.
    auto& c = core<Core>();
    c.registered = true;
    // Registering again replaces the previous owner; there is no step here that returns an ad to
    // the unregistered state.
    c.owner = Ref<GameObject>(&owner);
}
// Shared by the three ad classes, since Load needs only the common Core and not the format.
void AdObject::LoadAd() {
    Load(core<Core>());
}
} // namespace detail

// ---- AdView ----

AdView::AdView(std::string placementId, AdSize size)
    : AdObject(std::make_shared<detail::AdViewCore>(std::move(placementId))), m_size(size),
      AdViewDidLoad(core<detail::AdViewCore>().AdViewDidLoad),
      AdViewDidFailWithError(core<detail::AdViewCore>().AdViewDidFailWithError),
      AdViewWillLogImpression(core<detail::AdViewCore>().AdViewWillLogImpression),
      AdViewDidClick(core<detail::AdViewCore>().AdViewDidClick) {}
// The position is not used. IsValid is tested first, so StartShow is not called for an ad that is
// not valid and the result is false.
bool AdView::Show(AdPosition) {
    return IsValid() && testAd().StartShow();
}

// ---- InterstitialAd ----

InterstitialAd::InterstitialAd(std::string placementId)
    : AdObject(std::make_shared<detail::InterstitialCore>(std::move(placementId))),
      InterstitialAdDidLoad(core<detail::InterstitialCore>().InterstitialAdDidLoad),
      InterstitialAdDidFailWithError(core<detail::InterstitialCore>().InterstitialAdDidFailWithError),
      InterstitialAdWillLogImpression(core<detail::InterstitialCore>().InterstitialAdWillLogImpression),
      InterstitialAdDidClick(core<detail::InterstitialCore>().InterstitialAdDidClick),
      InterstitialAdDidClose(core<detail::InterstitialCore>().InterstitialAdDidClose) {}

// ---- RewardedVideoAd ----

RewardedVideoAd::RewardedVideoAd(std::string placementId)
    : AdObject(std::make_shared<detail::RewardedVideoCore>(std::move(placementId))),
      RewardedVideoAdDidLoad(core<detail::RewardedVideoCore>().RewardedVideoAdDidLoad),
      RewardedVideoAdDidFailWithError(core<detail::RewardedVideoCore>().RewardedVideoAdDidFailWithError),
      RewardedVideoAdWillLogImpression(core<detail::RewardedVideoCore>().RewardedVideoAdWillLogImpression),
      RewardedVideoAdDidClick(core<detail::RewardedVideoCore>().RewardedVideoAdDidClick),
      RewardedVideoAdComplete(core<detail::RewardedVideoCore>().RewardedVideoAdComplete),
      RewardedVideoAdDidSucceed(core<detail::RewardedVideoCore>().RewardedVideoAdDidSucceed),
      RewardedVideoAdDidFail(core<detail::RewardedVideoCore>().RewardedVideoAdDidFail),
      RewardedVideoAdDidClose(core<detail::RewardedVideoCore>().RewardedVideoAdDidClose) {}

} // namespace eng::audience
