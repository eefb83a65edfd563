/*
 * Pays video rewards, tests for a connection and runs the garage's video offer. OpenVideoOffer
 * stores the dialog objects in the manager's own fields, then CheckInternet probes the network and
 * either shows the no-internet panel, shows the offer, or asks for an interstitial and leaves
 * WaitForVideo polling for it. The routines and the manager share those fields through the
 * references in VideoOffer. Panels are found by child index, so reordering the scene's children
 * breaks the lookup.
 */
#include "ads/AdHelpers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "ads/AdScreens.h"
#include "ads/AdSettings.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game::adhelpers {

// The balance is stored before the label is looked up, so a scene without "CoinTXT" still pays:
// 250 becomes 1250. Boosters are set, not added, so 2 becomes 5.
void PayVideoReward(const std::string& videoFor) {
    if (videoFor == "coin") {
        int coins = eng::Prefs::GetInt(keys::TotalCoins, 0) + 1000;
        eng::Prefs::SetInt(keys::TotalCoins, coins);
        if (auto coinText = eng::GameObject::Find("CoinTXT"))
            if (auto text = coinText->GetComponent<eng::Text>()) text->text = std::to_string(coins);
    } else {
        eng::Prefs::SetInt(keys::ExtraBoosterNo, 5);
    }
}

// Calling an empty std::function throws, so an unset hook is skipped.
void StartWaitingLevel() {
    if (AdScreens::startWaitingLevel) AdScreens::startWaitingLevel();
}

// The buffer has 80 characters whatever the body's length: a 30-character body is followed by 50
// '\0', and an empty body with status 200 gives 80 of them. An empty result therefore means a
// refused status or an exception.
std::string GetHtmlFromUri(const std::string& url) {
    try {
        auto r = eng::Http::BlockingGet(url, eng::Http::kMaxBlockingSeconds);
        if (r.status < 200 || r.status > 298) return "";
        std::string buffer(80, '\0');
        std::copy_n(r.body.begin(), std::min<size_t>(80, r.body.size()), buffer.begin());
        return buffer;
    } catch (...) {
        return "";
    }
}

// The 18-character marker must lie wholly within the first 80, so it can start at index 62 at the
// latest.
bool CheckInternetConnection(const std::string& url) {
    std::string html = GetHtmlFromUri(url);
    if (html.empty()) return false;
    return html.find("schema.org/WebPage") != std::string::npos;
}

eng::GameObject& VideoOfferLayout::Canvas() {
    auto canvas = eng::GameObject::Find("Canvas");
    if (!canvas) throw std::runtime_error("no scene object \"Canvas\" for the video offer");
    return *canvas;
}

// The three flags are independent; the routines below pass exactly one as true, so one panel shows
// at a time.
void VideoOfferLayout::ShowPanels(eng::GameObject& dialog, bool message, bool offer, bool noInternet) {
    MessagePanel(dialog).SetActive(message);
    OfferPanel(dialog).SetActive(offer);
    NoInternetPanel(dialog).SetActive(noInternet);
}

void VideoOfferLayout::ShowOffer(eng::GameObject& dialog, bool coin) {
    auto& offer = OfferPanel(dialog);
    offer.child(0).SetActive(coin);
    offer.child(2).SetActive(!coin);
}

void VideoOfferLayout::SetMessage(eng::GameObject& dialog, const std::string& text) {
    auto label = MessagePanel(dialog).child(0).GetComponent<eng::Text>();
    if (!label) throw std::runtime_error("the video offer's message has no Text");
    label->text = text;
}

void LogAdEvents(eng::mobileads::BannerView& ad) {
    using namespace eng::mobileads;
    ad.OnAdLoaded += [] { eng::Log::Info("HandleAdLoaded event received"); };
    ad.OnAdFailedToLoad += [](const AdFailedToLoadEventArgs& e) {
        eng::Log::Info("HandleFailedToReceiveAd event received with message: " + e.Message);
    };
    ad.OnAdOpening += [] { eng::Log::Info("HandleAdOpened event received"); };
    ad.OnAdClosed += [] { eng::Log::Info("HandleAdClosed event received"); };
    ad.OnAdLeavingApplication += [] { eng::Log::Info("HandleAdLeftApplication event received"); };
}

void LogAdEvents(eng::mobileads::InterstitialAd& ad) {
    using namespace eng::mobileads;
    ad.OnAdLoaded += [] { eng::Log::Info("HandleInterstitialLoaded event received"); };
    ad.OnAdFailedToLoad += [](const AdFailedToLoadEventArgs& e) {
        eng::Log::Info("HandleInterstitialFailedToLoad event received with message: " + e.Message);
    };
    ad.OnAdOpening += [] { eng::Log::Info("HandleInterstitialOpened event received"); };
    ad.OnAdClosed += [] { eng::Log::Info("HandleInterstitialClosed event received"); };
    ad.OnAdLeavingApplication += [] { eng::Log::Info("HandleInterstitialLeftApplication event received"); };
}

