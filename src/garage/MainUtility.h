#pragma once
// The garage menu hub: first-run defaults, the sound and music switches, the open dialog and the back
// key, the video offer, the more-apps list and install offer, share, rate, exit.
//
// Expects of the garage scene: one MainUtility on an object with an AudioSource holding the click
// clip; the dialogs below set on it, each with the object name its back-key row uses ("SoundDialog",
// "CoinDialog", ...); `rewardDialog` is "Canvas" child 6 and the backdrop (`OuterObject`, also
// `outerTouchObject`) "Canvas" child 1's child 2; `AppInstallDialog`'s install button is the second
// child of the first child of its first child; `moreAppContent`'s first child's first child holds
// the list parts (child 1 shown with the list, child 2 the list itself, child 3 the empty-list
// notice); `MoreAppButton` has an Image, a Button and a Text on its first child.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Button;
class Sprite;
class Text;
} // namespace eng

namespace game {

class MainUtility : public eng::Behaviour {
    COMPONENT(MainUtility)
  public:
    /// The hub of the garage scene that was created last (empty outside the garage).
    static inline eng::Ref<MainUtility> Instance;

    /// Coins credited at the next garage start after an install offer was accepted.
    static constexpr int kInstallCredit = 5000;
    /// Seconds the share notice stays up.
    static constexpr float kNoticeSeconds = 2.5f;

    // ---- set in the scene ----
    eng::Ref<eng::Text> coinText; ///< the coin balance
    eng::Ref<eng::GameObject> coinPanel, outerTouchObject;
    eng::Ref<eng::GameObject> exitMenu, Select_Buttons, OuterObject;
    eng::Ref<eng::GameObject> levelScreen; ///< "LevelSelect" in data: the whole level screen
    eng::Ref<eng::GameObject> LevelPkg, BeginnerLevels, intermediateLevels, expertLevels, advanceLevels;
    eng::Ref<eng::GameObject> stuntScreen;        ///< "CarStuntScreen": the stunt level list
    eng::Ref<eng::GameObject> fullyUpgradeDialog; ///< "FullyUpgradeDialog": the special modes' gate
    eng::Ref<eng::GameObject> upgrade, controlType, settingDialog, customiseMenu, carSelectMenu;
    eng::Ref<eng::GameObject> coinDialog, unlockAlertDialog, unlockAlertDialog1, soonDialog;
    eng::Ref<eng::GameObject> preCompleteDialog, internetDialog, rewardDialog, AppInstallDialog;
    eng::Ref<eng::GameObject> moreAppContent, adImage;
    eng::Ref<eng::GameObject> SoundonOffbtn, MusiconOffbtn; ///< each with an Image
    std::vector<std::shared_ptr<eng::Sprite>> soundImgs;    ///< 0 "on", 1 "off"
    /// The music switch's own pair (0 "on", 1 "off"); without it the music switch uses soundImgs.
    std::vector<std::shared_ptr<eng::Sprite>> musicImgs;
    eng::Ref<eng::Button> btnUpgrade;
    eng::Ref<eng::GameObject> duroAdBtn, Buy_button, LockImage, MoreAppButton;
    eng::Ref<eng::GameObject> shareNotice; ///< shown for a moment after Share (may be unset)

    // ---- run-time state ----
    /// Set when a video offer was accepted and an interstitial is shown for it; the ad managers read
    /// and clear it when that interstitial closes, and then pay the reward.
    bool watchAdClick = false;
    /// Name of the dialog the back key closes next.
    std::string dialogName;
    eng::Ref<eng::GameObject> Content; ///< parent of the built more-apps entries
    int MoreAppNo = 0;                 ///< more-apps entry whose install offer is open
    bool limoflag = false;             ///< the install offer is for the promoted sibling app
    bool active = false;
    bool newAppFlag = false, fromMoreApp = false;

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<MainUtility>& ops);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    void SetTrue(eng::Ref<eng::GameObject> target);
    void SetFalse(eng::Ref<eng::GameObject> target);
    void ToggleObject(eng::Ref<eng::GameObject> target);
    /// "sound": the sound switch; anything else: the music switch.
    void OnOff(std::string which);
    /// Plays the click clip of the audio source on this object when "Sound" is 1.
    void playClickSound();
    /// Opens the level screen when the car shown in the carousel is owned.
    void openLevel(eng::Ref<eng::GameObject> screen);
    /// "coin": a video for 1000 coins; anything else: for five extra boosts.
    void CheckForVideo(std::string videoFor);
    void showVideo();
    void ShowInterstitalAd();
    void LoadMoreApps();
    void moreClick();
    void seven_acc_moreClick();
    /// Click sound, a wait as long as the click clip, then the address opens.
    void OpenURL(std::string url);
    void RateUs();
    void Share();
    bool IsAppInstalled(const std::string& storeId) const;
    void openDuroAd();
    void Exit();

    /// The back key, as one press (Update calls it when the key went down).
    void BackPressed();
    /// The back-key action for a dialog name; false for a name without a row.
    bool BackFor(const std::string& name);
    /// Store page address of an app by its store identifier.
    static std::string StorePage(const std::string& storeId);
    /// Sets the coin text to the stored balance.
    void ShowCoins();

  private:
    eng::Routine OpenAfterClick(std::string url);
    eng::Routine HideNotice();
    void CarLockCheck();
    void InstallAccepted();
    void ShowSwitch(const eng::Ref<eng::GameObject>& button, bool on);
    int m_shownCoins = -1;
};

} // namespace game
