/*
 * Runs one ad network's banner, interstitial, rewarded and native ads. Each request builds a new
 * ad object or loader with the current static id, attaches handlers and then loads it. Closing an
 * interstitial or rewarded ad requests the next one, while a failed native load is retried by a
 * coroutine after a pause. A native ad takes a path of its own: its load handler keeps it in
 * adNative and raises nativeLoaded, and Update passes it to the wallet screen once the home flag
 * and the screen's hooks allow it.
 */
#include "ads/GoogleMobileAdsDemoScript.h"

#include <algorithm>

#include "ads/AdController.h"
#include "ads/AdHelpers.h"
#include "ads/AdScreens.h"
#include "ads/AdSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SingleInstance.h"
#include "platform/ui/Text.h"

namespace game {

using namespace eng::mobileads;

REGISTER_COMPONENT(GoogleMobileAdsDemoScript)

namespace {
constexpr float kNativeRetryFirst = 1.0f; ///< s
constexpr float kNativeRetryMax = 60.0f;  ///< s
} // namespace

void GoogleMobileAdsDemoScript::Awake() {
    m_isInstance = eng::ClaimSingleInstance(Instance, *this);
}

void GoogleMobileAdsDemoScript::Start() {
    if (!m_isInstance) return;
    // Hides the first child, not "Loading" itself. The child count is tested first because
    // child(0) needs one to exist.
    if (auto loading = eng::GameObject::Find("Loading"); loading && loading->childCount() > 0)
        loading->child(0).SetActive(false);
    const AdSettings& s = AdSettings::Current();
    BannerId = s.googleBannerId;
    InterstitialId = s.googleInterstitialId;
    RewardedId = s.googleRewardedId;
    NativeId = s.googleNativeId;
}

void GoogleMobileAdsDemoScript::OnDestroy() {
    // Ads die with their manager: none of their events reaches a manager that is gone.
    bannerView.reset();
    interstitial.reset();
    rewardedAd.reset();
    m_adLoader.reset();
    m_shownInterstitials.clear();
    m_shownRewarded.clear();
}

// ---- banner ----

void GoogleMobileAdsDemoScript::RequestBanner() {
    if (bannerView) bannerView->Destroy();
    bannerView = std::make_shared<BannerView>(
        BannerId, AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(AdSize::FullWidth),
        AdPosition::Bottom);
    bannerView->OnAdLoaded += [this] {
        if (!AdController::ShowingBanner) {
            AdController::ShowingBanner = true;
            if (bannerView) bannerView->Show();
        }
    };
    adhelpers::LogAdEvents(*bannerView);
    // Hidden before the load, so that the banner appears through the OnAdLoaded handler, and there
    // only while ShowingBanner is false. One that loads after the other network's banner has set
    // the flag stays hidden.
    bannerView->Hide();
    bannerView->LoadAd(CreateAdRequest());
}

void GoogleMobileAdsDemoScript::Destry_Banner() {
    if (bannerView) bannerView->Destroy();
}

// ---- interstitial ----

void GoogleMobileAdsDemoScript::RequestInterstitial() {
    LogPrint("Interstital id ============== " + InterstitialId);
    // Leaves before the current ad is retired, so an interstitial that is already loaded stays
    // available.
    if (InterstitialId.empty()) return;
    adhelpers::Retire(interstitial, m_shownInterstitials);
    // An ad on screen is not destroyed: its OnAdClosed still has to request the next one and
    // settle a pending reward.
    if (interstitial && !interstitial->ad().isShowing()) interstitial->Destroy();
    interstitial = std::make_shared<InterstitialAd>(InterstitialId);
    interstitial->OnAdOpening += [] {
        // The level loads behind the ad while it is on screen.
        adhelpers::StartWaitingLevel();
    };
    // The waiting level was already started by OnAdOpening, so closing does not start it again,
    // unlike in FaceBookAdsScript, where the close handler does.
    interstitial->OnAdClosed += [this] {
        RequestInterstitial();
        if (eng::SceneManager::GetActiveScene().name == "Garage" && SplashCanvas)
            SplashCanvas->SetActive(false);
        if (AdScreens::takeWatchAdClick && AdScreens::takeWatchAdClick()) adhelpers::PayVideoReward(videoFor);
    };
    adhelpers::LogAdEvents(*interstitial);
    interstitial->LoadAd(CreateAdRequest());
}

void GoogleMobileAdsDemoScript::ShowInterstitial() {
    if (InterstitialLoaded()) {
        interstitial->Show();
        return;
    }
    RequestInterstitial();
    // No ad opens on this path, so OnAdOpening can't start the level and it is started here.
    adhelpers::StartWaitingLevel();
    eng::Log::Info("Interstitial is not ready yet");
}

// ---- rewarded ----

void GoogleMobileAdsDemoScript::RequestRewardBasedVideo() {
    LogPrint("Rewarded id ============== " + RewardedId);
    if (RewardedId.empty()) return;
    adhelpers::Retire(rewardedAd, m_shownRewarded);
    rewardedAd = std::make_shared<RewardedAd>(RewardedId);
    // Earning the reward pays, closing does not, so an ad closed early pays nothing. The network's
    // Reward is ignored: videoFor, read at this moment, decides what is paid.
    rewardedAd->OnUserEarnedReward += [this](const Reward&) { adhelpers::PayVideoReward(videoFor); };
    rewardedAd->OnAdClosed += [this] { RequestRewardBasedVideo(); };
    adhelpers::LogAdEvents(*rewardedAd);
    rewardedAd->LoadAd(CreateAdRequest());
}

void GoogleMobileAdsDemoScript::Show_RewardBased_Video() {
    if (rewardedAd && rewardedAd->IsLoaded()) {
        rewardedAd->Show();
        return;
    }
    eng::Log::Info("Video is not Loaded............");
    RequestRewardBasedVideo();
}

// ---- native ----

void GoogleMobileAdsDemoScript::RequestNativeAd() {
    m_adLoader = AdLoader::Builder(NativeId).ForUnifiedNativeAd().Build();
    m_adLoader->OnUnifiedNativeAdLoaded += [this](const UnifiedNativeAdEventArgs& e) {
        adNative = e.nativeAd;
        nativeLoaded = true;
        // A success puts the pause back to 1 s, so a later failure doesn't inherit a long wait.
        m_nativeRetrySeconds = kNativeRetryFirst;
        eng::Log::Info(std::string("Native Ad ===================================== ") +
                       (nativeLoaded ? "True" : "False"));
    };
    m_adLoader->OnAdFailedToLoad += [this](const AdFailedToLoadEventArgs& e) {
        eng::Log::Info(std::string("Native Ad ===================================== ") +
                       (nativeLoaded ? "True" : "False"));
        eng::Log::Info("Native ad failed to load: " + e.Message);
        // Retry with a growing pause (1 s doubling to 60 s), not at once and without end.
        float wait = m_nativeRetrySeconds;
        // wait was copied before this doubling, so failures in a row pause for 1, 2, 4, 8, 16, 32,
        // 60 and 60 s: 32 doubles to 64 and is cut to 60.
        m_nativeRetrySeconds = std::min(kNativeRetryMax, m_nativeRetrySeconds * 2.0f);
        // Stops a retry still waiting from an earlier failure, so that two of them can't both
        // request an ad.
        StopCoroutine("RetryNativeAd");
        StartCoroutine(RetryNativeAd(wait), "RetryNativeAd");
    };
    m_adLoader->LoadAd(CreateAdRequest());
}

eng::Routine GoogleMobileAdsDemoScript::RetryNativeAd(float seconds) {
    co_await eng::WaitForSecondsRealtime(seconds);
    RequestNativeAd();
}

void GoogleMobileAdsDemoScript::Update() {
    // nativeLoaded is tested first, so a frame without a new ad asks nothing further. The
    // walletExists hook may be unset and is tested before it is called.
    if (nativeLoaded && AdController::home && AdScreens::walletExists && AdScreens::walletExists())
        PutNativeAdOnWallet();
}

void GoogleMobileAdsDemoScript::PutNativeAdOnWallet() {
    // Cleared before the checks, so an arrived ad is tried once rather than on each frame. If the
    // showNativeAd hook is unset, nothing more happens until another ad loads.
    nativeLoaded = false;
    if (!adNative || !AdScreens::showNativeAd) return;
    AdScreens::showNativeAd(*adNative);
}

AdRequest GoogleMobileAdsDemoScript::CreateAdRequest() {
    return AdRequest::Builder().Build();
}

// ---- video offer ----

void GoogleMobileAdsDemoScript::CheckVideo() {
    // Readiness is asked of the ad object itself, where the other manager passes its own flag.
    adhelpers::OpenVideoOffer({*this, MainCanvas, LoadingbarDialog, OuterObject, videoFor,
                               [this] { return InterstitialLoaded(); }, [this] { RequestInterstitial(); }});
}

// ---- online test and log ----

bool GoogleMobileAdsDemoScript::checkInternetConnection1() {
    return adhelpers::CheckInternetConnection(AdSettings::Current().onlineTestUrl);
}

std::string GoogleMobileAdsDemoScript::GetHtmlFromUri(const std::string& url) {
    return adhelpers::GetHtmlFromUri(url);
}

void GoogleMobileAdsDemoScript::LogPrint(const std::string& msg) {
    eng::Log::Info(msg);
    if (!Content || !LogLine) return;
    auto line = eng::Instantiate(*LogLine, Content.get());
    if (!line) return;
    // Forces the copy's local scale to 1, whatever scale the template has.
    line->transform().SetLocalScale(eng::Vector3::one());
    if (line->childCount() > 0)
        if (auto text = line->child(0).GetComponent<eng::Text>()) text->text = msg;
}

} // namespace game
