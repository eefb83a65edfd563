/*
 * Runs the engine, speed and brake upgrades of the selected car and decides whether it is upgraded
 * far enough for the stunt and endless modes. Steps are kept in Prefs per car and mirrored in
 * tEngine, tSpeed and tBrake, which LoadUpgrade and CheckForFullUpgrade reread. A step is also the
 * index of the next price, so a line is complete when its step equals the length of its price
 * list. Awake publishes those lengths, so IsSelectedCarFullyUpgraded can answer even when there is
 * no instance.
 */
#include "garage/UpgradeSystem.h"

#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "garage/VehicleSelect.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(UpgradeSystem)

namespace {

struct Steps {
    int engine, speed, brake;
};

Steps StoredSteps() {
    const int car = eng::Prefs::GetInt(keys::CarID, 0);
    return {eng::Prefs::GetInt(keys::Engine(car), 0), eng::Prefs::GetInt(keys::Speed(car), 0),
            eng::Prefs::GetInt(keys::Brake(car), 0)};
}

// With ten prices, steps 0 to 9 still have something to buy and step 10 is complete. The sign is
// tested first because -1 cast to size_t would become a huge number.
bool Complete(int step, size_t length) {
    return step >= 0 && static_cast<size_t>(step) == length;
}

bool Full(const Steps& s, const UpgradeSystem::PriceListLengths& len) {
    return Complete(s.engine, len.engine) && Complete(s.speed, len.speed) && Complete(s.brake, len.brake);
}

} // namespace

void UpgradeSystem::Fields(eng::FieldVisitor& v) {
    v("maxUpgradeLevel", maxUpgradeLevel);
    v("enginePrice", enginePrice);
    v("speedPrice", speedPrice);
    v("brakePrice", brakePrice);
    v("fullyUpgradeDialog", fullyUpgradeDialog);
    v("CarStuntScreen", CarStuntScreen);
    v("levelScreen", levelScreen);
    v(FIELD(EngineTXT));
    v(FIELD(SpeedTXT));
    v(FIELD(BrakeTXT));
    v(FIELD(enginePriceText));
    v(FIELD(speedPriceText));
    v(FIELD(brakePriceText));
    v(FIELD(engineButton));
    v(FIELD(speedButton));
    v(FIELD(brakeButton));
    v(FIELD(coinsText));
    v(FIELD(upgradeMenu));
    v(FIELD(Shop));
    v(FIELD(selectButtons));
    v(FIELD(unlockCarAlertDialog));
    v(FIELD(outerObject));
    v(FIELD(tEngine));
    v(FIELD(tSpeed));
    v(FIELD(tBrake));
}

void UpgradeSystem::Operations(eng::OperationTable<UpgradeSystem>& ops) {
    ops.Add("openStuntLevels", &UpgradeSystem::openStuntLevels);
    ops.Add("LoadUpgrade", &UpgradeSystem::LoadUpgrade);
    ops.Add("EngineUpgrade", &UpgradeSystem::EngineUpgrade);
    ops.Add("SpeedUpgrade", &UpgradeSystem::SpeedUpgrade);
    ops.Add("BrakeUpgrade", &UpgradeSystem::BrakeUpgrade);
    ops.Add("OpenUpgrade", &UpgradeSystem::OpenUpgrade);
    ops.Add("ToggleUpgradeMenu", &UpgradeSystem::ToggleUpgradeMenu);
}

void UpgradeSystem::Start() {
    LoadUpgrade();
}

std::string UpgradeSystem::TitleFor(int car) {
    // Cars 0 to 2 have their own titles; every other number, negative ones included, gets the last
    // one.
    switch (car) {
    case 0:
        return "Upgrade Verna";
    case 1:
        return "Upgrade Lancer";
    case 2:
        return "Upgrade Ferrari";
    default:
        return "Upgrade mercedes";
    }
}

void UpgradeSystem::SetTitle(int car) {
    if (!upgradeMenu) return;
    if (auto title = upgradeMenu->child(0).GetComponent<eng::Text>()) title->text = TitleFor(car);
}

