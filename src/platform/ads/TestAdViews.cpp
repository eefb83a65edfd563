/*
 * Builds the scene objects for the test network's ads and keeps them in line with its state.
 * ApplyTestAdViews compares the shown full-screen ad and the first visible banner with the view
 * roots in the persistent scene, destroys a view whose ad has changed or gone, and builds a
 * missing one. The views hold their ad weakly and pass presses back to it. Those calls change the
 * ad's state or queue signals, and the objects themselves are removed at a later sync.
 */
#include "platform/ads/TestAdViews.h"

#include <cmath>

#include "platform/ads/TestNetwork.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/os/Product.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace eng::ads {

REGISTER_COMPONENT(TestAdOverlay)
REGISTER_COMPONENT(TestAdBanner)

void TestAdOverlay::Close() {
    if (auto a = ad.lock()) a->CloseByPlayer();
}

void TestAdOverlay::Click() {
    if (auto a = ad.lock()) a->ClickByPlayer();
}

// Rewrites the label only when the whole second changes. Rounding up makes 4.2 seconds left read
// 5, and "Reward earned" appears only when nothing is left. The stored value starts at -1, which
// no countdown gives, so the first call writes the text.
void TestAdOverlay::Update() {
    auto a = ad.lock();
    if (!a || a->format() != AdFormat::Rewarded) return;
    int seconds = static_cast<int>(std::ceil(a->countdownLeft()));
    if (seconds == m_shownSeconds) return;
    m_shownSeconds = seconds;
    if (!countdownText) return;
    if (auto text = countdownText->GetComponent<Text>())
        text->text = seconds > 0 ? "Reward in " + std::to_string(seconds) : "Reward earned";
}

void TestAdBanner::Click() {
    if (auto a = ad.lock()) a->ClickByPlayer();
}

