#include "ads/FaceBookAdsScript.h"

#include "ads/AdController.h"
#include "ads/AdHelpers.h"
#include "ads/AdSettings.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "garage/MainUtility.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SingleInstance.h"
#include "platform/net/Http.h"

namespace game {

using namespace eng::audience;
using adhelpers::VideoOfferLayout;

REGISTER_COMPONENT(FaceBookAdsScript)

namespace {
/// Keeps an ad that is on screen alive until it closes, and drops the ones that have.
template <class Ad>
void Retire(std::shared_ptr<Ad>& current, std::vector<std::shared_ptr<Ad>>& shown) {
    std::erase_if(shown, [](auto& ad) { return !ad->ad().isShowing(); });
    if (current && current->ad().isShowing()) shown.push_back(current);
}
} // namespace

void FaceBookAdsScript::Awake() {
    m_isInstance = eng::ClaimSingleInstance(Instance, *this);
    AudienceNetworkAds::Initialize();
}

void FaceBookAdsScript::Start() {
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
    Retire(interstitialAd, m_shownInterstitials);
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
    interstitialAd->InterstitialAdDidClose += [this] {
        // The waiting level starts here, after the ad is gone.
        isInterstitialLoaded = false;
        eng::Log::Info("Interstitial ad did close.");
        if (interstitialAd) interstitialAd->Dispose();
        LoadInterstitial();
        adhelpers::StartWaitingLevel();
        auto google = GoogleMobileAdsDemoScript::Instance;
        if (eng::SceneManager::GetActiveScene().name == "Garage" && google && google->SplashCanvas)
            google->SplashCanvas->SetActive(false);
        if (auto hub = MainUtility::Instance; hub && hub->watchAdClick) {
            hub->watchAdClick = false;
            adhelpers::PayVideoReward(videoFor);
        }
    };
    interstitialAd->LoadAd();
}

void FaceBookAdsScript::ShowInterstitial() {
    if (isInterstitialLoaded) {
        isInterstitialLoaded = false;
        if (interstitialAd) interstitialAd->Show();
        return;
    }
    LoadInterstitial();
    adhelpers::StartWaitingLevel();
}

// ---- rewarded video ----

void FaceBookAdsScript::LoadRewardedVideo() {
    Retire(rewardedVideoAd, m_shownVideos);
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
    rewardedVideoAd->RewardedVideoAdComplete += [this] {
        adhelpers::PayVideoReward(videoFor);
        eng::Log::Info("RewardedVideo ad Completed.");
    };
    rewardedVideoAd->RewardedVideoAdDidSucceed +=
        [] { eng::Log::Info("Rewarded video ad validated by server"); };
    rewardedVideoAd->RewardedVideoAdDidFail +=
        [] { eng::Log::Info("Rewarded video ad not validated, or no response from server"); };
    rewardedVideoAd->RewardedVideoAdDidClose += [this] {
        isVideoLoaded = false;
        eng::Log::Info("Rewarded video ad did close.");
        if (rewardedVideoAd) rewardedVideoAd->Dispose();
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
    LoadRewardedVideo();
}

// ---- video offer ----

void FaceBookAdsScript::CheckVideo() {
    auto& canvas = VideoOfferLayout::Canvas();
    MainCanvas = eng::Ref<eng::GameObject>(&canvas);
    LoadingbarDialog = eng::Ref<eng::GameObject>(&VideoOfferLayout::Dialog(canvas));
    OuterObject = eng::Ref<eng::GameObject>(&VideoOfferLayout::Outer(canvas));
    LoadingbarDialog->SetActive(false);
    OuterObject->SetActive(false);
    StartCoroutine(CheckInternet(), "CheckInternet");
}

eng::Routine FaceBookAdsScript::CheckInternet() {
    eng::HttpOptions options;
    options.timeoutSeconds = 10.0;
    auto probe = eng::Http::Get(AdSettings::Current().videoProbeUrl, options);
    LoadingbarDialog->SetActive(true);
    VideoOfferLayout::ShowOffer(*LoadingbarDialog, videoFor == "coin");
    co_await probe;

    eng::GameObject& dialog = *LoadingbarDialog;
    if (!probe->error().empty()) {
        VideoOfferLayout::OfferPanel(dialog).SetActive(false);
        VideoOfferLayout::MessagePanel(dialog).SetActive(false);
        VideoOfferLayout::NoInternetPanel(dialog).SetActive(true);
        co_return;
    }
    dialog.SetActive(true);
    if (isInterstitialLoaded) {
        // The hub's watch button shows this very interstitial.
        VideoOfferLayout::SetMessage(dialog, "Please wait video not ready yet...");
        VideoOfferLayout::ShowPanels(dialog, false, true, false);
        if (auto hub = MainUtility::Instance) hub->dialogName = dialog.name();
        OuterObject->SetActive(false);
        co_return;
    }
    VideoOfferLayout::ShowPanels(dialog, true, false, false);
    VideoOfferLayout::MessagePanel(dialog).child(1).SetActive(true);
    VideoOfferLayout::SetMessage(dialog, "No video ads available right now!\n");
    LoadInterstitial();
    StartCoroutine(WaitForVideo(), "WaitForVideo");
}

eng::Routine FaceBookAdsScript::WaitForVideo() {
    for (;;) {
        eng::GameObject& dialog = *LoadingbarDialog;
        if (isInterstitialLoaded) {
            VideoOfferLayout::ShowPanels(dialog, false, true, false);
            co_return;
        }
        VideoOfferLayout::ShowPanels(dialog, true, false, false);
        co_await eng::WaitForSeconds(0.5f);
    }
}

bool FaceBookAdsScript::checkInternetConnection1() {
    return adhelpers::CheckInternetConnection(AdSettings::Current().onlineTestUrl);
}

std::string FaceBookAdsScript::GetHtmlFromUri(const std::string& url) {
    return adhelpers::GetHtmlFromUri(url);
}

} // namespace game
