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
    void Deliver(AdSignal s, const std::string& message) override {
        if (registered && !owner) return; // its object is gone
        Dispatch(s, message);
    }
    virtual void Dispatch(AdSignal s, const std::string& message) = 0;
    bool registered = false;
    Ref<GameObject> owner;
};

std::string NotInitialised() {
    return "Audience Network SDK is not initialized";
}

struct AdViewCore : Core {
    explicit AdViewCore(std::string id) : Core(Network::AudienceNetwork, AdFormat::Banner, std::move(id)) {}
    const char* className() const override { return "AdView"; }
    void Dispatch(AdSignal s, const std::string& message) override {
        switch (s) {
        case AdSignal::Loaded:
            AdViewDidLoad.Invoke();
            break;
        case AdSignal::FailedToLoad:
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
    AdEvent<> AdViewDidLoad;
    AdEvent<const std::string&> AdViewDidFailWithError;
    AdEvent<> AdViewWillLogImpression, AdViewDidClick;
};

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
            RewardedVideoAdComplete.Invoke();
            break;
        case AdSignal::ServerValidated:
            RewardedVideoAdDidSucceed.Invoke();
            break;
        case AdSignal::Closed:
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
    core.StartLoad({}, AudienceNetworkAds::IsInitialized() ? std::string() : NotInitialised());
}

} // namespace detail

namespace {
template <class C>
void RegisterWith(C& core, GameObject& owner) {
    core.registered = true;
    core.owner = Ref<GameObject>(&owner);
}
} // namespace

// ---- AdView ----

AdView::AdView(std::string placementId, AdSize size)
    : m_core(std::make_shared<detail::AdViewCore>(std::move(placementId))), m_size(size),
      AdViewDidLoad(m_core->AdViewDidLoad), AdViewDidFailWithError(m_core->AdViewDidFailWithError),
      AdViewWillLogImpression(m_core->AdViewWillLogImpression), AdViewDidClick(m_core->AdViewDidClick) {}
AdView::~AdView() {
    m_core->Dispose();
}
void AdView::Register(GameObject& owner) {
    RegisterWith(*m_core, owner);
}
void AdView::LoadAd() {
    detail::Load(*m_core);
}
bool AdView::IsValid() const {
    return !m_core->isDestroyed();
}
bool AdView::Show(AdPosition) {
    return IsValid() && m_core->StartShow();
}
void AdView::Dispose() {
    m_core->Dispose();
}
const std::string& AdView::placementId() const {
    return m_core->unitId();
}
const ads::TestAd& AdView::ad() const {
    return *m_core;
}

// ---- InterstitialAd ----

InterstitialAd::InterstitialAd(std::string placementId)
    : m_core(std::make_shared<detail::InterstitialCore>(std::move(placementId))),
      InterstitialAdDidLoad(m_core->InterstitialAdDidLoad),
      InterstitialAdDidFailWithError(m_core->InterstitialAdDidFailWithError),
      InterstitialAdWillLogImpression(m_core->InterstitialAdWillLogImpression),
      InterstitialAdDidClick(m_core->InterstitialAdDidClick),
      InterstitialAdDidClose(m_core->InterstitialAdDidClose) {}
InterstitialAd::~InterstitialAd() {
    m_core->Dispose();
}
void InterstitialAd::Register(GameObject& owner) {
    RegisterWith(*m_core, owner);
}
void InterstitialAd::LoadAd() {
    detail::Load(*m_core);
}
bool InterstitialAd::IsValid() const {
    return !m_core->isDestroyed();
}
bool InterstitialAd::Show() {
    return m_core->StartShow();
}
void InterstitialAd::Dispose() {
    m_core->Dispose();
}
const std::string& InterstitialAd::placementId() const {
    return m_core->unitId();
}
const ads::TestAd& InterstitialAd::ad() const {
    return *m_core;
}

// ---- RewardedVideoAd ----

RewardedVideoAd::RewardedVideoAd(std::string placementId)
    : m_core(std::make_shared<detail::RewardedVideoCore>(std::move(placementId))),
      RewardedVideoAdDidLoad(m_core->RewardedVideoAdDidLoad),
      RewardedVideoAdDidFailWithError(m_core->RewardedVideoAdDidFailWithError),
      RewardedVideoAdWillLogImpression(m_core->RewardedVideoAdWillLogImpression),
      RewardedVideoAdDidClick(m_core->RewardedVideoAdDidClick),
      RewardedVideoAdComplete(m_core->RewardedVideoAdComplete),
      RewardedVideoAdDidSucceed(m_core->RewardedVideoAdDidSucceed),
      RewardedVideoAdDidFail(m_core->RewardedVideoAdDidFail),
      RewardedVideoAdDidClose(m_core->RewardedVideoAdDidClose) {}
RewardedVideoAd::~RewardedVideoAd() {
    m_core->Dispose();
}
void RewardedVideoAd::Register(GameObject& owner) {
    RegisterWith(*m_core, owner);
}
void RewardedVideoAd::LoadAd() {
    detail::Load(*m_core);
}
bool RewardedVideoAd::IsValid() const {
    return !m_core->isDestroyed();
}
bool RewardedVideoAd::Show() {
    return m_core->StartShow();
}
void RewardedVideoAd::Dispose() {
    m_core->Dispose();
}
const std::string& RewardedVideoAd::placementId() const {
    return m_core->unitId();
}
const ads::TestAd& RewardedVideoAd::ad() const {
    return *m_core;
}

} // namespace eng::audience
