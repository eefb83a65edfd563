/*
 * Runs the garage's menus: it turns button presses and the back key into shown or hidden scene
 * objects and keeps its lasting state in Prefs. Awake publishes Instance, hands the ad screens two
 * callbacks, and writes the first-run entries; Start then settles a pending install credit and
 * wires the install buttons. Dialogs opened through SetTrue or ToggleObject leave their object
 * name in dialogName, and BackPressed passes that name to BackFor, which looks up what to show and
 * hide. Update compares the stored balance with the displayed one, so code that pays coins needs
 * only to write the stored value.
 */
#include "garage/MainUtility.h"

#include <array>
#include <stdexcept>

#include "BuildSettings.h"
#include "ads/AdHelpers.h"
#include "ads/AdScreens.h"
#include "ads/AdSettings.h"
#include "ads/FaceBookAdsScript.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "ads/InterstitialChoice.h"
#include "garage/VehicleSelect.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/image/Texture2D.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Os.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(MainUtility)

namespace {

constexpr int kFirstRunCars = 10; ///< cars 0-9 get ring, spoiler and mirror 0 at first run
constexpr int kMoreAppColumns = 4;
constexpr const char* kShareSubject = "Rovandel";
constexpr float kMoreAppCellW = 190, kMoreAppCellH = 200; ///< UI units

// For objects a method cannot work without: an unset reference becomes an exception naming the
// field. Show and Shown below instead treat an unset reference as nothing to do and as not
// visible.
eng::GameObject& Need(const eng::Ref<eng::GameObject>& r, const char* field) {
    if (!r) throw std::runtime_error(std::string("MainUtility: ") + field + " is not set");
    return *r;
}

void Show(const eng::Ref<eng::GameObject>& r, bool on) {
    if (r) r->SetActive(on);
}

// Tests the whole parent chain, so a dialog that is itself active under a hidden parent counts as
// not shown and does not take the back key.
bool Shown(const eng::Ref<eng::GameObject>& r) {
    return r && r->activeInHierarchy();
}

} // namespace

// The strings are the keys of the scene data and need not equal the member names: "LevelSelect"
// fills levelScreen and "CarStuntScreen" fills stuntScreen. Renaming a member is harmless, while a
// changed string no longer matches data stored under the old key.
void MainUtility::Fields(eng::FieldVisitor& v) {
    v("coinText", coinText);
    v("coinPanel", coinPanel);
    v("outerTouchObject", outerTouchObject);
    v("exitMenu", exitMenu);
    v("Select_Buttons", Select_Buttons);
    v("OuterObject", OuterObject);
    v("LevelSelect", levelScreen);
    v("LevelPkg", LevelPkg);
    v("BeginnerLevels", BeginnerLevels);
    v("intermediateLevels", intermediateLevels);
    v("expertLevels", expertLevels);
    v("advanceLevels", advanceLevels);
    v("CarStuntScreen", stuntScreen);
    v("fullyUpgradeDialog", fullyUpgradeDialog);
    v("upgrade", upgrade);
    v("controlType", controlType);
    v("settingDialog", settingDialog);
    v("customiseMenu", customiseMenu);
    v("carSelectMenu", carSelectMenu);
    v("coinDialog", coinDialog);
    v("unlockAlertDialog", unlockAlertDialog);
    v("unlockAlertDialog1", unlockAlertDialog1);
    v("soonDialog", soonDialog);
    v("preCompleteDialog", preCompleteDialog);
    v("internetDialog", internetDialog);
    v("rewardDialog", rewardDialog);
    v("AppInstallDialog", AppInstallDialog);
    v("moreAppContent", moreAppContent);
    v("adImage", adImage);
    v("SoundonOffbtn", SoundonOffbtn);
    v("MusiconOffbtn", MusiconOffbtn);
    v("soundImgs", soundImgs);
    v("musicImgs", musicImgs);
    v("btnUpgrade", btnUpgrade);
    v("duroAdBtn", duroAdBtn);
    v("Buy_button", Buy_button);
    v("LockImage", LockImage);
    v("MoreAppButton", MoreAppButton);
    v("shareNotice", shareNotice);
}

