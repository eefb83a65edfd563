#pragma once
// The part every SDK layer's ad object shares (MobileAds.h, AudienceNetwork.h): it owns one test ad,
// disposes it when the object dies (no event is delivered after that) and hands it out through ad().
// The layer's own class adds its operations and its event names; its core type (the test ad with the
// layer's events) is known only in the layer's .cpp, which reaches it through core<Core>().
#include <memory>
#include <utility>

#include "platform/ads/TestNetwork.h"

namespace eng::ads {

class AdHandle {
  public:
    AdHandle(const AdHandle&) = delete;
    AdHandle& operator=(const AdHandle&) = delete;

    /// The test ad behind this object (state, unit, test devices).
    const TestAd& ad() const { return *m_ad; }

  protected:
    explicit AdHandle(std::shared_ptr<TestAd> ad) : m_ad(std::move(ad)) {}
    ~AdHandle() { m_ad->Dispose(); }

    TestAd& testAd() const { return *m_ad; }
    /// The layer's core; `Core` must be the type the object was made with.
    template <class Core>
    Core& core() const {
        return static_cast<Core&>(*m_ad);
    }

  private:
    std::shared_ptr<TestAd> m_ad;
};

} // namespace eng::ads
