#pragma once
// The level screen: lock pictures from the stored locks, buying a locked level for coins, the global
// level number -> scene and "LevelID", an interstitial before the level, and the background load
// behind the loading screen. It also opens the coin dialog for every purchase of the garage that
// finds too few coins.
//
// Expects of the garage scene: `Levels`, the level buttons by global number (at least 50, each with
// an Image); `lockLevelDialog` with its buy button (a Button) at child 3; a scene object "Loading"
// whose first child is the loading screen; `coinDialog` named "CoinDialog"; `customMenuObject` with
// at least five children (the customisation sub-menus).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Image;
class Sprite;
class Text;
} // namespace eng

namespace game {

class LevelSelect : public eng::Behaviour {
    COMPONENT(LevelSelect)
  public:
    static inline eng::Ref<LevelSelect> Instance;

    /// Price of a level without an entry in `levelPrices`.
    static constexpr int kDefaultLevelPrice = 5000;
    static constexpr int kEndLessLevel = 50;

    /// Where a global level number leads: the scene and the "LevelID" stored for it.
    struct Target {
        std::string scene;
        int levelId = 0;
    };
    /// 0-9 "BeginnerLevels", 10-19 "IntermediateLevels", 20-29 "ExpertLevels", 30-39 "AdvanceLevels",
    /// 40-49 "Stunt", 50 "EndLess" (LevelID 0); nothing for any other number.
    static std::optional<Target> TargetOf(int globalLevel);

    // ---- set in the scene ----
    std::vector<eng::Ref<eng::GameObject>> Levels; ///< level buttons by global number
    std::shared_ptr<eng::Sprite> lockLvlSprite, unlockLvelSprite;
    eng::Ref<eng::GameObject> lockLevelDialog, LevelPanel, outerObject, coinDialog;
    eng::Ref<eng::Text> coinsText;
    eng::Ref<eng::GameObject> customMenuObject, carSelectMenu, customMenuDialog;
    /// Coins for unlocking global level g, by g (a missing entry costs kDefaultLevelPrice).
    std::vector<int> levelPrices;
    /// Text of the lock dialog that shows the price (may be unset).
    eng::Ref<eng::Text> lockPriceText;
    /// Filled image of the loading screen that follows the load's progress (may be unset).
    eng::Ref<eng::Image> loadingBar;

    // ---- run-time state ----
    /// Scene of the chosen pack, loaded by SelectLevelNow.
    std::string levelName;
    /// Set while a chosen level waits for an interstitial to open or close before it loads; the ad
    /// managers clear it when they start the level.
    bool gotoLevels = false;

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<LevelSelect>& ops);
    void Awake() override;
    void Start() override;

    /// A level button: a locked level opens the lock dialog, an open one starts.
    void SelectlevelafterSound(int globalLevel);
    /// Buys a locked level: coins and the lock change together, or not at all.
    void purchaseLevel(int globalLevel);
    /// Writes the start keys of a run and begins loading `levelName` in the background.
    void SelectLevel();
    /// When a level waits for an interstitial (gotoLevels): clears the flag, shows the first child
    /// of "Loading" when it exists and starts the level (the ad managers call it).
    void StartWaitingLevel();
    /// Opens the coin dialog (only a dialog named "CoinDialog"; others are ignored).
    void OpenDialog(eng::Ref<eng::GameObject> dialog);
    /// Coins the level costs.
    int PriceOf(int globalLevel) const;
    /// Puts the lock or unlock picture on every level button.
    void RefreshLocks();

  private:
    eng::Routine switchLvl();
    eng::Routine SelectLevelNow();
    void SetButtonPicture(size_t g, bool locked);
};

} // namespace game