// Makes these methods callable by name, so the strings have to stay as they are even when a method
// is renamed.
void MainUtility::Operations(eng::OperationTable<MainUtility>& ops) {
    using M = MainUtility;
    ops.Add("SetTrue", &M::SetTrue);
    ops.Add("SetFalse", &M::SetFalse);
    ops.Add("ToggleObject", &M::ToggleObject);
    ops.Add("OnOff", &M::OnOff);
    ops.Add("playClickSound", &M::playClickSound);
    ops.Add("openLevel", &M::openLevel);
    ops.Add("CheckForVideo", &M::CheckForVideo);
    ops.Add("showVideo", &M::showVideo);
    ops.Add("ShowInterstitalAd", &M::ShowInterstitalAd);
    ops.Add("LoadMoreApps", &M::LoadMoreApps);
    ops.Add("moreClick", &M::moreClick);
    ops.Add("seven_acc_moreClick", &M::seven_acc_moreClick);
    ops.Add("OpenURL", &M::OpenURL);
    ops.Add("RateUs", &M::RateUs);
    ops.Add("Share", &M::Share);
    ops.Add("openDuroAd", &M::openDuroAd);
    ops.Add("Exit", &M::Exit);
    ops.Add("BackPressed", &M::BackPressed);
}

// ---- scene start ----

void MainUtility::Awake() {
    Instance = eng::Ref<MainUtility>(this);
    // Reads and clears the flag in one call: after showVideo has set it, the first call returns
    // true and later ones false until the next accepted offer. The captured reference is tested
    // first, because the callback stays installed after this object is gone.
    AdScreens::takeWatchAdClick = [self = Instance] {
        if (!self || !self->watchAdClick) return false;
        self->watchAdClick = false;
        return true;
    };
    // Lets the ad screens name the dialog they opened, so that the back key finds its row in
    // BackFor.
    AdScreens::setDialogName = [self = Instance](const std::string& name) {
        if (self) self->dialogName = name;
    };

    // The Owned value doubles as the mark that the first run is done; a missing key reads as 0.
    if (eng::Prefs::GetInt(keys::FirstRun, 0) != keys::Owned) {
        // One transaction: a first run cut short writes nothing and runs again next time.
        eng::Prefs::Atomic([] {
            eng::Prefs::SetInt(keys::FirstRun, keys::Owned);
            eng::Prefs::SetInt(keys::LevelNum, 1);
            eng::Prefs::SetInt(keys::Car(0), keys::Owned);
            eng::Prefs::SetInt(keys::CarColor0, 0);
            eng::Prefs::SetInt(keys::CarColor1, keys::Owned);
            for (int c = 0; c < kFirstRunCars; ++c) {
                eng::Prefs::SetInt(keys::CarRing(c, 0), keys::Owned);
                eng::Prefs::SetInt(keys::CarSpoiler(c, 0), keys::Owned);
                eng::Prefs::SetInt(keys::CarMirror(c, 0), keys::Owned);
            }
        });
    }

    // A missing key counts as on; a stored value other than 1 shows the "off" picture.
    ShowSwitch(SoundonOffbtn, eng::Prefs::GetInt(keys::Sound, 1) == 1);
    ShowSwitch(MusiconOffbtn, eng::Prefs::GetInt(keys::Music, 1) == 1);

    if (eng::Prefs::GetInt(keys::openUpgrade, 0) == 1) {
        // Cleared before the button is invoked, so the request is used up once and a later garage
        // start does not press the button again.
        eng::Prefs::SetInt(keys::openUpgrade, 0);
        Show(outerTouchObject, true);
        if (btnUpgrade) {
            btnUpgrade->onClick.RemoveAllListeners();
            btnUpgrade->onClick.Invoke(name() + ".btnUpgrade");
        }
    } else {
        Show(outerTouchObject, false);
    }
}

