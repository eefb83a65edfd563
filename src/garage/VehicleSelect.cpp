/*
 * Steps through the garage's cars around one index, carID, and keeps the model, price, lock,
 * arrows and stored selection in step with it. Start restores carID from Prefs; NextCar and
 * PrevCar move it and refresh the rest, while the model itself arrives a moment later through the
 * CreateCar coroutine. Buying goes through purchaseCar twice, first to arm the button and then to
 * open a confirmation whose button runs ConfirmPurchase. Ownership, coins and the selection live
 * in Prefs, so looking at a car that isn't owned moves carID but leaves the stored CarID alone.
 */
#include "garage/VehicleSelect.h"

#include <stdexcept>

#include "BuildSettings.h"
#include "ads/InterstitialChoice.h"
#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/os/Os.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(VehicleSelect)

namespace {

constexpr float kCreateDelay = 0.01f; ///< s of scaled time before the car appears

// An empty reference is skipped, so callers can pass optional scene objects without testing them.
void Show(const eng::Ref<eng::GameObject>& r, bool on) {
    if (r) r->SetActive(on);
}

} // namespace

// coinText, coinsPanel and outerObject are left out because Start takes them from MainUtility, and
// carID because it comes from Prefs.
void VehicleSelect::Fields(eng::FieldVisitor& v) {
    v("vehicles", vehicles);
    v("point", point);
    v("Values", Values);
    v("spawnLift", spawnLift);
    v("Lock", Lock);
    v("Buy", Buy);
    v("vehiclePriceText", vehiclePriceText);
    v("prevBtn", prevBtn);
    v("nextBtn", nextBtn);
    v("selectButtons", selectButtons);
    v("mainMenu", mainMenu);
    v("customizeMenu", customizeMenu);
    v("unlockAlertDialog", unlockAlertDialog);
    v("unlockCarAlertDialog", unlockCarAlertDialog);
}

void VehicleSelect::Operations(eng::OperationTable<VehicleSelect>& ops) {
    using V = VehicleSelect;
    ops.Add("NextCar", &V::NextCar);
    ops.Add("PrevCar", &V::PrevCar);
    ops.Add("InitiateCar", &V::InitiateCar);
    ops.Add("CheckforCarLock", &V::CheckforCarLock);
    ops.Add("purchaseCar", &V::purchaseCar);
    ops.Add("GoToCustomize", &V::GoToCustomize);
    ops.Add("OpenCustomizeMenu", &V::OpenCustomizeMenu);
    ops.Add("SelectCar", &V::SelectCar);
    ops.Add("displaycoin", &V::displaycoin);
}

// A car with no stored entry reads as 0, which differs from keys::Owned, so it counts as not
// owned.
bool VehicleSelect::Owned(int c) {
    return eng::Prefs::GetInt(keys::Car(c), 0) == keys::Owned;
}

// Values needs an entry for each car shown: at() throws std::out_of_range otherwise, and a
// negative c turns into a huge index and throws as well.
int VehicleSelect::PriceOf(int c) const {
    return Values.at(static_cast<size_t>(c));
}

void VehicleSelect::Awake() {
    Instance = eng::Ref<VehicleSelect>(this);
}

void VehicleSelect::Start() {
    eng::Time::SetTimeScale(1);
    auto hub = MainUtility::Instance;
    if (hub) coinText = hub->coinText;
    // Car 0 is granted on each start, so the fallback to car 0 below lands on an owned car.
    eng::Prefs::SetInt(keys::Car(0), keys::Owned);
    carID = eng::Prefs::GetInt(keys::CarID, 0);
    if (carID < 0 || static_cast<size_t>(carID) >= vehicles.size()) {
        // A stored car this garage doesn't have (an older or newer roster): show the first one.
        eng::Log::Warning("VehicleSelect: stored CarID " + std::to_string(carID) + " is not in the carousel");
        carID = 0;
    }
    InitiateCar();
    ShowPrice();
    CheckforCarLock();
    ArrowCheck();
    if (hub) {
        coinsPanel = hub->coinPanel;
        outerObject = hub->outerTouchObject;
    }
    // Must follow the assignment from the hub above; before it, coinsPanel could still be empty
    // and the call would do nothing.
    Show(coinsPanel, false);
}

// Touches the first two children of the bar only. InitiateCar switches them off while a car is
// pending and CreateCar switches them on again.
void VehicleSelect::SelectButtonsInteractable(bool on) {
    if (!selectButtons) return;
    for (size_t i = 0; i < 2; ++i)
        if (auto b = selectButtons->child(i).GetComponent<eng::Button>()) b->interactable = on;
}

// Replaces the car on show: the old one is found by its "Player" tag and the new one is built by
// the coroutine. Stopping a pending CreateCar first means that quick steps from car 1 to car 3
// within the delay build car 3 alone, not one car on top of another.
void VehicleSelect::InitiateCar() {
    if (auto shown = eng::GameObject::FindWithTag("Player")) eng::Destroy(shown);
    SelectButtonsInteractable(false);
    StopCoroutine("CreateCar");
    StartCoroutine(CreateCar(), "CreateCar");
}

