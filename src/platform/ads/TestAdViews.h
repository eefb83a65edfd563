#pragma once
// What the test network puts on screen: the full-screen overlay of an interstitial or rewarded ad
// (object "TestAdOverlay", with a close button) and the banner strip at the bottom (object
// "TestAdBanner"). Both live in the persistent scene while their ad is up. Scripts and buttons close
// the overlay with the operation TestAdOverlay.Close.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng::ads {

class TestAd;

class TestAdOverlay : public Behaviour {
    COMPONENT(TestAdOverlay)
  public:
    /// The player's close button.
    void Close();
    /// The player taps the ad.
    void Click();
    static void Operations(OperationTable<TestAdOverlay>& ops) {
        ops.Add("Close", &TestAdOverlay::Close);
        ops.Add("Click", &TestAdOverlay::Click);
    }
    void Update() override;

    std::weak_ptr<TestAd> ad;      ///< the ad on screen
    Ref<GameObject> countdownText; ///< the rewarded ad's countdown label

  private:
    int m_shownSeconds = -1;
};

class TestAdBanner : public Behaviour {
    COMPONENT(TestAdBanner)
  public:
    void Click();
    static void Operations(OperationTable<TestAdBanner>& ops) { ops.Add("Click", &TestAdBanner::Click); }
    std::weak_ptr<TestAd> ad;
};

/// Brings the overlay and the banner strip in line with the network's state (frame step 1).
void ApplyTestAdViews();

} // namespace eng::ads