namespace {

// Looks only at the roots of the persistent scene, where ViewRoot puts its objects. Roots already
// being destroyed are skipped, so an outgoing view is not mistaken for a live one.
template <class T>
Ref<T> FindView() {
    auto* rt = Runtime::Current();
    if (!rt) return {};
    for (auto& root : rt->persistentScene().roots())
        if (auto c = root->GetComponent<T>(); c && !root->isBeingDestroyed()) return c;
    return {};
}

/// A UI object under `parent` filling the box between `anchorMin` and `anchorMax` of it, grown by
/// `sizeDelta` (UI units).
GameObject& UiObject(GameObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 sizeDelta = {0, 0}, Vector2 position = {0, 0}) {
    auto owned = std::make_unique<GameObject>(name);
    auto rect = std::make_unique<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->sizeDelta = sizeDelta;
    // The raw pointer is kept because the rect moves into the object, while its position is set
    // only once the object has its parent.
    RectTransform* r = rect.get();
    owned->SetTransform(std::move(rect));
    GameObject& go = *owned;
    parent.AttachChild(std::move(owned));
    go.RefreshActivity();
    r->SetAnchoredPosition(position);
    return go;
}

Text& Label(GameObject& parent, const char* name, const std::string& text, int size, Vector2 anchorMin,
            Vector2 anchorMax) {
    auto& t = UiObject(parent, name, anchorMin, anchorMax).AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = TextAnchor::MiddleCenter;
    // Labels take no touches, so a tap on the X or on the strip's text goes to the button behind
    // it.
    t.raycastTarget = false;
    return t;
}

/// A root with a screen-space canvas above the game's own.
GameObject& ViewRoot(const char* name, int sortingOrder) {
    auto owned = std::make_unique<GameObject>(name);
    owned->SetTransform(std::make_unique<RectTransform>());
    GameObject& go = Runtime::Get().persistentScene().AddRoot(std::move(owned));
    go.RefreshActivity();
    go.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return go;
}

void MakeOverlay(const std::shared_ptr<TestAd>& ad) {
    // Above the banner's 900, so the overlay covers the strip when both are up.
    GameObject& root = ViewRoot("TestAdOverlay", 1000);
    auto& overlay = root.AddComponent<TestAdOverlay>();
    overlay.ad = ad;
    // A dark backdrop that also takes every touch meant for the game below.
    auto& backdrop = UiObject(root, "Backdrop", {0, 0}, {1, 1}).AddComponent<Image>();
    backdrop.color = Color{0.05f, 0.05f, 0.08f, 0.96f};
    Label(root, "Headline", Product::Get().name, 64, {0.1f, 0.55f}, {0.9f, 0.75f});
    Label(root, "Kind", ad->format() == AdFormat::Rewarded ? "Test rewarded ad" : "Test interstitial ad", 32,
          {0.1f, 0.45f}, {0.9f, 0.55f});
    if (ad->format() == AdFormat::Rewarded)
        overlay.countdownText =
            Ref<GameObject>(&Label(root, "Countdown", "", 36, {0.1f, 0.3f}, {0.9f, 0.4f}).gameObject());
    // Both anchors sit on the top right corner, so the size is the full 80 by 80. With a centred
    // pivot, the offset of -60 leaves 20 units to the screen's edges.
    auto& close = UiObject(root, "Close", {1, 1}, {1, 1}, {80, 80}, {-60, -60});
    close.AddComponent<Image>().color = Color{0.8f, 0.8f, 0.8f, 1};
    auto& button = close.AddComponent<Button>();
    // The handler captures a Ref and tests it, so a press that arrives after the overlay is gone
    // does nothing.
    Ref<TestAdOverlay> self(&overlay);
    button.onClick.AddListener([self] {
        if (self) self->Close();
    });
    Label(close, "X", "X", 40, {0, 0}, {1, 1}).color = Color{0, 0, 0, 1};
    // Fills the countdown label at once instead of leaving it blank until the first regular
    // Update; for an interstitial this returns immediately.
    overlay.Update();
}

void MakeBanner(const std::shared_ptr<TestAd>& ad) {
    GameObject& root = ViewRoot("TestAdBanner", 900);
    auto& banner = root.AddComponent<TestAdBanner>();
    banner.ad = ad;
    // Anchored along the whole bottom edge, so a width of 0 means full width. With a centred
    // pivot, height 60 at offset 30 covers 0 to 60 units.
    auto& strip = UiObject(root, "Strip", {0, 0}, {1, 0}, {0, 60}, {0, 30});
    strip.AddComponent<Image>().color = Color{0.15f, 0.35f, 0.7f, 1};
    auto& button = strip.AddComponent<Button>();
    Ref<TestAdBanner> self(&banner);
    button.onClick.AddListener([self] {
        if (self) self->Click();
    });
    Label(strip, "Text", "Test banner ad: Stunt Car Extreme", 28, {0, 0}, {1, 1});
}

} // namespace

void ApplyTestAdViews() {
    // The full-screen overlay follows the shown ad.
    auto shown = TestNetwork::ShownAd();
    auto overlay = FindView<TestAdOverlay>();
    if (overlay && (!shown || overlay->ad.lock() != shown)) {
        Destroy(overlay->gameObject());
        // Emptied so that the check below builds the next ad's overlay in this same call.
        overlay.Reset();
    }
    if (shown && !overlay) MakeOverlay(shown);

    // One strip at the bottom while any banner is shown and filled.
    auto banners = TestNetwork::VisibleBanners();
    auto strip = FindView<TestAdBanner>();
    // Only the first visible banner has a strip. With A and B visible, hiding A makes B the front,
    // so A's strip goes and B's is built in one call.
    if (strip && (banners.empty() || strip->ad.lock() != banners.front())) {
        Destroy(strip->gameObject());
        strip.Reset();
    }
    if (!banners.empty() && !strip) MakeBanner(banners.front());
}

} // namespace eng::ads
