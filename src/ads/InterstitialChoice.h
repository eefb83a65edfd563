#pragma once
// The one rule by which any caller shows an interstitial from one of the two ad managers.
//
// Read "displayAd": "Admob" tries the ad-network manager first, anything else the social-network
// manager first. The first manager with a loaded interstitial shows it; when neither has one, both
// are asked to load one. Nothing is waited for: the caller goes on while the ad is up. With no ad
// manager in the run (a level scene entered directly), nobody is asked and the caller goes on.
namespace game {

class InterstitialChoice {
  public:
    /// Which manager showed its interstitial.
    enum class Shown { None, AdNetwork, SocialNetwork };

    /// Shows an interstitial by the "displayAd" rule (level exit, pause and result menus, garage menus).
    static Shown Show();
    /// The fixed order that ignores "displayAd" (level result, the hub's video and interstitial
    /// buttons): the ad-network manager's interstitial; else the social-network one, after which the
    /// ad-network manager requests a new one; else both are asked to load.
    static Shown ShowFixedOrder();
    /// The "displayAd" order without the fallback: shows one if either is loaded, else asks nobody
    /// (the level menu, which goes on by itself when none was shown).
    static Shown TryShow();
    /// Asks the ad-network manager to request an interstitial and the social-network one to load one.
    static void RequestBoth();

    static bool AdNetworkLoaded();
    static bool SocialNetworkLoaded();
    /// "displayAd" is "Admob".
    static bool AdNetworkFirst();
};

} // namespace game
