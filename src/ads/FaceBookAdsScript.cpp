/*
 * Keeps one ad network's banner, interstitial and rewarded video in shared pointers, replacing the
 * object each time a load is asked for. A load method builds the ad, attaches its handlers and
 * calls LoadAd last, so they are in place before any result can come. Load results reach the show
 * methods through isInterstitialLoaded and isVideoLoaded. Closing an interstitial or video
 * disposes it and loads its successor, and a show call that finds nothing loaded starts a load
 * instead. The placement ids are static, and each ad takes its id when built.
 */
#include "ads/FaceBookAdsScript.h"

#include "ads/AdController.h"
#include "ads/AdHelpers.h"
#include "ads/AdScreens.h"
#include "ads/AdSettings.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SingleInstance.h"

namespace game {

using namespace eng::audience;

REGISTER_COMPONENT(FaceBookAdsScript)

void FaceBookAdsScript::Awake() {
    m_isInstance = eng::ClaimSingleInstance(Instance, *this);
    AudienceNetworkAds::Initialize();
}

void FaceBookAdsScript::Start() {
    // A duplicate stops here: the ids are static, so its Start would overwrite the ones
    // SplashController may have set since.
    if (!m_isInstance) return;
    const AdSettings& s = AdSettings::Current();
    BannerId = s.fbBannerId;
    InterstitialId = s.fbInterstitialId;
    RewardedId = s.fbRewardedId;
}

void FaceBookAdsScript::OnDestroy() {
    adView.reset();
    interstitialAd.reset();
    rewardedVideoAd.reset();
    m_shownInterstitials.clear();
    m_shownVideos.clear();
}

// ---- banner ----

void FaceBookAdsScript::LoadBanner() {
    if (adView && adView->IsValid()) adView->Dispose();
    adView = std::make_shared<AdView>(BannerId, AdSize::BANNER_HEIGHT_50);
    adView->Register(gameObject());
    adView->AdViewDidLoad += [this] {
        // Both managers' banners share ShowingBanner: the first to load while it is false sets it
        // and shows; one that loads later is not shown by this handler.
        if (!AdController::ShowingBanner) {
            AdController::ShowingBanner = true;
            if (adView) adView->Show(AdPosition::BOTTOM);
        }
        eng::Log::Info(std::string("Banner loaded and is ") +
                       (adView && adView->IsValid() ? "valid" : "invalid") + ".");
    };
    adView->AdViewDidFailWithError +=
        [](const std::string& error) { eng::Log::Info("Banner failed to load with error: " + error); };
    adView->AdViewWillLogImpression += [] { eng::Log::Info("Banner logged impression."); };
    adView->AdViewDidClick += [] { eng::Log::Info("Banner clicked."); };
    adView->LoadAd();
}

void FaceBookAdsScript::Destry_Banner() {
    if (adView && adView->IsValid()) adView->Dispose();
}

// ---- interstitial ----

void FaceBookAdsScript::LoadInterstitial() {
    // Must come before the assignment below, which would otherwise drop the manager's reference to
    // an ad still on screen.
    adhelpers::Retire(interstitialAd, m_shownInterstitials);
    interstitialAd = std::make_shared<InterstitialAd>(InterstitialId);
    interstitialAd->Register(gameObject());
    interstitialAd->InterstitialAdDidLoad += [this] {
        eng::Log::Info("Interstitial ad loaded.");
        isInterstitialLoaded = true;
    };
    interstitialAd->InterstitialAdDidFailWithError += [this](const std::string& error) {
        isInterstitialLoaded = false;
        eng::Log::Info("Interstitial ad failed to load with error: " + error);
    };
    interstitialAd->InterstitialAdWillLogImpression +=
        [] { eng::Log::Info("Interstitial ad logged impression."); };
    interstitialAd->InterstitialAdDidClick += [] { eng::Log::Info("Interstitial ad clicked."); };
    // The close handler disposes the ad that closed: a newer one may have replaced it meanwhile.
    std::weak_ptr<InterstitialAd> thisAd = interstitialAd;
    // thisAd is weak because the ad itself stores this handler: a shared pointer would keep the ad
    // alive through its own handler.
    interstitialAd->InterstitialAdDidClose += [this, thisAd] {
        // The waiting level starts here, after the ad is gone.
        isInterstitialLoaded = false;
        eng::Log::Info("Interstitial ad did close.");
        if (auto closed = thisAd.lock()) closed->Dispose();
        LoadInterstitial();
        adhelpers::StartWaitingLevel();
        auto google = GoogleMobileAdsDemoScript::Instance;
        if (eng::SceneManager::GetActiveScene().name == "Garage" && google && google->SplashCanvas)
            google->SplashCanvas->SetActive(false);
        // The hook may be unset, so it is tested before the call. When it returns true, this close
        // also pays: 1000 coins if videoFor is "coin" at this moment, otherwise 5 boosts.
        if (AdScreens::takeWatchAdClick && AdScreens::takeWatchAdClick()) adhelpers::PayVideoReward(videoFor);
    };
    interstitialAd->LoadAd();
}

void FaceBookAdsScript::ShowInterstitial() {
    if (isInterstitialLoaded) {
        // Cleared before showing, so a second call while the ad is up takes the path below. Here
        // the waiting level is left to the close handler; below, where nothing is shown and no
        // close will follow, it starts at once.
        isInterstitialLoaded = false;
        if (interstitialAd) interstitialAd->Show();
        return;
    }
    LoadInterstitial();
    adhelpers::StartWaitingLevel();
}

// ---- rewarded video ----

void FaceBookAdsScript::LoadRewardedVideo() {
    adhelpers::Retire(rewardedVideoAd, m_shownVideos);
    rewardedVideoAd = std::make_shared<RewardedVideoAd>(RewardedId);
    rewardedVideoAd->Register(gameObject());
    rewardedVideoAd->RewardedVideoAdDidLoad += [this] {
        eng::Log::Info("RewardedVideo ad loaded.");
        isVideoLoaded = true;
    };
    rewardedVideoAd->RewardedVideoAdDidFailWithError += [this](const std::string& error) {
        isVideoLoaded = false;
        eng::Log::Info("RewardedVideo ad failed to load with error: " + error);
    };
    rewardedVideoAd->RewardedVideoAdWillLogImpression +=
        [] { eng::Log::Info("RewardedVideo ad logged impression."); };
    rewardedVideoAd->RewardedVideoAdDidClick += [] { eng::Log::Info("RewardedVideo ad clicked."); };
    // The reward hangs on completion, not on close, so a video closed before it completes pays
    // nothing. videoFor is read when the event fires and may therefore change after the load.
    rewardedVideoAd->RewardedVideoAdComplete += [this] {
        adhelpers::PayVideoReward(videoFor);
        eng::Log::Info("RewardedVideo ad Completed.");
    };
    rewardedVideoAd->RewardedVideoAdDidSucceed +=
        [] { eng::Log::Info("Rewarded video ad validated by server"); };
    rewardedVideoAd->RewardedVideoAdDidFail +=
        [] { eng::Log::Info("Rewarded video ad not validated, or no response from server"); };
    std::weak_ptr<RewardedVideoAd> thisVideo = rewardedVideoAd;
    rewardedVideoAd->RewardedVideoAdDidClose += [this, thisVideo] {
        isVideoLoaded = false;
        eng::Log::Info("Rewarded video ad did close.");
        if (auto closed = thisVideo.lock()) closed->Dispose();
        LoadRewardedVideo();
    };
    rewardedVideoAd->LoadAd();
}

void FaceBookAdsScript::ShowRewardedVideo() {
    if (isVideoLoaded) {
        if (rewardedVideoAd) rewardedVideoAd->Show();
        isVideoLoaded = false;
        return;
    }
    // Nothing is shown on this call; a later one can show the video once the load handler has set
    // the flag.
    LoadRewardedVideo();
}

// ---- video offer ----

void FaceBookAdsScript::CheckVideo() {
    // The two callbacks let the shared dialog code test for and load this network's interstitial,
    // not its rewarded video.
    adhelpers::OpenVideoOffer({*this, MainCanvas, LoadingbarDialog, OuterObject, videoFor,
                               [this] { return isInterstitialLoaded; }, [this] { LoadInterstitial(); }});
}

bool FaceBookAdsScript::checkInternetConnection1() {
    return adhelpers::CheckInternetConnection(AdSettings::Current().onlineTestUrl);
}

std::string FaceBookAdsScript::GetHtmlFromUri(const std::string& url) {
    return adhelpers::GetHtmlFromUri(url);
}

} // namespace game