void UpgradeSystem::ShowPrice(const Line& line) {
    // Set before the price text is tested, so a line without a price text still gets its button
    // switched.
    if (*line.button) (*line.button)->interactable = *line.step < maxUpgradeLevel;
    if (!*line.priceText) return;
    eng::Text& text = **line.priceText;
    // Step 10 and up return before the price lookup, so a list of ten prices is not indexed past
    // its end.
    if (*line.step > 9) {
        text.text = "Completed";
        if (text.gameObject().childCount() > 0) text.gameObject().child(0).SetActive(false);
        return;
    }
    const int step = *line.step;
    if (step < 0 || static_cast<size_t>(step) >= line.prices->size())
        throw eng::IndexOutOfRange(std::string("UpgradeSystem: no ") + line.key + " price for step " +
                                   std::to_string(step) + " (" + std::to_string(line.prices->size()) + ")");
    text.text = std::to_string((*line.prices)[static_cast<size_t>(step)]);
    // A price always comes with its coin icon (after another car's completed line hid it).
    if (text.gameObject().childCount() > 0) text.gameObject().child(0).SetActive(true);
}

void UpgradeSystem::LoadUpgrade() {
    // The steps are read first because the texts below print them. Level texts and coins are
    // filled before any price, as ShowPrice throws when a step has no price.
    ReadSteps();
    const std::string suffix = " /" + std::to_string(maxUpgradeLevel);
    const Line lines[] = {{&tEngine, &enginePrice, &EngineTXT, &enginePriceText, "Engine", &engineButton},
                          {&tSpeed, &speedPrice, &SpeedTXT, &speedPriceText, "Speed", &speedButton},
                          {&tBrake, &brakePrice, &BrakeTXT, &brakePriceText, "Brake", &brakeButton}};
    for (const Line& line : lines)
        if (*line.levelText) (*line.levelText)->text = std::to_string(*line.step) + suffix;
    if (coinsText) coinsText->text = std::to_string(eng::Prefs::GetInt(keys::TotalCoins, 0));
    for (const Line& line : lines)
        ShowPrice(line);
    SetTitle(eng::Prefs::GetInt(keys::CarID, 0));
}

void UpgradeSystem::Upgrade(Line line, bool hideMenuByName) {
    // A reference into the component, so raising it also updates tEngine, tSpeed or tBrake, which
    // ShowPrice reads at the end.
    int& step = *line.step;
    if (step >= maxUpgradeLevel) return;
    if (step < 0 || static_cast<size_t>(step) >= line.prices->size())
        throw eng::IndexOutOfRange(std::string("UpgradeSystem: no ") + line.key + " price for step " +
                                   std::to_string(step) + " (" + std::to_string(line.prices->size()) + ")");
    // The step before the raise picks the price: at step 3 with 1000 coins and prices[3] of 300,
    // the car moves to step 4 and 700 coins remain.
    const int price = (*line.prices)[static_cast<size_t>(step)];
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    if (coins < price) {
        // Engine and speed hide the menu found by its name, brake hides the upgradeMenu reference;
        // either way the step and the coins stay as they were.
        if (hideMenuByName) {
            if (auto menu = eng::GameObject::Find("Upgrade_Menu")) menu->SetActive(false);
        } else if (upgradeMenu) {
            upgradeMenu->SetActive(false);
        }
        if (auto hub = MainUtility::Instance; hub && Shop) hub->SetTrue(Shop);
        return;
    }
    ++step;
    const int car = eng::Prefs::GetInt(keys::CarID, 0);
    // Steps are read back through keys::Engine, keys::Speed and keys::Brake, so this text,
    // "Engine2" for the engine of car 2, has to equal what those return.
    const std::string key = std::string(line.key) + std::to_string(car);
    // The coins and the step go together: a crash in between neither loses the coins nor gives the step.
    eng::Prefs::Atomic([&] {
        eng::Prefs::SetInt(keys::TotalCoins, coins - price);
        eng::Prefs::SetInt(key, step);
    });
    if (coinsText) coinsText->text = std::to_string(coins - price);
    if (*line.levelText) (*line.levelText)->text = std::to_string(step) + " /10";
    ShowPrice(line);
}

void UpgradeSystem::EngineUpgrade() {
    Upgrade({&tEngine, &enginePrice, &EngineTXT, &enginePriceText, "Engine", &engineButton}, true);
}