// Needs Awake to have run, since the first-run entries and the switches are set up there. The
// balance is shown once at the start and again after a credit, which changes it.
void MainUtility::Start() {
    ShowCoins();
    // A missing entry reads as coming from the splash scene, so the interstitial is asked for in
    // that case too.
    if (eng::Prefs::GetString(keys::From, keys::FromSplash) == keys::FromSplash) ShowInterstitalAd();

    // Only InstallAccepted writes 0 here. The default of 1 means that an install without this key
    // receives no credit.
    if (eng::Prefs::GetInt(keys::AddMoreAppCoin, 1) == 0) {
        Show(duroAdBtn, false);
        // The credit and the cleared flag go together: a crash between them neither pays twice nor loses it.
        eng::Prefs::Atomic([] {
            // With 1200 coins stored, the new balance is 6200.
            eng::Prefs::SetInt(keys::TotalCoins, eng::Prefs::GetInt(keys::TotalCoins, 0) + kInstallCredit);
            eng::Prefs::SetInt(keys::AddMoreAppCoin, 1);
        });
        fromMoreApp = false;
        ShowCoins();
    }

    if (AppInstallDialog) {
        auto install = AppInstallDialog->child(0).child(0).child(1).GetComponent<eng::Button>();
        // The exception leaves Start before duroAdBtn gets its listener further down.
        if (!install)
            throw std::runtime_error("MainUtility: AppInstallDialog's install button has no Button");
        install->onClick.RemoveAllListeners();
        eng::Ref<MainUtility> self(this);
        install->onClick.AddListener([self] {
            if (self) self->InstallAccepted();
        });
    }
    if (duroAdBtn) {
        if (auto button = duroAdBtn->GetComponent<eng::Button>()) {
            button->onClick.RemoveAllListeners();
            eng::Ref<MainUtility> self(this);
            button->onClick.AddListener([self] {
                if (!self) return;
                // SetTrue also stores the dialog's name for the back key. It throws when the
                // dialog is unset, in which case limoflag stays unchanged.
                self->SetTrue(self->AppInstallDialog);
                self->limoflag = true;
            });
        }
    }
}

// Runs when the install offer is accepted. limoflag picks the app: the sibling app when set,
// otherwise the more-apps entry in MoreAppNo. The identifier is worked out first because the flag
// is reset at the end.
void MainUtility::InstallAccepted() {
    const std::string id = limoflag ? std::string(build::kSiblingAppId)
                                    : eng::Prefs::GetString(keys::MoreAppPkgName(MoreAppNo), "");
    Show(AppInstallDialog, false);
    Show(outerTouchObject, false);
    newAppFlag = true;
    // 0 marks a credit as pending; Start pays it and writes 1 again.
    eng::Prefs::SetInt(keys::AddMoreAppCoin, 0);
    // Only starts a coroutine, so the flags below are set before the store page opens.
    OpenURL(StorePage(id));
    limoflag = false;
    fromMoreApp = true;
}

// Going to the background is only logged. Coming back writes 1, which cancels an install credit
// still pending, so Start pays only if it reads the 0 before this runs.
void MainUtility::OnApplicationPause(bool paused) {
    if (paused) {
        eng::Log::Info("pause----------------");
        return;
    }
    eng::Log::Info("back----------------False");
    eng::Prefs::SetInt(keys::AddMoreAppCoin, 1);
}

void MainUtility::ShowCoins() {
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    // Recorded even when coinText is unset; otherwise Update would find a difference and call this
    // method on every frame.
    m_shownCoins = coins;
    if (coinText) coinText->text = std::to_string(coins);
}

// ---- every frame: the back key, and the balance kept on screen ----

void MainUtility::Update() {
    // Every payment anywhere (videos, purchases, credits) shows at once.
    if (eng::Prefs::GetInt(keys::TotalCoins, 0) != m_shownCoins) ShowCoins();
    if (eng::Input::GetKeyDown(eng::KeyCode::Escape)) BackPressed();
}

// Handles one layer per press, and the order of the tests is the priority: backdrop dialogs, the
// ad picture, the customise menu, the reward dialog, then the exit menu. With none of them up, the
// press opens the exit menu, and the next one closes it.
void MainUtility::BackPressed() {
    if (Shown(OuterObject)) {
        eng::Log::Info("dialogname------" + dialogName);
        // While the backdrop is up, an empty or unknown name makes the press do nothing; it does
        // not fall through to the exit menu.
        if (!dialogName.empty()) BackFor(dialogName);
        return;
    }
    if (Shown(adImage)) {
        adImage->SetActive(false);
        return;
    }
    if (Shown(customiseMenu)) {
        Show(carSelectMenu, true);
        Show(Select_Buttons, true);
        customiseMenu->SetActive(false);
        return;
    }
    if (Shown(rewardDialog)) {
        rewardDialog->SetActive(false);
        return;
    }
    if (Shown(exitMenu)) {
        Show(Select_Buttons, true);
        exitMenu->SetActive(false);
    } else {
        Show(Select_Buttons, false);
        Show(exitMenu, true);
    }
}

