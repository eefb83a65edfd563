#pragma once
// A self-contained second user of the first ad network: its own banner, interstitial and rewarded
// ad with its own units, loaded when it starts, and show operations for buttons. Pays nothing.
// One persistent instance, reached through Instance.
#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class Demo : public eng::Behaviour {
    COMPONENT(Demo)
  public:
    static inline eng::Ref<Demo> Instance;

    // Authored.
    /// Use the network's published test units instead of our own.
    bool _isTestAds = false;

    // Run-time state.
    std::shared_ptr<eng::mobileads::BannerView> bannerView;
    std::shared_ptr<eng::mobileads::InterstitialAd> interstitial;
    std::shared_ptr<eng::mobileads::RewardedAd> rewardedAd;
    /// The current rewarded ad has earned its reward.
    bool _video_finished = false;
    std::string Device_id;
    std::string BannerId, InterstitialId, RewardedId;

    void Fields(eng::FieldVisitor& v) override { v(FIELD(_isTestAds)); }
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void AdsId();
    eng::mobileads::AdRequest CreateAdRequest();
    void RequestBanner();
    void ShowBanner_G();
    void DestroyBanner_G();
    void RequestInterstitial();
    void ShowInterstitial_G();
    void RequestRewardBasedVideo();
    void ShowRewardBasedVideo_G();
    void NoInternet() {}

    static void Operations(eng::OperationTable<Demo>& ops) {
        ops.Add("AdsId", &Demo::AdsId);
        ops.Add("RequestBanner", &Demo::RequestBanner);
        ops.Add("ShowBanner_G", &Demo::ShowBanner_G);
        ops.Add("DestroyBanner_G", &Demo::DestroyBanner_G);
        ops.Add("RequestInterstitial", &Demo::RequestInterstitial);
        ops.Add("ShowInterstitial_G", &Demo::ShowInterstitial_G);
        ops.Add("RequestRewardBasedVideo", &Demo::RequestRewardBasedVideo);
        ops.Add("ShowRewardBasedVideo_G", &Demo::ShowRewardBasedVideo_G);
        ops.Add("NoInternet", &Demo::NoInternet);
    }

  private:
    bool m_isInstance = false;
};

} // namespace game
