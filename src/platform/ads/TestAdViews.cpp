#include "platform/ads/TestAdViews.h"

#include <cmath>

#include "platform/ads/TestNetwork.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"

namespace eng::ads {

REGISTER_COMPONENT(TestAdOverlay)
REGISTER_COMPONENT(TestAdBanner)

void TestAdOverlay::Close() {
    if (auto a = ad.lock()) a->CloseByPlayer();
}

void TestAdOverlay::Click() {
    if (auto a = ad.lock()) a->ClickByPlayer();
}

void TestAdOverlay::Update() {
    auto a = ad.lock();
    if (!a || a->format() != AdFormat::Rewarded) return;
    int seconds = static_cast<int>(std::ceil(a->countdownLeft()));
    if (seconds == m_shownSeconds) return;
    m_shownSeconds = seconds;
}

void TestAdBanner::Click() {
    if (auto a = ad.lock()) a->ClickByPlayer();
}

namespace {

template <class T>
Ref<T> FindView() {
    auto* rt = Runtime::Current();
    if (!rt) return {};
    for (auto& root : rt->persistentScene().roots())
        if (auto c = root->GetComponent<T>(); c && !root->isBeingDestroyed()) return c;
    return {};
}

template <class T>
T& MakeView(const char* name) {
    auto& go = Runtime::Get().persistentScene().AddRoot(std::make_unique<GameObject>(name));
    return go.AddComponent<T>();
}

} // namespace

void ApplyTestAdViews() {
    // The full-screen overlay follows the shown ad.
    auto shown = TestNetwork::ShownAd();
    auto overlay = FindView<TestAdOverlay>();
    if (overlay && (!shown || overlay->ad.lock() != shown)) {
        Destroy(overlay->gameObject());
        overlay.Reset();
    }
    if (shown && !overlay) MakeView<TestAdOverlay>("TestAdOverlay").ad = shown;

    // One strip at the bottom while any banner is shown and filled.
    auto banners = TestNetwork::VisibleBanners();
    auto strip = FindView<TestAdBanner>();
    if (strip && (banners.empty() || strip->ad.lock() != banners.front())) {
        Destroy(strip->gameObject());
        strip.Reset();
    }
    if (!banners.empty() && !strip) MakeView<TestAdBanner>("TestAdBanner").ad = banners.front();
}

} // namespace eng::ads
