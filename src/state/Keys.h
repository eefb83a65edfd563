#pragma once
// The catalogue of preference keys: every value the game keeps between runs.
//
// Fixed keys are constants; composed keys (a word and a plain decimal number, or a string carried by
// a component) are small functions. Readers pass their own default at each call site, because the
// readers of one key do not always agree on it:
//
//     int lives = eng::Prefs::GetInt(keys::GameOverCount(levelId), 2);
//
// Yes/no values: 3 means owned, done or on (cars, parts, "FirstRun", effect switches); sound and
// music switches, level locks (1 = locked) and one-shot flags use 1 and 0.
// Level numbers: the global number g (0-9 Beginner, 10-19 Intermediate, 20-29 Expert, 30-39 Advance,
// 40-49 Stunt, 50 EndLess) is used only by the level locks; every other level key uses "LevelID", the
// number within the pack, so the same position in every pack shares those keys.
#include <string>
#include <string_view>

namespace game::keys {

// ---- values ------------------------------------------------------------------------------------
inline constexpr int Owned = 3;    ///< cars, parts, "FirstRun", effect switches: 3 = yes
inline constexpr int Locked = 1;   ///< "LockLevelID" + g
inline constexpr int Unlocked = 0; ///< "LockLevelID" + g
inline constexpr std::string_view FromSplash = "Splash";    ///< "From": first garage visit after start-up
inline constexpr std::string_view FromHome = "Home";        ///< "From": a fresh start of a level
inline constexpr std::string_view FromLevel = "Level";      ///< "From": level reloaded from inside a level
inline constexpr std::string_view DisplayAdAdmob = "Admob"; ///< "displayAd": ad-network manager first

// ---- economy and progress ----------------------------------------------------------------------
inline constexpr std::string_view TotalCoins = "TotalCoins"; ///< int, the coin balance
inline constexpr std::string_view FirstRun = "FirstRun";     ///< int, 3 = first-run values written
inline constexpr std::string_view LevelNum = "LevelNum";     ///< int, written once at first run, never read
/// int, 1 = global level g (0-50) locked, 0 = unlocked.
std::string LockLevelID(int g);
/// float, best time of level n (= "LevelID") of a pack, whole minutes and whole seconds.
std::string BMinutes(int n); ///< "BeginnerLevels"
std::string BSeconds(int n);
std::string IMinutes(int n); ///< "IntermediateLevels"
std::string ISeconds(int n);
std::string EMinutes(int n); ///< "ExpertLevels"
std::string ESeconds(int n);
std::string AMinutes(int n); ///< "AdvanceLevels"
std::string ASeconds(int n);
std::string SMinutes(int n); ///< "Stunt"
std::string SSeconds(int n);

// ---- level selection and run state -------------------------------------------------------------
inline constexpr std::string_view LevelID =
    "LevelID";                                   ///< int, level number within its pack (0-9; 0 in EndLess)
inline constexpr std::string_view From = "From"; ///< string, FromSplash / FromHome / FromLevel
/// int, lives left in level n (n = "LevelID"): "GameOverCount_L3".
std::string GameOverCount(int n);
inline constexpr std::string_view CheckPointNo = "CheckPointNo"; ///< int, checkpoints passed (Stunt)
inline constexpr std::string_view EndLess_CheckPointNo = "EndLess_CheckPointNo"; ///< int, save points passed
inline constexpr std::string_view GameOverMinute =
    "GameOverMinute"; ///< int, clock minutes at the last checkpoint
inline constexpr std::string_view GameOverSecond =
    "GameOverSecond";                                      ///< int, clock seconds at the last checkpoint
inline constexpr std::string_view BoosterNo = "BoosterNo"; ///< int, boosts available in this run
inline constexpr std::string_view ExtraBoosterNo =
    "ExtraBoosterNo";                                          ///< int, extra boosts from a video (5 or 0)
inline constexpr std::string_view needUpgrade = "needUpgrade"; ///< int, 1 = show the need-upgrade notice
inline constexpr std::string_view openUpgrade = "openUpgrade"; ///< int, 1 = open the upgrade menu at start
inline constexpr std::string_view PlaySceneReload = "PlaySceneReload"; ///< int, written, never read

// ---- car ownership and customisation (c: car number; n: item number) ---------------------------
inline constexpr std::string_view CarID = "CarID"; ///< int, index of the selected car
/// int, 3 = car c owned: "Car0".
std::string Car(int c);
inline constexpr std::string_view CarColor0 = "CarColor0"; ///< int, written at first run, never read
inline constexpr std::string_view CarColor1 = "CarColor1"; ///< int, written at first run, never read
/// int, 3 = item n of that kind owned for car c: "12Ring3", "0Spoiler0", ...
std::string CarRing(int c, int n);
std::string CarSpoiler(int c, int n);
std::string CarMirror(int c, int n);
std::string CarColor(int c, int n);
std::string CarNeon(int c, int n);
/// int, the item fitted to the car: "12RingID". The car's loaders may carry a car string instead of
/// a number, hence the string forms.
std::string CarRingID(int c);
std::string CarSpoilerID(int c);
std::string CarMirrorID(int c);
std::string CarRingID(std::string_view car);
std::string CarSpoilerID(std::string_view car);
std::string CarMirrorID(std::string_view car);
/// int, index of the paint colour of car c: "ColorCar12".
std::string ColorCar(int c);
std::string ColorCar(std::string_view car);
/// int, index of the neon colour (0-7) of the car whose neon loader carries `s`: "NeonClr" + s.
std::string NeonClr(std::string_view s);
std::string NeonClr(int c);
inline constexpr std::string_view purchaseObjectPr = "purchaseObjectPr"; ///< int, written, never read

// ---- upgrades (c = "CarID") --------------------------------------------------------------------
/// int, upgrade step 0-10 of car c.
std::string Engine(int c);
std::string Speed(int c);
std::string Brake(int c);

// ---- settings ----------------------------------------------------------------------------------
inline constexpr std::string_view Sound = "Sound";               ///< int, 1 = sound effects on
inline constexpr std::string_view Music = "Music";               ///< int, 1 = background music on
inline constexpr std::string_view ControlType = "ControlType";   ///< int, 0-4 control layout
inline constexpr std::string_view Resolution = "Resolution";     ///< int, 506/720/1080 fixed resolution
inline constexpr std::string_view AmbientSound = "AmbientSound"; ///< int, 3 = on
inline constexpr std::string_view Shaft = "Shaft";               ///< int, 3 = light shafts on
inline constexpr std::string_view amplifyColor = "amplifyColor"; ///< int, 3 = camera bloom on
/// int, edge smoothing: 0 off, 1 FXAA, 2 MSAA (read with 1, FXAA; the command line's --aa wins for a run).
inline constexpr std::string_view AntiAliasing = "AntiAliasing";
/// int, 3 = the sun's shadows on (read with 3, on; the command line's --shadows wins for a run).
inline constexpr std::string_view Shadows = "Shadows";

// ---- ad configuration (strings) ----------------------------------------------------------------
inline constexpr std::string_view displayAd = "displayAd";
inline constexpr std::string_view Google_Banner_Id = "Google_Banner_Id";
inline constexpr std::string_view Google_Interstitial_Id = "Google_Interstitial_Id";
inline constexpr std::string_view Google_Rewarded_Id = "Google_Rewarded_Id";
inline constexpr std::string_view Google_Native_Id = "Google_Native_Id";
inline constexpr std::string_view Fb_Banner_Id = "Fb_Banner_Id";
inline constexpr std::string_view Fb_Interstitial_Id = "Fb_Interstitial_Id";
inline constexpr std::string_view Fb_Rewarded_Id = "Fb_Rewarded_Id";
inline constexpr std::string_view Fb_Native_Id = "Fb_Native_Id";

// ---- cross-promotion (i: 0-based entry) --------------------------------------------------------
inline constexpr std::string_view custom_more_app_len = "custom_more_app_len"; ///< int, more-apps entries
std::string MoreAppName(int i);                                                ///< string
std::string MoreAppPkgName(int i);                                             ///< string
std::string Applink(int i);                                                    ///< string
inline constexpr std::string_view more_applinks_len = "more_applinks_len";     ///< int, rotating links
std::string MoreAppLink(int i);                                                ///< string
inline constexpr std::string_view moreapp_no = "moreapp_no";                   ///< int, next rotating link
inline constexpr std::string_view AddMoreAppCoin =
    "AddMoreAppCoin";                                        ///< int, 0 = credit 5000 coins next start
inline constexpr std::string_view totalcount = "totalcount"; ///< int, promotion images stored
inline constexpr std::string_view App_ID = "App_ID";         ///< int, next stored image to show
inline constexpr std::string_view HaveAd = "HaveAd";         ///< string, "1" = images stored

// ---- reward wallet -----------------------------------------------------------------------------
/// string, the withdrawals acknowledged by the reward server: a JSON array of records.
inline constexpr std::string_view WithdrawHistory = "WithdrawHistory";
/// string, the withdrawal sent and not yet answered (JSON, no account details), or "".
inline constexpr std::string_view WithdrawPending = "WithdrawPending";

} // namespace game::keys
