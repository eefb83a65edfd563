#include "garage/UpgradeSystem.h"

#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "platform/store/Prefs.h"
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
    ReadSteps();
    PublishLengths();
    return Full({tEngine, tSpeed, tBrake}, lastPriceListLengths);
}

bool UpgradeSystem::IsSelectedCarFullyUpgraded() {
    if (auto u = Instance) return u->CheckForFullUpgrade();
    return Full(StoredSteps(), lastPriceListLengths);
}

void UpgradeSystem::openStuntLevels(std::string which) {
    auto hub = MainUtility::Instance;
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
    if (hub && levelScreen) hub->SetFalse(levelScreen);
}

} // namespace game
