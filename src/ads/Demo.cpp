/*
 * Runs one banner, one interstitial and one rewarded ad for a single persistent component. Start
 * picks the units and requests the two full-screen ads; the banner waits for RequestBanner.
 * Closing a full-screen ad requests its successor, and a show call that finds no loaded
 * full-screen ad requests one instead of showing.
 */
#include "ads/Demo.h"

#include <algorithm>
#include <cctype>

#include "ads/AdHelpers.h"
#include "ads/AdSettings.h"
#include "platform/core/Log.h"
#include "platform/core/SingleInstance.h"
#include "platform/os/DeviceIdentifier.h"

namespace game {

using namespace eng::mobileads;

REGISTER_COMPONENT(Demo)

void Demo::Awake() {
    m_isInstance = eng::ClaimSingleInstance(Instance, *this);
}

void Demo::Start() {
    // A duplicate that lost the claim must not load ads of its own.
    if (!m_isInstance) return;
    _video_finished = false;
    // CreateAdRequest reads Device_id and the requests use the unit ids, so both are set before
    // the first request.
    Device_id = eng::DeviceUniqueIdentifier();
    AdsId();
    MobileAds::SetiOSAppPauseOnBackground(true);
    RequestRewardBasedVideo();
    RequestInterstitial();
}

void Demo::OnDestroy() {
    bannerView.reset();
    interstitial.reset();
    rewardedAd.reset();
}

void Demo::AdsId() {
    const AdSettings& s = AdSettings::Current();
    BannerId = _isTestAds ? s.googleBannerId : s.demoBannerId;
    InterstitialId = _isTestAds ? s.googleInterstitialId : s.demoInterstitialId;
    RewardedId = _isTestAds ? s.googleRewardedId : s.demoRewardedId;
}

// Upper-cases a copy, so "ab3f" is sent as "AB3F" and Device_id keeps its case. The unsigned char
// parameter matters: std::toupper is undefined for negative values other than EOF.
AdRequest Demo::CreateAdRequest() {
    std::string device = Device_id;
    std::transform(device.begin(), device.end(), device.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return AdRequest::Builder().AddTestDevice("SIMULATOR").AddTestDevice(device).Build();
}

void Demo::RequestBanner() {
    if (bannerView) bannerView->Destroy();
    bannerView = std::make_shared<BannerView>(
        BannerId, AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(AdSize::FullWidth),
        AdPosition::Bottom);
    adhelpers::LogAdEvents(*bannerView);
    // Hidden before loading, so the banner waits for ShowBanner_G to appear.
    bannerView->Hide();
    bannerView->LoadAd(CreateAdRequest());
}

void Demo::ShowBanner_G() {
    if (bannerView) bannerView->Show();
}

void Demo::DestroyBanner_G() {
    if (bannerView) bannerView->Destroy();
}

void Demo::RequestInterstitial() {
    // An interstitial still on screen is not destroyed under the player; only the reference to it
    // is replaced.
    if (interstitial && !interstitial->ad().isShowing()) interstitial->Destroy();
    interstitial = std::make_shared<InterstitialAd>(InterstitialId);
    interstitial->OnAdClosed += [this] { RequestInterstitial(); };
    adhelpers::LogAdEvents(*interstitial);
    interstitial->LoadAd(CreateAdRequest());
}

void Demo::ShowInterstitial_G() {
    if (interstitial && interstitial->IsLoaded())
        interstitial->Show();
    else
        RequestInterstitial();
}

void Demo::RequestRewardBasedVideo() {
    rewardedAd = std::make_shared<RewardedAd>(RewardedId);
    rewardedAd->OnUserEarnedReward += [this](const Reward&) {
        _video_finished = true;
        eng::Log::Info("Video Finished.....................................................");
    };
    rewardedAd->OnAdClosed += [this] {
        if (_video_finished) _video_finished = false;
        RequestRewardBasedVideo();
    };
    adhelpers::LogAdEvents(*rewardedAd);
    rewardedAd->LoadAd(CreateAdRequest());
}

void Demo::ShowRewardBasedVideo_G() {
    // Clears a flag left from an earlier video, so that it reports this one.
    _video_finished = false;
    if (rewardedAd && rewardedAd->IsLoaded())
        rewardedAd->Show();
    else
        RequestRewardBasedVideo();
}

} // namespace game
