/*
 * Takes a press on a level button through to the loading of its scene. A locked level opens a
 * dialog whose buy button calls purchaseLevel; an unlocked one stores its LevelID and runs
 * switchLvl, which waits for the click sound and may show an ad. Either the ad's callback or
 * switchLvl itself then calls SelectLevel, with gotoLevels marking a start that is still due.
 * SelectLevelNow loads the scene named by levelName and returns to the menu if that fails.
 */
#include "garage/LevelSelect.h"

#include <stdexcept>

#include "ads/AdScreens.h"
#include "ads/InterstitialChoice.h"
#include "garage/GarageCamera.h"
#include "garage/MainUtility.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "state/Packs.h"

namespace game {

REGISTER_COMPONENT(LevelSelect)

namespace {

constexpr size_t kBuyButtonChild = 3;
constexpr size_t kCustomSubMenus = 5;

void Show(const eng::Ref<eng::GameObject>& r, bool on) {
    if (r) r->SetActive(on);
}

} // namespace

void LevelSelect::Fields(eng::FieldVisitor& v) {
    v("Levels", Levels);
    v("lockLvlSprite", lockLvlSprite);
    v("unlockLvelSprite", unlockLvelSprite);
    v("lockLevelDialog", lockLevelDialog);
    v("LevelPanel", LevelPanel);
    v("outerObject", outerObject);
    v("coinDialog", coinDialog);
    v("coinsText", coinsText);
    v("customMenuObject", customMenuObject);
    v("carSelectMenu", carSelectMenu);
    v("customMenuDialog", customMenuDialog);
    v("levelPrices", levelPrices);
    v("lockPriceText", lockPriceText);
    v("loadingBar", loadingBar);
    v("levelName", levelName); // the scene a start goes to before any level was chosen
}

void LevelSelect::Operations(eng::OperationTable<LevelSelect>& ops) {
    ops.Add("SelectlevelafterSound", &LevelSelect::SelectlevelafterSound);
    ops.Add("purchaseLevel", &LevelSelect::purchaseLevel);
    ops.Add("SelectLevel", &LevelSelect::SelectLevel);
    ops.Add("OpenDialog", &LevelSelect::OpenDialog);
}

// Turns a button's index across all packs into a scene and a level number within it. For a pack
// with base 20, index 23 gives level 3. An index outside the packs that isn't kEndLessLevel has no
// target.
std::optional<LevelSelect::Target> LevelSelect::TargetOf(int g) {
    for (const packs::Pack& pack : packs::All())
        if (g >= pack.base && g < pack.base + packs::kLevelsPerPack) return Target{pack.scene, g - pack.base};
    if (g == kEndLessLevel) return Target{"EndLess", 0};
    return std::nullopt;
}

void LevelSelect::Awake() {
    Instance = eng::Ref<LevelSelect>(this);
    // The callback is stored outside this object and can outlive it, so it holds a Ref and tests
    // it before the call.
    AdScreens::startWaitingLevel = [self = Instance] {
        if (self) self->StartWaitingLevel();
    };
}

void LevelSelect::StartWaitingLevel() {
    // Clearing the flag before the start makes a repeated callback do nothing, and a callback with
    // no level waiting is ignored.
    if (!gotoLevels) return;
    gotoLevels = false;
    if (auto loading = eng::GameObject::Find("Loading"); loading && loading->childCount() > 0)
        loading->child(0).SetActive(true);
    SelectLevel();
}

void LevelSelect::Start() {
    // Written before RefreshLocks, so the first level's button gets the unlocked picture even on a
    // fresh store.
    eng::Prefs::SetInt(keys::LockLevelID(0), keys::Unlocked);
    RefreshLocks();
}

// Indexes without an entry in levelPrices, negative ones included, cost kDefaultLevelPrice.
int LevelSelect::PriceOf(int g) const {
    if (g >= 0 && static_cast<size_t>(g) < levelPrices.size()) return levelPrices[static_cast<size_t>(g)];
    return kDefaultLevelPrice;
}

void LevelSelect::SetButtonPicture(size_t g, bool locked) {
    // An index beyond the list throws, so callers check the range first; an empty entry or a
    // button without an Image is left alone.
    const auto& button = Levels.at(g);
    if (!button) return;
    if (auto img = button->GetComponent<eng::Image>())
        img->sprite = locked ? lockLvlSprite : unlockLvelSprite;
}

void LevelSelect::RefreshLocks() {
    for (size_t i = 0; i < Levels.size(); ++i)
        SetButtonPicture(i, eng::Prefs::GetInt(keys::LockLevelID(static_cast<int>(i)), keys::Locked) != 0);
}

void LevelSelect::SelectlevelafterSound(int g) {
    auto hub = MainUtility::Instance;
    if (hub) hub->playClickSound();
    // A level with no stored lock value counts as locked, as does any value other than 0.
    if (eng::Prefs::GetInt(keys::LockLevelID(g), keys::Locked) != 0) {
        if (!lockLevelDialog) throw std::runtime_error("LevelSelect: lockLevelDialog is not set");
        if (hub)
            hub->SetTrue(lockLevelDialog);
        else
            lockLevelDialog->SetActive(true);
        if (lockPriceText) lockPriceText->text = std::to_string(PriceOf(g));
        auto buy = lockLevelDialog->child(kBuyButtonChild).GetComponent<eng::Button>();
        if (!buy) throw std::runtime_error("LevelSelect: the lock dialog's child 3 has no Button");
        // The same dialog serves all locked levels. Without this, listeners from earlier openings
        // would stay and one press would also buy those levels.
        buy->onClick.RemoveAllListeners();
        eng::Ref<LevelSelect> self(this);
        buy->onClick.AddListener([self, g] {
            if (!self) return;
            self->purchaseLevel(g);
            if (auto h = MainUtility::Instance) h->playClickSound();
        });
        Show(LevelPanel, false);
        Show(outerObject, true);
        return;
    }
    // LevelID must be stored before switchLvl starts, because SelectLevel reads it to reset the
    // lives. Without a target, levelName and LevelID keep their earlier values.
    if (auto target = TargetOf(g)) {
        levelName = target->scene;
        eng::Prefs::SetInt(keys::LevelID, target->levelId);
        if (target->scene == "Stunt") eng::Prefs::SetInt(keys::CheckPointNo, 0);
        if (target->scene == "EndLess") eng::Prefs::SetInt(keys::EndLess_CheckPointNo, 0);
    }
    // Stopping the routine by name lets a second press replace a start that is still waiting, so
    // two don't run side by side.
    StopCoroutine("switchLvl");
    StartCoroutine(switchLvl(), "switchLvl");
}

void LevelSelect::purchaseLevel(int g) {
    Show(lockLevelDialog, false);
    const int price = PriceOf(g);
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    // Having exactly the price is enough: 500 coins for a price of 500 leave a balance of 0.
    if (coins < price) {
        Show(LevelPanel, false);
        OpenDialog(coinDialog);
        return;
    }
    // The debit and the unlock in one transaction: a crash between them loses neither.
    eng::Prefs::Atomic([&] {
        eng::Prefs::SetInt(keys::TotalCoins, coins - price);
        eng::Prefs::SetInt(keys::LockLevelID(g), keys::Unlocked);
    });
    const int balance = eng::Prefs::GetInt(keys::TotalCoins, 0);
    if (coinsText) coinsText->text = std::to_string(balance);
    if (g >= 0 && static_cast<size_t>(g) < Levels.size() && g <= 49)
        SetButtonPicture(static_cast<size_t>(g), false);
    if (auto hub = MainUtility::Instance)
        hub->SetTrue(LevelPanel);
    else
        Show(LevelPanel, true);
    if (LevelPanel && eng::SceneManager::GetActiveScene().name == "EndLess")
        LevelPanel->child(0).SetActive(true);
}

eng::Routine LevelSelect::switchLvl() {
    float wait = 0;
    // The wait lasts as long as the click clip, so the sound can finish first. With no hub, source
    // or clip it is 0 seconds.
    if (auto hub = MainUtility::Instance)
        if (auto click = hub->GetComponent<eng::AudioSource>(); click && click->clip)
            wait = click->clip->length();
    co_await eng::WaitForSeconds(wait);
    // Set before the ad is tried, because StartWaitingLevel does nothing while the flag is false.
    gotoLevels = true;
    if (InterstitialChoice::TryShow() != InterstitialChoice::Shown::None)
        co_return; // the ad starts the level
    InterstitialChoice::RequestBoth();
    if (auto loading = eng::GameObject::Find("Loading")) loading->child(0).SetActive(true);
    // Tested again so that a start already made through StartWaitingLevel isn't repeated.
    if (gotoLevels) {
        gotoLevels = false;
        SelectLevel();
    }
}

void LevelSelect::SelectLevel() {
    eng::Prefs::SetString(keys::From, keys::FromHome);
    // Gives the chosen level its 2 lives again, the same number the splash screen sets.
    eng::Prefs::SetInt(keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID, 0)), 2);
    // The engine has no collector to ask for a full collection; scene switches free the old scene.
    StopCoroutine("SelectLevelNow");
    StartCoroutine(SelectLevelNow(), "SelectLevelNow");
}