// Finds the row for the name, does its first step, then hides the row's objects. BackPressed
// passes dialogName itself by reference, and SetTrue overwrites that string, so name must not be
// read once the switch has begun.
bool MainUtility::BackFor(const std::string& name) {
    using Field = eng::Ref<eng::GameObject> MainUtility::*;
    // What happens before the hiding. Bar and BarCheck use SetTrue, which throws on an unset
    // Select_Buttons and stores its name in dialogName; the cases with Show in their name skip an
    // unset bar and leave dialogName alone. Check means that the car lock is refreshed as well.
    enum class First { Nothing, Packs, LevelScreen, Bar, BarCheck, ShowBarCheck, ShowBar, CheckShowBar };
    struct Row {
        const char* name;
        First first;
        std::array<Field, 2> hide; ///< hidden last, in order (nullptr: none)
    };
    // Names are compared exactly, case included: "intermediateLevels" begins in lower case and
    // "ExpertLevels" does not. A new dialog needs a row under its scene object name, or the back
    // key cannot close it.
    static const Row kRows[] = {
        {"BeginnerLevels", First::Packs, {&MainUtility::BeginnerLevels, nullptr}},
        {"intermediateLevels", First::Packs, {&MainUtility::intermediateLevels, nullptr}},
        {"ExpertLevels", First::Packs, {&MainUtility::expertLevels, nullptr}},
        {"AdvanceLevels", First::Packs, {&MainUtility::advanceLevels, nullptr}},
        {"CarStuntScreen", First::LevelScreen, {&MainUtility::stuntScreen, nullptr}},
        {"FullyUpgradeDialog", First::ShowBar, {&MainUtility::fullyUpgradeDialog, &MainUtility::OuterObject}},
        {"LevelPkg", First::Bar, {&MainUtility::levelScreen, &MainUtility::OuterObject}},
        {"Levels", First::Nothing, {&MainUtility::levelScreen, &MainUtility::OuterObject}},
        {"Upgrade_Menu", First::Bar, {&MainUtility::upgrade, &MainUtility::OuterObject}},
        {"ControlSelection", First::BarCheck, {&MainUtility::controlType, &MainUtility::OuterObject}},
        {"SoundDialog", First::BarCheck, {&MainUtility::settingDialog, &MainUtility::OuterObject}},
        {"InternetDialog", First::ShowBarCheck, {&MainUtility::internetDialog, &MainUtility::OuterObject}},
        {"LockAlertDialog",
         First::ShowBarCheck,
         {&MainUtility::preCompleteDialog, &MainUtility::OuterObject}},
        {"UnLockCarAlertDialog",
         First::ShowBarCheck,
         {&MainUtility::unlockAlertDialog, &MainUtility::OuterObject}},
        {"UnLockCarAlertDialog1",
         First::ShowBarCheck,
         {&MainUtility::unlockAlertDialog1, &MainUtility::OuterObject}},
        {"CoinDialog", First::ShowBar, {&MainUtility::coinDialog, &MainUtility::OuterObject}},
        {"SoonDialog", First::ShowBar, {&MainUtility::soonDialog, &MainUtility::OuterObject}},
        {"MoreAppList", First::CheckShowBar, {&MainUtility::OuterObject, &MainUtility::moreAppContent}},
        {"AppInstallDialog", First::Nothing, {&MainUtility::OuterObject, &MainUtility::AppInstallDialog}},
    };
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (name == r.name) row = &r;
    if (!row) return false;

    switch (row->first) {
    case First::Nothing:
        break;
    case First::Packs:
        // Steps back one level instead of closing everything. From "BeginnerLevels", this makes
        // LevelPkg the named dialog, and the pack list is then hidden; if that object is called
        // "LevelPkg", the next press takes its row and closes the level screen with the backdrop.
        SetTrue(LevelPkg);
        break;
    case First::LevelScreen:
        Show(levelScreen, true);
        SetTrue(LevelPkg);
        break;
    case First::Bar:
        SetTrue(Select_Buttons);
        break;
    case First::BarCheck:
        SetTrue(Select_Buttons);
        CarLockCheck();
        break;
    case First::ShowBarCheck:
        Show(Select_Buttons, true);
        CarLockCheck();
        break;
    case First::ShowBar:
        Show(Select_Buttons, true);
        break;
    case First::CheckShowBar:
        CarLockCheck();
        Show(Select_Buttons, true);
        break;
    }
    // Hiding comes last, so an exception from SetTrue above leaves the old dialog on screen.
    for (Field f : row->hide)
        if (f) Show(this->*f, false);
    return true;
}

