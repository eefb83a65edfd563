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
    /// Shows an interstitial by the "displayAd" rule (level exit, pause and result menus, garage menus).
    static void Show();
};

} // namespace game
