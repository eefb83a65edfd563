#pragma once
// The garage's upgrade menu. Only the full-upgrade test is here so far, which the level-complete
// dialog's Continue uses too; the menu itself (texts, purchases, the stunt and endless gate) comes
// with the garage.
//
// Expects of the garage scene: one UpgradeSystem whose three price lists hold one price per step
// (10 each). A level scene has no UpgradeSystem: the lengths the last garage scene had stay known
// in a class-wide record (10 each until a garage scene has set them), so a level entered directly
// (tests, scripts) still answers the full-upgrade test.
#include <cstddef>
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