eng::Routine VehicleSelect::CreateCar() {
    co_await eng::WaitForSeconds(kCreateDelay);
    // Done before the checks that can throw, so a car without a template still leaves the bar
    // usable.
    SelectButtonsInteractable(true);
    // carID is read after the wait, so the car built is the one selected now, not the one selected
    // when the coroutine began.
    const auto& prefab = vehicles.at(static_cast<size_t>(carID));
    if (!prefab) throw std::runtime_error("VehicleSelect: vehicles " + std::to_string(carID) + " is not set");
    if (!point) throw std::runtime_error("VehicleSelect: point is not set");
    eng::Vector3 at = point->transform().position();
    // With the spot at y 1.0 and a lift of 0.3 the car is placed at y 1.3; a list shorter than the
    // roster is fine.
    if (static_cast<size_t>(carID) < spawnLift.size()) at.y += spawnLift[static_cast<size_t>(carID)];
    auto car = eng::Instantiate(prefab->root(), at, point->transform().rotation());
    // A showroom car stands still: no physics moves it.
    if (car)
        for (auto& body : car->GetComponentsInChildren<eng::Rigidbody>(true))
            body->isKinematic = true;
}

void VehicleSelect::CheckforCarLock() {
    if (Buy) {
        // The animator goes off before the position is reset, so that an animation driving the
        // button can't write over it.
        if (auto anim = Buy->GetComponent<eng::Animator>()) anim->SetEnabled(false);
        if (auto rect = Buy->GetComponent<eng::RectTransform>()) rect->SetAnchoredPosition({0, 100});
    }
    // A price of 0 also counts as unlocked: such a car shows neither lock nor buy button, even
    // with no ownership stored.
    const bool locked = !Owned(carID) && PriceOf(carID) != 0;
    Show(Lock, locked);
    Show(Buy, locked);
}

void VehicleSelect::ArrowCheck() {
    if (carID == 0) {
        Show(prevBtn, false);
        Show(nextBtn, true);
        return;
    }
    Show(prevBtn, true);
    // With 5 vehicles the next arrow disappears at carID 4, since 4 + 1 is not below 5.
    Show(nextBtn, static_cast<size_t>(carID) + 1 < vehicles.size());
}

// Returns null without a buy button or without a Text on its first child. The pointer is not
// owned, so fetch it afresh rather than keep it across a wait.
eng::Text* VehicleSelect::BuyText() const {
    if (!Buy) return nullptr;
    auto text = Buy->child(0).GetComponent<eng::Text>();
    return text ? text.get() : nullptr;
}

// Switches the Image, not the object's active state: BuyCar hides the icon once the label reads
// "Buy Now", and displaycoin brings it back.
void VehicleSelect::SetCoinIcon(bool on) {
    if (!Buy) return;
    eng::GameObject& icon = Buy->child(0).child(0);
    if (auto img = icon.GetComponent<eng::Image>()) img->SetEnabled(on);
}

void VehicleSelect::ShowPrice() {
    if (vehiclePriceText) vehiclePriceText->text = std::to_string(PriceOf(carID));
}

// At the last car the index stays put, but the model is still rebuilt and the button refreshed.
void VehicleSelect::NextCar() {
    if (static_cast<size_t>(carID) + 1 < vehicles.size()) ++carID;
    InitiateCar();
    // Only an owned car is stored, because CarID is what other scenes take as the selected car.
    if (Owned(carID)) eng::Prefs::SetInt(keys::CarID, carID);
    CheckforCarLock();
    // The label doubles as purchaseCar's state, so writing the price over "Buy Now" also takes the
    // button back to unarmed.
    if (auto* t = BuyText()) t->text = std::to_string(PriceOf(carID));
    if (Buy) Buy->child(0).child(0).SetActive(true);
    ShowPrice();
    ArrowCheck();
    displaycoin();
}

void VehicleSelect::PrevCar() {
    if (carID > 0) --carID;
    InitiateCar();
    if (Owned(carID)) eng::Prefs::SetInt(keys::CarID, carID);
    if (auto* t = BuyText()) t->text = std::to_string(PriceOf(carID));
    if (Buy) Buy->child(0).child(0).SetActive(true);
    CheckforCarLock();
    ShowPrice();
    ArrowCheck();
}

void VehicleSelect::displaycoin() {
    SetCoinIcon(true);
}

