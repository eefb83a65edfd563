/*
 * Chooses between the two ad managers by asking whether each has an interstitial loaded, then
 * calling that manager's ShowInterstitial. It keeps no state: each call looks at the managers'
 * Instance references and their loaded state afresh, and Show and TryShow also read the stored
 * preference.
 */
#include "ads/InterstitialChoice.h"

#include "ads/FaceBookAdsScript.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

// A missing manager counts as not loaded, so after a true result callers use Instance without a
// test of their own.
bool InterstitialChoice::AdNetworkLoaded() {
    auto g = GoogleMobileAdsDemoScript::Instance;
    return g && g->InterstitialLoaded();
}

bool InterstitialChoice::SocialNetworkLoaded() {
    auto f = FaceBookAdsScript::Instance;
    return f && f->isInterstitialLoaded;
}

bool InterstitialChoice::AdNetworkFirst() {
    return eng::Prefs::GetString(keys::displayAd, "") == keys::DisplayAdAdmob;
}

void InterstitialChoice::RequestBoth() {
    if (auto g = GoogleMobileAdsDemoScript::Instance) g->RequestInterstitial();
    if (auto f = FaceBookAdsScript::Instance) f->LoadInterstitial();
}

InterstitialChoice::Shown InterstitialChoice::TryShow() {
    auto tryAdNetwork = [] {
        // The test must come first: ShowInterstitial with nothing loaded would start the waiting
        // level itself, and the other manager would still be tried.
        if (!AdNetworkLoaded()) return false;
        GoogleMobileAdsDemoScript::Instance->ShowInterstitial();
        return true;
    };
    auto trySocial = [] {
        if (!SocialNetworkLoaded()) return false;
        FaceBookAdsScript::Instance->ShowInterstitial();
        return true;
    };
    if (AdNetworkFirst()) {
        if (tryAdNetwork()) return Shown::AdNetwork;
        if (trySocial()) return Shown::SocialNetwork;
    } else {
        if (trySocial()) return Shown::SocialNetwork;
        if (tryAdNetwork()) return Shown::AdNetwork;
    }
    return Shown::None;
}

InterstitialChoice::Shown InterstitialChoice::Show() {
    Shown shown = TryShow();
    if (shown == Shown::None) RequestBoth();
    return shown;
}

InterstitialChoice::Shown InterstitialChoice::ShowFixedOrder() {
    if (AdNetworkLoaded()) {
        GoogleMobileAdsDemoScript::Instance->ShowInterstitial();
        return Shown::AdNetwork;
    }
    if (SocialNetworkLoaded()) {
        FaceBookAdsScript::Instance->ShowInterstitial();
        // This manager had nothing loaded, so it is asked now; the social one reloads when its ad
        // closes.
        if (auto g = GoogleMobileAdsDemoScript::Instance) g->RequestInterstitial();
        return Shown::SocialNetwork;
    }
    RequestBoth();
    return Shown::None;
}

} // namespace game