void MainUtility::CarLockCheck() {
    if (auto cars = VehicleSelect::Instance) cars->CheckforCarLock();
}

// ---- dialogs ----

void MainUtility::SetTrue(eng::Ref<eng::GameObject> target) {
    eng::GameObject& t = Need(target, "SetTrue's object");
    // The touch blocker is no dialog: storing its name would make the back key lose the dialog
    // that is open with it.
    if (t.name() != "OuterTouchButton") dialogName = t.name();
    t.SetActive(true);
}

void MainUtility::SetFalse(eng::Ref<eng::GameObject> target) {
    eng::GameObject& t = Need(target, "SetFalse's object");
    t.SetActive(false);
    // Only hiding the touch blocker goes on to restore the buy button and the lock picture, and
    // then only while the bar's second child is active and car 1 is not owned.
    if (t.name() != "OuterTouchButton") return;
    if (Select_Buttons && Select_Buttons->child(1).activeSelf() &&
        eng::Prefs::GetInt(keys::Car(1), 0) != keys::Owned) {
        if (Buy_button) {
            // Both kinds of animation are switched off before the button is activated, so neither
            // starts to play when it appears.
            if (auto anim = Buy_button->GetComponent<eng::Animation>()) anim->SetEnabled(false);
            if (auto anim = Buy_button->GetComponent<eng::Animator>()) anim->SetEnabled(false);
            Buy_button->SetActive(true);
        }
        Show(LockImage, true);
    }
}

void MainUtility::ToggleObject(eng::Ref<eng::GameObject> target) {
    eng::GameObject& t = Need(target, "ToggleObject's object");
    // The state is read before the flip in the last line. Opening hides the button bar and raises
    // the touch blocker, closing does the reverse; dialogName changes only on opening.
    if (t.activeSelf()) {
        active = false;
        Show(Select_Buttons, true);
        Show(outerTouchObject, false);
    } else {
        dialogName = t.name();
        active = true;
        Show(Select_Buttons, false);
        Show(outerTouchObject, true);
        if (t.name() == "Levels" || t.name() == "LevelPkg") Show(duroAdBtn, false);
    }
    t.SetActive(!t.activeSelf());
}

// Index 0 is the "on" picture and 1 the "off" one. A music set with fewer than two pictures is
// passed over for soundImgs, and if that is also too short, at() throws.
void MainUtility::ShowSwitch(const eng::Ref<eng::GameObject>& button, bool on) {
    if (!button) return;
    auto img = button->GetComponent<eng::Image>();
    if (!img) return;
    const auto& pictures = button == MusiconOffbtn && musicImgs.size() >= 2 ? musicImgs : soundImgs;
    img->sprite = pictures.at(on ? 0 : 1);
}

void MainUtility::OnOff(std::string which) {
    if (which == "sound") {
        if (eng::Prefs::GetInt(keys::Sound, 1) == 1) {
            ShowSwitch(SoundonOffbtn, false);
            eng::Prefs::SetInt(keys::Sound, 0);
        } else {
            // Stored before the click, because playClickSound stays silent unless the setting is
            // 1. Switching on is therefore heard and switching off is not.
            eng::Prefs::SetInt(keys::Sound, 1);
            playClickSound();
            ShowSwitch(SoundonOffbtn, true);
        }
        return;
    }
    const bool on = eng::Prefs::GetInt(keys::Music, 1) == 1;
    ShowSwitch(MusiconOffbtn, !on);
    eng::Prefs::SetInt(keys::Music, on ? 0 : 1);
}

