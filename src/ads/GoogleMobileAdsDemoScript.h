#pragma once
// The manager of the first ad network's ads: banner, interstitial, rewarded ad and native ad. It pays
// a watched video, runs the garage's video offer dialog and puts an arrived native ad onto the reward
// wallet screen. One persistent instance for the whole run, reached through Instance.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/MobileAds.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class GoogleMobileAdsDemoScript : public eng::Behaviour {
    COMPONENT(GoogleMobileAdsDemoScript)
  public:
    static inline eng::Ref<GoogleMobileAdsDemoScript> Instance;
    /// Ad units: the network's test units at start, then the stored configuration (start-up fetch).
    static inline std::string BannerId, InterstitialId, RewardedId, NativeId;

    // Authored.
    /// Start-up cover hidden after an interstitial closes in the garage (may be unset).
    eng::Ref<eng::GameObject> SplashCanvas;
    /// The on-screen log list and the template of one line (its first child carries a Text). Either
    /// unset: on-screen logging is skipped.
    eng::Ref<eng::GameObject> Content;
    eng::Ref<eng::GameObject> LogLine;

    // Run-time state.
    std::shared_ptr<eng::mobileads::BannerView> bannerView;
    std::shared_ptr<eng::mobileads::InterstitialAd> interstitial;
    std::shared_ptr<eng::mobileads::RewardedAd> rewardedAd;
    std::shared_ptr<eng::mobileads::UnifiedNativeAd> adNative;
    /// A native ad has arrived and is not yet on the wallet screen.
    bool nativeLoaded = false;
    /// What the next watched video pays: "coin" = 1000 coins, anything else = 5 extra boosts.
    std::string videoFor;
    /// The video offer's objects, looked up by CheckVideo.
    eng::Ref<eng::GameObject> MainCanvas, LoadingbarDialog, OuterObject;

    void Fields(eng::FieldVisitor& v) override {
        v(FIELD(SplashCanvas));
        v(FIELD(Content));
        v(FIELD(LogLine));
    }
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void RequestBanner();
    void Destry_Banner();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestRewardBasedVideo();
    void Show_RewardBased_Video();
    void RequestNativeAd();
    eng::mobileads::AdRequest CreateAdRequest();
    void CheckVideo();
    /// Blocks the main thread (at most 3 s): the test page answered with its marker.
    bool checkInternetConnection1();
    std::string GetHtmlFromUri(const std::string& url);
    void LogPrint(const std::string& msg);

    /// Whether the current interstitial is loaded (callers choosing a network).
    bool InterstitialLoaded() const { return interstitial && interstitial->IsLoaded(); }
    /// Seconds the next native-ad retry waits (1, doubling to 60; back to 1 after a fill).
    float nativeRetryDelay() const { return m_nativeRetrySeconds; }

    static void Operations(eng::OperationTable<GoogleMobileAdsDemoScript>& ops) {
        using G = GoogleMobileAdsDemoScript;
        ops.Add("RequestBanner", &G::RequestBanner);
        ops.Add("Destry_Banner", &G::Destry_Banner);
        ops.Add("RequestInterstitial", &G::RequestInterstitial);
        ops.Add("ShowInterstitial", &G::ShowInterstitial);
        ops.Add("RequestRewardBasedVideo", &G::RequestRewardBasedVideo);
        ops.Add("Show_RewardBased_Video", &G::Show_RewardBased_Video);
        ops.Add("RequestNativeAd", &G::RequestNativeAd);
        ops.Add("CheckVideo", &G::CheckVideo);
        ops.Add("LogPrint", &G::LogPrint);
    }

  private:
    eng::Routine RetryNativeAd(float seconds);
    void PutNativeAdOnWallet();

    std::shared_ptr<eng::mobileads::AdLoader> m_adLoader;
    /// Ads replaced while on screen: they live until they close, so their close is still reported.
    std::vector<std::shared_ptr<eng::mobileads::InterstitialAd>> m_shownInterstitials;
    std::vector<std::shared_ptr<eng::mobileads::RewardedAd>> m_shownRewarded;
    float m_nativeRetrySeconds = 1.0f; ///< s, 1..60
    bool m_isInstance = false;
};

} // namespace game
