#pragma once
// The garage's car carousel: one car at a time on the turntable spot, previous / next, a lock and a
// buy button on a car not owned, the two-press buy with its confirmation, "CarID" for the level
// scenes (only ever an owned car), and the gate to the customisation menu.
//
// Expects of the garage scene: `vehicles` and `Values` of equal length (car templates tagged
// "Player", prices in coins); `Buy` a button whose first child is a Text with, as its first child, the
// coin icon (an Image), and an Animator with the states "Buy_Button" and "Buy_Button1";
// `selectButtons` with at least two children holding Buttons; `unlockCarAlertDialog` whose first
// child's second child is its confirm Button.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Prefab;
class Text;
} // namespace eng

namespace game {

class VehicleSelect : public eng::Behaviour {
    COMPONENT(VehicleSelect)
  public:
    static inline eng::Ref<VehicleSelect> Instance;

    /// The second text state of the buy button: the next press buys.
    static constexpr const char* kBuyNow = "Buy Now";
    /// Seconds the arming animation plays before the button turns into "Buy Now".
    static constexpr float kArmSeconds = 0.417f;

    // ---- set in the scene ----
    std::vector<std::shared_ptr<eng::Prefab>> vehicles; ///< car templates by car number
    eng::Ref<eng::GameObject> point;                    ///< the turntable spot
    std::vector<int> Values;                            ///< prices in coins by car number
    /// Metres a car stands above the spot, by car number (for a model whose origin is not at its
    /// wheels' rest height); a car without an entry stands on the spot.
    std::vector<float> spawnLift;
    eng::Ref<eng::GameObject> Lock, Buy;
    eng::Ref<eng::Text> vehiclePriceText;
    eng::Ref<eng::GameObject> prevBtn, nextBtn, selectButtons, mainMenu, customizeMenu;
    eng::Ref<eng::GameObject> unlockAlertDialog, unlockCarAlertDialog;

    // ---- run-time state ----
    int carID = 0; ///< the car shown
    eng::Ref<eng::Text> coinText;
    eng::Ref<eng::GameObject> coinsPanel, outerObject;

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<VehicleSelect>& ops);
    void Awake() override;
    void Start() override;

    void NextCar();
    void PrevCar();
    void InitiateCar();
    void CheckforCarLock();
    /// First press arms the button, the second (on "Buy Now") asks for confirmation.
    void purchaseCar();
    void GoToCustomize(eng::Ref<eng::GameObject> target);
    void OpenCustomizeMenu();
    void SelectCar();
    void displaycoin();

    /// Car c is owned ("Car" + c is 3).
    static bool Owned(int c);
    /// Price of car c (0 when it has none).
    int PriceOf(int c) const;
    /// The confirm button's action: coins and ownership change together.
    void ConfirmPurchase();

  private:
    eng::Routine CreateCar();
    eng::Routine BuyCar(eng::Ref<eng::GameObject> button);
    void ArrowCheck();
    void ShowPrice();
    eng::Text* BuyText() const;
    void SetCoinIcon(bool on);
    void SelectButtonsInteractable(bool on);
};

} // namespace game