void MainUtility::playClickSound() {
    if (eng::Prefs::GetInt(keys::Sound, 1) != 1) return;
    if (auto source = GetComponent<eng::AudioSource>()) source->Play();
}

// Takes the car shown in the carousel when there is one, else the stored car. The dialog or screen
// opens through SetTrue and the backdrop through Show, so dialogName keeps the name of what the
// back key should close.
void MainUtility::openLevel(eng::Ref<eng::GameObject> screen) {
    auto cars = VehicleSelect::Instance;
    const int car = cars ? cars->carID : eng::Prefs::GetInt(keys::CarID, 0);
    if (eng::Prefs::GetInt(keys::Car(car), 0) != keys::Owned) {
        // The shown car is for sale: say so rather than ignore the press.
        if (unlockAlertDialog) {
            SetTrue(unlockAlertDialog);
            Show(OuterObject, true);
        }
        return;
    }
    SetTrue(screen);
    Show(Select_Buttons, false);
    Show(OuterObject, true);
    Show(duroAdBtn, false);
}

// ---- videos and interstitials ----

void MainUtility::CheckForVideo(std::string videoFor) {
    auto google = GoogleMobileAdsDemoScript::Instance;
    auto social = FaceBookAdsScript::Instance;
    // Both managers are told what the video pays for, but only the one chosen below is asked to
    // check for it.
    if (google) google->videoFor = videoFor;
    if (social) social->videoFor = videoFor;
    if (InterstitialChoice::AdNetworkFirst()) {
        if (google) google->CheckVideo();
    } else if (social) {
        social->CheckVideo();
    }
    if (!google && !social) eng::Log::Warning("CheckForVideo: no ad manager in this run");
}

void MainUtility::showVideo() {
    if (rewardDialog) adhelpers::VideoOfferLayout::ShowPanels(*rewardDialog, true, false, false);
    // Set before the interstitial is shown, so the flag is already there when the ad closes. With
    // neither network loaded it becomes false, which also drops a value left from an earlier
    // offer.
    watchAdClick = InterstitialChoice::AdNetworkLoaded() || InterstitialChoice::SocialNetworkLoaded();
    InterstitialChoice::ShowFixedOrder();
}

void MainUtility::ShowInterstitalAd() {
    InterstitialChoice::ShowFixedOrder();
}

// ---- more apps ----

void MainUtility::LoadMoreApps() {
    const int n = eng::Prefs::GetInt(keys::custom_more_app_len, 0);
    eng::GameObject& body = Need(moreAppContent, "moreAppContent").child(0).child(0);
    Content = eng::Ref<eng::GameObject>(&body.child(2));
    // With the count already right, nothing is rebuilt and the visibility of the list parts stays
    // as it is; that includes zero entries for an empty list.
    if (static_cast<int>(Content->childCount()) == n) return;
    eng::GameObject& templ = Need(MoreAppButton, "MoreAppButton");
    // Continues after the entries already there: with 3 children and a length of 5, only entries 3
    // and 4 are made. If there are more children than n, the loop adds nothing and no entry is
    // removed.
    const int first = static_cast<int>(Content->childCount());
    for (int i = first; i < n; ++i) {
        auto clone = eng::Instantiate(templ, templ.transform().position(), templ.transform().rotation());
        if (!clone) continue;
        // The name carries the entry number; the click handler turns it back into MoreAppNo with
        // std::stoi, so it has to stay a plain number.
        clone->SetName(std::to_string(i));
        eng::Log::Info("snfdnsfjksn-------" + eng::DataFolder::PathString());
        const std::string file = "icon_texture" + std::to_string(i);
        auto bytes = eng::Files::ReadAllBytes(file);
        auto picture = std::make_shared<eng::Texture2D>(300, 300);
        // Icons are read from local files. A missing or unreadable one costs only the picture; the
        // entry is still built and can be clicked.
        if (bytes && picture->LoadImage(*bytes)) {
            if (auto img = clone->GetComponent<eng::Image>())
                img->sprite = eng::Sprite::Create(picture, {0, 0});
        } else {
            eng::Log::Warning("More apps: icon " + file + (bytes ? " is not a picture" : " is missing") +
                              "; entry " + std::to_string(i) + " keeps the template's picture");
        }
        if (auto button = clone->GetComponent<eng::Button>()) {
            button->onClick.RemoveAllListeners();
            eng::Ref<MainUtility> self(this);
            eng::Ref<eng::GameObject> entry = clone;
            button->onClick.AddListener([self, entry] {
                if (!self || !entry) return;
                self->SetTrue(self->AppInstallDialog);
                Show(self->moreAppContent, false);
                self->MoreAppNo = std::stoi(entry->name());
            });
        }
        if (auto label = clone->child(0).GetComponent<eng::Text>())
            label->text = eng::Prefs::GetString(keys::MoreAppName(i), "");
        clone->SetParent(Content.get(), false);
        if (auto rect = clone->GetComponent<eng::RectTransform>()) {
            // A grid, filled row by row from the top left.
            const int col = i % kMoreAppColumns, rowIndex = i / kMoreAppColumns;
            // Columns are centred on the anchor and rows go downwards. Entry 5 is column 1 of row
            // 1: x = (1 - 1.5) * 190 = -95 and y = -200. Entry 0 lies at x = -285, y = 0.
            rect->SetAnchoredPosition(
                {(col - (kMoreAppColumns - 1) * 0.5f) * kMoreAppCellW, -rowIndex * kMoreAppCellH});
        }
        clone->SetActive(true);
    }
    body.child(3).SetActive(false);
    Content->SetActive(true);
    body.child(1).SetActive(true);
}