// The label text decides which press this is: anything but "Buy Now" starts the arming animation,
// and "Buy Now" goes on to the coin check and the confirmation. No coins move here.
void VehicleSelect::purchaseCar() {
    eng::Text* label = BuyText();
    if (!label) throw std::runtime_error("VehicleSelect: the buy button has no Text on its first child");
    if (label->text != kBuyNow) {
        if (auto anim = Buy->GetComponent<eng::Animator>()) anim->SetEnabled(true);
        // A press during the animation restarts the arming wait instead of running a second one
        // beside it.
        StopCoroutine("BuyCar");
        StartCoroutine(BuyCar(Buy), "BuyCar");
        return;
    }
    const int price = PriceOf(carID);
    // Coins equal to the price are enough: 500 coins pass for a car priced 500, 499 lead to the
    // coins panel.
    if (eng::Prefs::GetInt(keys::TotalCoins, 0) < price) {
        eng::Prefs::SetInt(keys::purchaseObjectPr, price);
        if (auto levels = LevelSelect::Instance) levels->OpenDialog(coinsPanel);
        return;
    }
    Show(outerObject, true);
    if (!unlockCarAlertDialog) throw std::runtime_error("VehicleSelect: unlockCarAlertDialog is not set");
    if (auto hub = MainUtility::Instance)
        hub->SetTrue(unlockCarAlertDialog);
    else
        unlockCarAlertDialog->SetActive(true);
    auto confirm = unlockCarAlertDialog->child(0).child(1).GetComponent<eng::Button>();
    if (!confirm) throw std::runtime_error("VehicleSelect: the confirmation's confirm button has no Button");
    // The dialog's button is reused for each purchase. Without clearing it, listeners would pile
    // up and one click would run ConfirmPurchase, and its debit, several times.
    confirm->onClick.RemoveAllListeners();
    // The listener holds a Ref rather than a bare this, so a click after this component is gone
    // does nothing.
    eng::Ref<VehicleSelect> self(this);
    confirm->onClick.AddListener([self] {
        if (self) self->ConfirmPurchase();
    });
}

// The label changes only after the wait, so the button can't buy until the arming animation has
// had its time. The button is passed by value, which keeps the reference alive in the coroutine
// across the wait.
eng::Routine VehicleSelect::BuyCar(eng::Ref<eng::GameObject> button) {
    auto anim = button->GetComponent<eng::Animator>();
    if (anim) anim->Play("Buy_Button", -1, 0);
    co_await eng::WaitForSeconds(kArmSeconds);
    SetCoinIcon(false);
    if (auto* t = BuyText()) t->text = kBuyNow;
    if (anim) anim->Play("Buy_Button1", -1, 0);
}

// Checks price and balance again at the moment of the click, then pays: 1200 coins and a price of
// 500 leave 700. The dialog closes whether or not the coins suffice.
void VehicleSelect::ConfirmPurchase() {
    auto hub = MainUtility::Instance;
    if (hub) hub->playClickSound();
    Show(unlockCarAlertDialog, false);
    const int price = PriceOf(carID);
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    if (coins < price) {
        // The balance may have changed since the dialog opened: never let it go below zero.
        eng::Prefs::SetInt(keys::purchaseObjectPr, price);
        if (auto levels = LevelSelect::Instance) levels->OpenDialog(coinsPanel);
        return;
    }
    const int car = carID;
    // Ownership, the debit and the selection in one transaction: a crash between them loses neither.
    eng::Prefs::Atomic([&] {
        eng::Prefs::SetInt(keys::Car(car), keys::Owned);
        eng::Prefs::SetInt(keys::TotalCoins, coins - price);
        eng::Prefs::SetInt(keys::CarID, car);
    });
    // Read back from Prefs so that the log and the coin label show what was stored.
    const int balance = eng::Prefs::GetInt(keys::TotalCoins, 0);
    eng::Log::Info("mfdjhvoerfv--" + std::to_string(price) + " " + std::to_string(car) + " " +
                   std::to_string(balance));
    Show(Lock, false);
    Show(Buy, false);
    if (coinText) coinText->text = std::to_string(balance);
}

// The interstitial call comes first in both cases. For an owned car the target is hidden;
// otherwise it stays and the unlock alert opens.
void VehicleSelect::GoToCustomize(eng::Ref<eng::GameObject> target) {
    InterstitialChoice::Show();
    if (Owned(carID)) {
        Show(target, false);
        if (auto hub = MainUtility::Instance) hub->playClickSound();
        return;
    }
    if (unlockAlertDialog) {
        if (auto hub = MainUtility::Instance)
            hub->SetTrue(unlockAlertDialog);
        else
            unlockAlertDialog->SetActive(true);
    }
    Show(outerObject, true);
}

// For a car that isn't owned this returns silently; the alert belongs to GoToCustomize.
void VehicleSelect::OpenCustomizeMenu() {
    if (!Owned(carID)) return;
    Show(mainMenu, false);
    if (customizeMenu) {
        if (auto hub = MainUtility::Instance)
            hub->SetTrue(customizeMenu);
        else
            customizeMenu->SetActive(true);
    }
    Show(selectButtons, false);
    Show(outerObject, false);
}

// Opens the developer's web page from the build settings; neither carID nor the stored selection
// changes.
void VehicleSelect::SelectCar() {
    eng::Os::OpenURL(build::kDeveloperUrl);
}

} // namespace game