void LogAdEvents(eng::mobileads::RewardedAd& ad) {
    using namespace eng::mobileads;
    ad.OnAdLoaded += [] { eng::Log::Info("HandleRewardBasedVideoLoaded event received"); };
    ad.OnAdFailedToLoad += [](const AdErrorEventArgs& e) {
        eng::Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + e.Message);
    };
    ad.OnAdFailedToShow += [](const AdErrorEventArgs& e) {
        eng::Log::Info("HandleRewardedAdFailedToShow event received with message: " + e.Message);
    };
    ad.OnAdOpening += [] { eng::Log::Info("HandleRewardBasedVideoOpened event received"); };
    ad.OnUserEarnedReward += [](const Reward& r) {
        std::ostringstream amount;
        // Streaming drops trailing zeros: a double 10.0 prints as "10", where std::to_string gives
        // "10.000000".
        amount << r.Amount;
        eng::Log::Info("HandleRewardBasedVideoRewarded event received for " + amount.str() + " " + r.Type);
    };
    ad.OnAdClosed += [] { eng::Log::Info("HandleRewardBasedVideoClosed event received"); };
}

namespace {

// Checks at once and then every half second, with no limit on tries: an ad ready after 1.2 s is
// noticed at about 1.5 s. It switches panels only, so a dialog closed meanwhile stays closed.
eng::Routine WaitForVideo(VideoOffer offer) {
    for (;;) {
        eng::GameObject& dialog = *offer.LoadingbarDialog;
        if (offer.interstitialLoaded()) {
            VideoOfferLayout::ShowPanels(dialog, false, true, false);
            co_return;
        }
        VideoOfferLayout::ShowPanels(dialog, true, false, false);
        co_await eng::WaitForSeconds(0.5f);
    }
}

// Takes the offer by value because the routine outlives the call that started it; the copied
// references still lead to the manager's members.
eng::Routine CheckInternet(VideoOffer offer) {
    eng::HttpOptions options;
    options.timeoutSeconds = 10.0;
    // The request starts before the dialog appears, and the co_await below suspends only this
    // routine, unlike the blocking test above.
    auto probe = eng::Http::Get(AdSettings::Current().videoProbeUrl, options);
    offer.LoadingbarDialog->SetActive(true);
    VideoOfferLayout::ShowOffer(*offer.LoadingbarDialog, offer.videoFor == "coin");
    co_await probe;

    eng::GameObject& dialog = *offer.LoadingbarDialog;
    if (!probe->error().empty()) {
        VideoOfferLayout::OfferPanel(dialog).SetActive(false);
        VideoOfferLayout::MessagePanel(dialog).SetActive(false);
        VideoOfferLayout::NoInternetPanel(dialog).SetActive(true);
        co_return;
    }
    dialog.SetActive(true);
    if (offer.interstitialLoaded()) {
        // The hub's watch button shows this very interstitial; it shows the message panel while
        // the ad opens.
        VideoOfferLayout::SetMessage(dialog, "Please wait video not ready yet...");
        VideoOfferLayout::ShowPanels(dialog, false, true, false);
        if (AdScreens::setDialogName) AdScreens::setDialogName(dialog.name());
        offer.OuterObject->SetActive(false);
        co_return;
    }
    VideoOfferLayout::ShowPanels(dialog, true, false, false);
    VideoOfferLayout::MessagePanel(dialog).child(1).SetActive(true);
    VideoOfferLayout::SetMessage(dialog, "No video ads available right now!\n");
    // Request first, then poll: WaitForVideo only reads the loaded state and never asks for an ad
    // itself.
    offer.requestInterstitial();
    offer.manager.StartCoroutine(WaitForVideo(offer), "WaitForVideo");
}

} // namespace

void OpenVideoOffer(const VideoOffer& offer) {
    // Looked up first because it throws without a "Canvas", before any of the manager's fields is
    // written.
    auto& canvas = VideoOfferLayout::Canvas();
    // The struct is const, yet its Ref members are references, so these assignments write the
    // manager's fields.
    offer.MainCanvas = eng::Ref<eng::GameObject>(&canvas);
    offer.LoadingbarDialog = eng::Ref<eng::GameObject>(&VideoOfferLayout::Dialog(canvas));
    offer.OuterObject = eng::Ref<eng::GameObject>(&VideoOfferLayout::Outer(canvas));
    offer.LoadingbarDialog->SetActive(false);
    offer.OuterObject->SetActive(false);
    offer.manager.StartCoroutine(CheckInternet(offer), "CheckInternet");
}

} // namespace game::adhelpers
