#pragma once
// The garage's upgrade menu: engine, speed and brake steps bought with coins for the selected car, the
// full-upgrade test (which the level-complete dialog's Continue uses too) and the gate of the two
// special modes. A line's "+" button (when the scene names it) greys out once the line is complete.
//
// Expects of the garage scene: one UpgradeSystem whose three price lists hold one price per step
// (10 each). A level scene has no UpgradeSystem: the lengths the last garage scene had stay known
// in a class-wide record (10 each until a garage scene has set them), so a level entered directly
// (tests, scripts) still answers the full-upgrade test.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace game {

class UpgradeSystem : public eng::Behaviour {
    COMPONENT(UpgradeSystem)
  public:
    /// The upgrade menu of the garage scene created last (empty outside the garage).
    static inline eng::Ref<UpgradeSystem> Instance;

    /// Step counts of the three lines as the last garage scene set them (its price lists' lengths).
    struct PriceListLengths {
        size_t engine;
        size_t speed;
        size_t brake;
    };
    /// Steps per line until a garage scene has said otherwise.
    static constexpr size_t kDefaultSteps = 10;
    /// Kept across scene changes: it is scene configuration, not run state.
    static inline PriceListLengths lastPriceListLengths{kDefaultSteps, kDefaultSteps, kDefaultSteps};

    // ---- set in the scene ----
    int maxUpgradeLevel = 10;     ///< highest step a line can reach (0..)
    std::vector<int> enginePrice; ///< coins for the step from level i, by i; 10 entries
    std::vector<int> speedPrice;  ///< coins, by speed level
    std::vector<int> brakePrice;  ///< coins, by brake level

    // ---- run-time state ----
    int tEngine = 0; ///< engine step of the selected car (0..maxUpgradeLevel), as last loaded or tested
    int tSpeed = 0;  ///< speed step
    int tBrake = 0;  ///< brake step

    // ---- the gate of the special modes (set in the scene) ----
    /// Asks for a full upgrade; its message is the Text on its first child's first child.
    eng::Ref<eng::GameObject> fullyUpgradeDialog;
    eng::Ref<eng::GameObject> CarStuntScreen; ///< the stunt level list
    eng::Ref<eng::GameObject> levelScreen;    ///< closed after the gate

    // ---- the menu (set in the scene) ----
    eng::Ref<eng::Text> EngineTXT, SpeedTXT, BrakeTXT;                   ///< "3 /10"
    eng::Ref<eng::Text> enginePriceText, speedPriceText, brakePriceText; ///< next step's price or "Completed"
    /// The lines' "+" buttons (may be left empty): not interactable at maxUpgradeLevel.
    eng::Ref<eng::Button> engineButton, speedButton, brakeButton;
    eng::Ref<eng::Text> coinsText;                               ///< the coin balance
    eng::Ref<eng::GameObject> upgradeMenu;                       ///< "Upgrade_Menu"
    eng::Ref<eng::GameObject> Shop;                              ///< opened when coins are short
    eng::Ref<eng::GameObject> selectButtons;                     ///< the garage button bar
    eng::Ref<eng::GameObject> unlockCarAlertDialog, outerObject; ///< for a car not owned

    /// Menu title of car `car`.
    static std::string TitleFor(int car);

    /// Reads the three steps of "CarID" and refreshes every text.
    void LoadUpgrade();
    void EngineUpgrade();
    void SpeedUpgrade();
    void BrakeUpgrade();
    /// Opens or closes the menu for an owned car; a car not owned gets the unlock alert.
    void OpenUpgrade();
    /// Flips `menu` for an owned car ("Car" + "CarID" is 3).
    void ToggleUpgradeMenu(eng::Ref<eng::GameObject> menu);

    /// "s": the stunt level list; anything else: the endless run (global level 50). Both only for a
    /// fully upgraded car; otherwise the dialog says what is missing.
    void openStuntLevels(std::string which);
    static void Operations(eng::OperationTable<UpgradeSystem>& ops);

    /// Reloads the three steps of "CarID" and answers whether each line has reached the length of
    /// its price list.
    bool CheckForFullUpgrade();
    /// The same test without a garage scene: the stored steps against the last known lengths
    /// (the level-complete dialog's Continue).
    static bool IsSelectedCarFullyUpgraded();

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

  private:
    struct Line {
        int* step;
        std::vector<int>* prices;
        eng::Ref<eng::Text>* levelText;
        eng::Ref<eng::Text>* priceText;
        const char* key; ///< "Engine", "Speed", "Brake"
        eng::Ref<eng::Button>* button;
    };
    void Upgrade(Line line, bool hideMenuByName);
    void ShowPrice(const Line& line);
    void SetTitle(int car);
    void ReadSteps();
    void PublishLengths() const;
};

} // namespace game
