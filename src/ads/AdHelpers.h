#pragma once
// Rules both ad managers share: the video reward, the start of a level that waits for an
// interstitial, the blocking online test, the garage's video offer dialog (its child layout and its
// routines), and the ads kept alive while on screen.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace eng::mobileads {
class BannerView;
class InterstitialAd;
class RewardedAd;
} // namespace eng::mobileads

namespace game::adhelpers {

/// Pays a watched video: "coin" adds 1000 to "TotalCoins" (and shows the balance on "CoinTXT" when it
/// exists); anything else sets "ExtraBoosterNo" to 5.
void PayVideoReward(const std::string& videoFor);

/// When the level menu waits for an interstitial (LevelSelect.gotoLevels): clears the flag, shows the
/// first child of "Loading" when it exists and starts the level. Nothing without a level menu.
void StartWaitingLevel();

/// Blocking GET of `url` (at most 3 s in all): the first 80 characters of the body as 80 characters
/// (unfilled positions hold '\0') for a status of 200 to 298, otherwise "". Never throws.
std::string GetHtmlFromUri(const std::string& url);
/// The page answered and its first 80 characters hold "schema.org/WebPage".
bool CheckInternetConnection(const std::string& url);

/// The garage's video offer dialog: "Canvas" child 6. Its first child (the body) holds the message
/// panel (0: message text on its first child, the no-video element second), the offer panel (1: coin
/// offer first, booster offer third) and the no-internet panel (2).
struct VideoOfferLayout {
    static eng::GameObject& Canvas();
    static eng::GameObject& Dialog(eng::GameObject& canvas) { return canvas.child(6); }
    static eng::GameObject& Outer(eng::GameObject& canvas) { return canvas.child(1).child(2); }
    static eng::GameObject& MessagePanel(eng::GameObject& dialog) { return dialog.child(0).child(0); }
    static eng::GameObject& OfferPanel(eng::GameObject& dialog) { return dialog.child(0).child(1); }
    static eng::GameObject& NoInternetPanel(eng::GameObject& dialog) { return dialog.child(0).child(2); }
    static void ShowPanels(eng::GameObject& dialog, bool message, bool offer, bool noInternet);
    static void ShowOffer(eng::GameObject& dialog, bool coin);
    static void SetMessage(eng::GameObject& dialog, const std::string& text);
};

/// The video offer as both managers run it (their CheckVideo): the manager's dialog fields and what
/// the video pays, whether its interstitial is ready and how it asks for a new one. The references
/// are the manager's own members; the routines run on the manager and end with it.
struct VideoOffer {
    eng::Behaviour& manager;
    eng::Ref<eng::GameObject>& MainCanvas;
    eng::Ref<eng::GameObject>& LoadingbarDialog;
    eng::Ref<eng::GameObject>& OuterObject;
    const std::string& videoFor;
    std::function<bool()> interstitialLoaded;
    std::function<void()> requestInterstitial;
};
/// Looks up the dialog's objects, hides the dialog and OuterObject, and starts the check routine
/// ("CheckInternet", which may start "WaitForVideo") on the manager.
void OpenVideoOffer(const VideoOffer& offer);

/// The first network's log line for each event of an ad ("Handle... event received"). A manager
/// subscribes its own handlers first, so each line follows what the manager does on that event.
void LogAdEvents(eng::mobileads::BannerView& ad);
void LogAdEvents(eng::mobileads::InterstitialAd& ad);
void LogAdEvents(eng::mobileads::RewardedAd& ad);

/// Keeps an ad that is on screen alive until it closes, and drops the ones that have.
template <class Ad>
void Retire(std::shared_ptr<Ad>& current, std::vector<std::shared_ptr<Ad>>& shown) {
    std::erase_if(shown, [](auto& ad) { return !ad->ad().isShowing(); });
    if (current && current->ad().isShowing()) shown.push_back(current);
}

} // namespace game::adhelpers