eng::Routine LevelSelect::SelectLevelNow() {
    eng::Log::Info("levelName---" + levelName);
    auto op = eng::SceneManager::LoadSceneAsync(levelName);
    // Resumes once a frame so the loading bar can follow the progress; the bar is optional.
    while (!op->isDone()) {
        if (loadingBar) loadingBar->fillAmount = op->progress();
        co_await eng::NextFrame();
    }
    if (!op->failed()) co_return;
    // The level isn't there (a pack still to come): back to the level screen with a notice rather
    // than a loading screen that never ends.
    eng::Log::Warning("Level scene '" + levelName + "' is not available");
    if (auto loading = eng::GameObject::Find("Loading")) loading->child(0).SetActive(false);
    if (auto hub = MainUtility::Instance; hub && hub->soonDialog) {
        hub->SetTrue(hub->soonDialog);
        Show(hub->OuterObject, true);
    }
}

void LevelSelect::OpenDialog(eng::Ref<eng::GameObject> dialog) {
    // Acts only on an object named "CoinDialog", so the one set as coinDialog needs that name for
    // purchaseLevel to open it.
    if (!dialog || dialog->name() != "CoinDialog") return;
    // When set, customMenuObject needs at least kCustomSubMenus children, as the loop reaches
    // children 0 to 4.
    if (customMenuObject)
        for (size_t i = 0; i < kCustomSubMenus; ++i)
            customMenuObject->child(i).SetActive(false);
    Show(carSelectMenu, true);
    Show(customMenuDialog, false);
    Show(outerObject, true);
    if (auto hub = MainUtility::Instance)
        hub->SetTrue(dialog);
    else
        dialog->SetActive(true);
    // The sub-menus are closed now, so the camera jumps back to the default viewpoint instead of
    // staying on a shop section.
    if (auto camera = eng::FindObjectOfType<GarageCamera>()) camera->BackSwitchTarget(0);
}

} // namespace game
