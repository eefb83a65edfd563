#pragma once
// Our layer for the second ad network's SDK (initialisation, ad view, interstitial, rewarded video),
// shaped as the SDK is used. The ads are served by the local test network (TestNetwork.h). An ad is
// registered with a scene object; its events reach their handlers on the main thread at frame step 1
// while that object lives (an ad never registered delivers regardless). After Dispose() an ad is no
// longer valid and reports nothing.
#include <memory>
#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdHandle.h"
#include "platform/ads/TestNetwork.h"
#include "platform/core/Object.h"

namespace eng {
class GameObject;
}

namespace eng::audience {

using ads::AdEvent;

class AudienceNetworkAds {
  public:
    static void Initialize() { s_initialized = true; }
    static bool IsInitialized() { return s_initialized; }
    /// Back to the state of a fresh start (tests).
    static void ResetForTests() { s_initialized = false; }

  private:
    static inline bool s_initialized = false;
};

enum class AdSize { BANNER_HEIGHT_50, BANNER_HEIGHT_90, RECTANGLE_HEIGHT_250 };
enum class AdPosition { CUSTOM, TOP, BOTTOM };

namespace detail {
struct Core;
struct AdViewCore;
struct InterstitialCore;
struct RewardedVideoCore;

/// What every ad of this SDK does alike: registration with its object, load, validity, disposal and
/// its placement.
class AdObject : public ads::AdHandle {
  public:
    void Register(GameObject& owner);
    void LoadAd();
    /// Not disposed.
    bool IsValid() const { return !ad().isDestroyed(); }
    void Dispose() { testAd().Dispose(); }
    const std::string& placementId() const { return ad().unitId(); }

  protected:
    using AdHandle::AdHandle;
};
} // namespace detail

class AdView : public detail::AdObject {
  public:
    AdView(std::string placementId, AdSize size);

    /// Puts the banner on screen at `position`; false when it is not valid.
    bool Show(AdPosition position);
    AdSize size() const { return m_size; }

  private:
    AdSize m_size;

  public:
    AdEvent<>& AdViewDidLoad;
    AdEvent<const std::string&>& AdViewDidFailWithError;
    AdEvent<>& AdViewWillLogImpression;
    AdEvent<>& AdViewDidClick;
};

class InterstitialAd : public detail::AdObject {
  public:
    explicit InterstitialAd(std::string placementId);

    /// Shows a loaded ad; false when it is not loaded (or not valid).
    bool Show() { return testAd().StartShow(); }

    AdEvent<>& InterstitialAdDidLoad;
    AdEvent<const std::string&>& InterstitialAdDidFailWithError;
    AdEvent<>& InterstitialAdWillLogImpression;
    AdEvent<>& InterstitialAdDidClick;
    AdEvent<>& InterstitialAdDidClose;
};

class RewardedVideoAd : public detail::AdObject {
  public:
    explicit RewardedVideoAd(std::string placementId);

    bool Show() { return testAd().StartShow(); }

    AdEvent<>& RewardedVideoAdDidLoad;
    AdEvent<const std::string&>& RewardedVideoAdDidFailWithError;
    AdEvent<>& RewardedVideoAdWillLogImpression;
    AdEvent<>& RewardedVideoAdDidClick;
    AdEvent<>& RewardedVideoAdComplete;
    AdEvent<>& RewardedVideoAdDidSucceed; ///< server-side reward validation succeeded
    AdEvent<>& RewardedVideoAdDidFail;    ///< server-side validation failed or did not answer
    AdEvent<>& RewardedVideoAdDidClose;
};

} // namespace eng::audience