void UpgradeSystem::SpeedUpgrade() {
    Upgrade({&tSpeed, &speedPrice, &SpeedTXT, &speedPriceText, "Speed", &speedButton}, true);
}

void UpgradeSystem::BrakeUpgrade() {
    Upgrade({&tBrake, &brakePrice, &BrakeTXT, &brakePriceText, "Brake", &brakeButton}, false);
}

void UpgradeSystem::OpenUpgrade() {
    if (fullyUpgradeDialog) fullyUpgradeDialog->SetActive(false);
    auto hub = MainUtility::Instance;
    auto cars = VehicleSelect::Instance;
    // The car on show may be one that is not owned, so its number comes from VehicleSelect when
    // there is one and from Prefs otherwise.
    const int shown = cars ? cars->carID : eng::Prefs::GetInt(keys::CarID, 0);
    if (VehicleSelect::Owned(shown)) {
        SetTitle(shown);
        if (upgradeMenu) {
            // Flips the menu, so a second press closes it; dialogName is set only on opening.
            upgradeMenu->SetActive(!upgradeMenu->activeSelf());
            if (upgradeMenu->activeSelf() && hub) hub->dialogName = upgradeMenu->name();
        }
        if (hub) hub->playClickSound();
        if (Shop) Shop->SetActive(false);
        LoadUpgrade();
    } else {
        if (hub && unlockCarAlertDialog) hub->SetTrue(unlockCarAlertDialog);
        if (outerObject) outerObject->SetActive(true);
    }
    // Read after the flip above, so the select buttons are shown exactly when the menu is switched
    // off; for an unowned car the menu keeps its state.
    if (selectButtons && upgradeMenu) selectButtons->SetActive(!upgradeMenu->activeSelf());
}

void UpgradeSystem::ToggleUpgradeMenu(eng::Ref<eng::GameObject> menu) {
    if (!VehicleSelect::Owned(eng::Prefs::GetInt(keys::CarID, 0)) || !menu) return;
    menu->SetActive(!menu->activeSelf());
}

void UpgradeSystem::Awake() {
    Instance = this;
    PublishLengths();
}

void UpgradeSystem::ReadSteps() {
    const Steps s = StoredSteps();
    tEngine = s.engine;
    tSpeed = s.speed;
    tBrake = s.brake;
}

void UpgradeSystem::PublishLengths() const {
    lastPriceListLengths = {enginePrice.size(), speedPrice.size(), brakePrice.size()};
}

bool UpgradeSystem::CheckForFullUpgrade() {
    // Reread from Prefs, so an upgrade stored elsewhere counts; this also overwrites the three
    // step members.
    ReadSteps();
    PublishLengths();
    return Full({tEngine, tSpeed, tBrake}, lastPriceListLengths);
}

bool UpgradeSystem::IsSelectedCarFullyUpgraded() {
    // With no instance, the stored steps are compared with the lengths last published.
    if (auto u = Instance) return u->CheckForFullUpgrade();
    return Full(StoredSteps(), lastPriceListLengths);
}

void UpgradeSystem::openStuntLevels(std::string which) {
    auto hub = MainUtility::Instance;
    // Only "s" means Car Stunt; any other text, an empty one included, means endless.
    const bool stunt = which == "s";
    if (CheckForFullUpgrade()) {
        if (stunt) {
            if (hub && CarStuntScreen) hub->SetTrue(CarStuntScreen);
        } else if (auto levels = LevelSelect::Instance) {
            levels->SelectlevelafterSound(LevelSelect::kEndLessLevel);
        }
    } else if (fullyUpgradeDialog) {
        if (auto text = fullyUpgradeDialog->child(0).child(0).GetComponent<eng::Text>())
            text->text = stunt ? "Fully upgrade your car to start with Car Stunt"
                               : "Fully upgrade your car to start with Endless";
        if (hub)
            hub->SetTrue(fullyUpgradeDialog);
        else
            fullyUpgradeDialog->SetActive(true);
    }
    // Reached on every path above, so the level screen is hidden whether the car qualified or the
    // upgrade dialog came up.
    if (hub && levelScreen) hub->SetFalse(levelScreen);
}

} // namespace game