void MainUtility::moreClick() {
    playClickSound();
    eng::Os::OpenURL(build::kDeveloperUrl);
}

// Opens one link per press and moves on to the next, wrapping at the end: with 3 links the stored
// number goes 0, 1, 2, 0. Without a connection it returns early, so no link is skipped.
void MainUtility::seven_acc_moreClick() {
    if (!adhelpers::CheckInternetConnection(AdSettings::Current().onlineTestUrl)) return;
    const int len = eng::Prefs::GetInt(keys::more_applinks_len, 0);
    const int k = eng::Prefs::GetInt(keys::moreapp_no, 0);
    const std::string url = eng::Prefs::GetString(keys::MoreAppLink(k), "");
    eng::Prefs::SetInt(keys::moreapp_no, k < len - 1 ? k + 1 : 0);
    // With sound off, the address opens directly, because the route through OpenURL waits for the
    // clip's length even when nothing is heard.
    if (eng::Prefs::GetInt(keys::Sound, 1) == 1)
        OpenURL(url);
    else
        eng::Os::OpenURL(url);
}

void MainUtility::OpenURL(std::string url) {
    StartCoroutine(OpenAfterClick(std::move(url)), "OpenURL");
}

// Takes the address by value, so the coroutine owns it across the wait; a reference could outlive
// the caller's string. Without an audio source or clip the wait is 0.
eng::Routine MainUtility::OpenAfterClick(std::string url) {
    playClickSound();
    float wait = 0;
    if (auto source = GetComponent<eng::AudioSource>(); source && source->clip) wait = source->clip->length();
    co_await eng::WaitForSeconds(wait);
    eng::Os::OpenURL(url);
}

// The identifier is escaped because it becomes part of the address; a reserved character such as &
// would otherwise change the query.
std::string MainUtility::StorePage(const std::string& storeId) {
    return std::string(build::kStoreUrl) + eng::Http::EscapeQuery(storeId);
}

void MainUtility::RateUs() {
    eng::Os::OpenURL(StorePage(AdSettings::Current().packageId));
}

void MainUtility::Share() {
    eng::Os::Share(kShareSubject, StorePage(AdSettings::Current().packageId));
    if (shareNotice) {
        shareNotice->SetActive(true);
        // Stops the timer of an earlier share. After a second share 1 second later, the old timer
        // would hide the notice 1.5 seconds on instead of the full 2.5.
        StopCoroutine("HideNotice");
        StartCoroutine(HideNotice(), "HideNotice");
    }
}

eng::Routine MainUtility::HideNotice() {
    co_await eng::WaitForSecondsRealtime(kNoticeSeconds);
    Show(shareNotice, false);
}

bool MainUtility::IsAppInstalled(const std::string&) const {
    return false;
}

void MainUtility::openDuroAd() {}

void MainUtility::Exit() {
    eng::Os::Quit();
}

} // namespace game
