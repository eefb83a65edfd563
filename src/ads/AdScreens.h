#pragma once
// What the ad managers ask of the screens built on top of them: the garage's menu hub and level menu,
// and the reward wallet. Those screens live in folders above the ads, so each hands the managers its
// hooks when it starts. A hook that is unset, or whose screen is gone, answers as "no such screen".
#include <functional>
#include <string>

namespace eng::mobileads {
class UnifiedNativeAd;
}

namespace game {

struct AdScreens {
    /// The menu hub (MainUtility): reads and clears its watchAdClick flag (a video offer was accepted
    /// and its interstitial is on screen); false without a hub.
    static inline std::function<bool()> takeWatchAdClick;
    /// The menu hub: `name` is the dialog the back key closes next (its dialogName).
    static inline std::function<void(const std::string& name)> setDialogName;
    /// The level menu (LevelSelect): starts the level that waits for an interstitial, if one waits.
    static inline std::function<void()> startWaitingLevel;
    /// The wallet (FirstSceneController): true while a wallet screen exists.
    static inline std::function<bool()> walletExists;
    /// The wallet: shows the native ad on its panel and registers its views with the ad.
    static inline std::function<void(eng::mobileads::UnifiedNativeAd& ad)> showNativeAd;
};

} // namespace game
