#pragma once
// Our layer for the first ad network's plug-in (banner views, interstitials, rewarded ads, unified
// native ads with their loader, ad requests with test devices), shaped as the plug-in is used. The
// ads are served by the local test network (TestNetwork.h); events reach their handlers on the main
// thread at frame step 1.
//
//     auto ad = std::make_shared<eng::mobileads::InterstitialAd>(unitId);
//     ad->OnAdClosed += [this] { ... };
//     ad->LoadAd(eng::mobileads::AdRequest::Builder().Build());
//
// An ad dies with its last shared_ptr: no event is delivered after that (nor after Destroy()).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdHandle.h"
#include "platform/ads/TestNetwork.h"
#include "platform/core/Object.h"

namespace eng {
class GameObject;
class Texture2D;
} // namespace eng

namespace eng::mobileads {

using ads::AdEvent;

/// What a load asks for: test devices (their ads are marked as test ads) and keywords.
struct AdRequest {
    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    class Builder;
};

class AdRequest::Builder {
  public:
    Builder& AddTestDevice(std::string id) {
        m_r.testDevices.push_back(std::move(id));
        return *this;
    }
    Builder& AddKeyword(std::string word) {
        m_r.keywords.push_back(std::move(word));
        return *this;
    }
    AdRequest Build() const { return m_r; }

  private:
    AdRequest m_r;
};

/// Banner size in density-independent pixels.
struct AdSize {
    static constexpr int FullWidth = -1; ///< the screen's full width
    int width = 320;
    int height = 50;
    bool adaptive = false;
    static AdSize Banner() { return {}; }
    /// An anchored adaptive banner for portrait orientation (height picked by the network).
    static AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) { return {width, 50, true}; }
};

enum class AdPosition { Top, Bottom };

struct AdFailedToLoadEventArgs {
    std::string Message;
};
struct AdErrorEventArgs {
    std::string Message;
};
struct Reward {
    std::string Type = "coins";
    double Amount = 10;
};

namespace detail {
struct BannerCore;
struct InterstitialCore;
struct RewardedCore;
struct NativeLoaderCore;

/// What every ad object of this plug-in does alike: load with a request, destroy, name its unit.
class AdObject : public ads::AdHandle {
  public:
    void LoadAd(const AdRequest& request) { testAd().StartLoad(request.testDevices); }
    void Destroy() { testAd().Dispose(); }
    const std::string& adUnitId() const { return ad().unitId(); }

  protected:
    using AdHandle::AdHandle;
};
} // namespace detail

class MobileAds {
  public:
    /// iOS only: pause the app while a full-screen ad is up. Recorded; nothing to do on desktop.
    static void SetiOSAppPauseOnBackground(bool pause) { s_pauseOnBackground = pause; }
    static bool iOSAppPauseOnBackground() { return s_pauseOnBackground; }

  private:
    static inline bool s_pauseOnBackground = false;
};

class BannerView : public detail::AdObject {
  public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);

    void Show();
    void Hide();
    /// On screen and filled.
    bool IsVisible() const;
    AdSize size() const { return m_size; }
    AdPosition position() const { return m_position; }

  private:
    AdSize m_size;
    AdPosition m_position;

  public:
    AdEvent<>& OnAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&>& OnAdFailedToLoad;
    AdEvent<>& OnAdOpening;
    AdEvent<>& OnAdClosed;
    AdEvent<>& OnAdLeavingApplication;
};

class InterstitialAd : public detail::AdObject {
  public:
    explicit InterstitialAd(std::string adUnitId);

    bool IsLoaded() const { return ad().isLoaded(); }
    /// Shows it when loaded; otherwise nothing happens.
    void Show() { testAd().StartShow(); }

    AdEvent<>& OnAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&>& OnAdFailedToLoad;
    AdEvent<>& OnAdOpening;
    AdEvent<>& OnAdClosed;
    AdEvent<>& OnAdLeavingApplication;
};

class RewardedAd : public detail::AdObject {
  public:
    explicit RewardedAd(std::string adUnitId);

    bool IsLoaded() const { return ad().isLoaded(); }
    /// Shows it when loaded; otherwise OnAdFailedToShow follows.
    void Show() { testAd().StartShow(); }

    AdEvent<>& OnAdLoaded;
    AdEvent<const AdErrorEventArgs&>& OnAdFailedToLoad;
    AdEvent<const AdErrorEventArgs&>& OnAdFailedToShow;
    AdEvent<>& OnAdOpening;
    AdEvent<const Reward&>& OnUserEarnedReward;
    AdEvent<>& OnAdClosed;
};

/// The assets of a native ad a game can register views for.
enum class NativeAsset { Icon, AdChoicesLogo, Headline, CallToAction, Advertiser };

class UnifiedNativeAd {
  public:
    UnifiedNativeAd(std::string adUnitId);
    ~UnifiedNativeAd();

    std::shared_ptr<Texture2D> GetIconTexture() const { return m_icon; }
    std::shared_ptr<Texture2D> GetAdChoicesLogoTexture() const { return m_adChoices; }
    std::string GetHeadlineText() const { return m_headline; }
    std::string GetCallToActionText() const { return m_callToAction; }
    std::string GetAdvertiserText() const { return m_advertiser; }

    /// Registers the view that shows an asset, so clicks and impressions on it are tracked. False
    /// (nothing registered) for a missing object.
    bool RegisterIconImageGameObject(GameObject* view) { return Register(NativeAsset::Icon, view); }
    bool RegisterAdChoicesLogoGameObject(GameObject* view) {
        return Register(NativeAsset::AdChoicesLogo, view);
    }
    bool RegisterHeadlineTextGameObject(GameObject* view) { return Register(NativeAsset::Headline, view); }
    bool RegisterCallToActionGameObject(GameObject* view) {
        return Register(NativeAsset::CallToAction, view);
    }
    bool RegisterAdvertiserTextGameObject(GameObject* view) {
        return Register(NativeAsset::Advertiser, view);
    }
    /// The registered views (tests).
    const std::map<NativeAsset, Ref<GameObject>>& registeredViews() const { return m_views; }

  private:
    bool Register(NativeAsset asset, GameObject* view);
    std::shared_ptr<Texture2D> m_icon, m_adChoices;
    std::string m_headline, m_callToAction, m_advertiser;
    std::map<NativeAsset, Ref<GameObject>> m_views;
};

struct UnifiedNativeAdEventArgs {
    std::shared_ptr<UnifiedNativeAd> nativeAd;
};

class AdLoader : public detail::AdObject {
  public:
    class Builder {
      public:
        explicit Builder(std::string adUnitId) : m_id(std::move(adUnitId)) {}
        Builder& ForUnifiedNativeAd() {
            m_unified = true;
            return *this;
        }
        std::shared_ptr<AdLoader> Build() const { return std::make_shared<AdLoader>(m_id, m_unified); }

      private:
        std::string m_id;
        bool m_unified = false;
    };

    AdLoader(std::string adUnitId, bool unifiedNative);

    AdEvent<const UnifiedNativeAdEventArgs&>& OnUnifiedNativeAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&>& OnAdFailedToLoad;
};

} // namespace eng::mobileads
