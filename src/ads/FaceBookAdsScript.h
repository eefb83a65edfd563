#pragma once
// The manager of the second ad network's ads: banner, interstitial and rewarded video. It pays a
// watched video and runs the same video offer dialog as the first network's manager. One persistent
// instance for the whole run, reached through Instance.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class FaceBookAdsScript : public eng::Behaviour {
    COMPONENT(FaceBookAdsScript)
  public:
    static inline eng::Ref<FaceBookAdsScript> Instance;
    /// Placements: the built-in ones at start, then the stored configuration (start-up fetch).
    static inline std::string BannerId, InterstitialId, RewardedId;

    // Run-time state.
    std::shared_ptr<eng::audience::AdView> adView;
    std::shared_ptr<eng::audience::InterstitialAd> interstitialAd;
    std::shared_ptr<eng::audience::RewardedVideoAd> rewardedVideoAd;
    /// The current interstitial has loaded and is not yet shown (callers choosing a network read it).
    bool isInterstitialLoaded = false;
    /// The current rewarded video has loaded and is not yet shown.
    bool isVideoLoaded = false;
    /// What the next watched video pays: "coin" = 1000 coins, anything else = 5 extra boosts.
    std::string videoFor;
    /// The video offer's objects, looked up by CheckVideo.
    eng::Ref<eng::GameObject> MainCanvas, LoadingbarDialog, OuterObject;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadBanner();
    void Destry_Banner();
    void LoadInterstitial();
    void ShowInterstitial();
    void LoadRewardedVideo();
    void ShowRewardedVideo();
    void CheckVideo();
    /// Blocks the main thread (at most 3 s): the test page answered with its marker.
    bool checkInternetConnection1();
    std::string GetHtmlFromUri(const std::string& url);

    static void Operations(eng::OperationTable<FaceBookAdsScript>& ops) {
        using F = FaceBookAdsScript;
        ops.Add("LoadBanner", &F::LoadBanner);
        ops.Add("Destry_Banner", &F::Destry_Banner);
        ops.Add("LoadInterstitial", &F::LoadInterstitial);
        ops.Add("ShowInterstitial", &F::ShowInterstitial);
        ops.Add("LoadRewardedVideo", &F::LoadRewardedVideo);
        ops.Add("ShowRewardedVideo", &F::ShowRewardedVideo);
        ops.Add("CheckVideo", &F::CheckVideo);
    }

  private:
    /// Ads replaced while on screen: they live until they close, so their close is still reported.
    std::vector<std::shared_ptr<eng::audience::InterstitialAd>> m_shownInterstitials;
    std::vector<std::shared_ptr<eng::audience::RewardedVideoAd>> m_shownVideos;
    bool m_isInstance = false;
};

} // namespace game
