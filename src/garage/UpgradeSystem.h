#pragma once
// The garage's upgrade menu. The full-upgrade test (which the level-complete dialog's Continue uses
// too) and the gate of the two special modes are here so far; the menu itself (texts, purchases)
// comes with the cars.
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

    /// "s": the stunt level list; anything else: the endless run (global level 50). Both only for a
    /// fully upgraded car; otherwise the dialog says what is missing.
    void openStuntLevels(std::string which);
    static void Operations(eng::OperationTable<UpgradeSystem>& ops) {
        ops.Add("openStuntLevels", &UpgradeSystem::openStuntLevels);
    }

    /// Reloads the three steps of "CarID" and answers whether each line has reached the length of
    /// its price list.
    bool CheckForFullUpgrade();
    /// The same test without a garage scene: the stored steps against the last known lengths
    /// (the level-complete dialog's Continue).
    static bool IsSelectedCarFullyUpgraded();

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;

  private:
    void ReadSteps();
    void PublishLengths() const;
};

} // namespace game
