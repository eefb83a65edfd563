// The customisation shop, the upgrade menu and the level switches on the real garage scene: buying
// with too few coins and with exactly enough, previews on the showroom car, what is stored.
#include "garage/GarageFixture.h"

#include "garage/GraphicsSettings.h"
#include "garage/T_Shop.h"
#include "garage/UpgradeSystem.h"
#include "platform/core/SceneManager.h"
#include "state/Keys.h"
#include "vehicle/ColorLoader.h"
#include "vehicle/NeonColorLoader.h"
#include "vehicle/T_Mirror.h"
#include "vehicle/T_Rings.h"
#include "vehicle/T_Spoiler.h"

namespace {

using eng::Prefs;
using testing_garage::GarageTest;
namespace keys = game::keys;

class ShopTest : public GarageTest {
  protected:
    /// The garage with car `car` owned and selected, `coins` to spend, the customisation menu open.
    void EnterShop(int car, int coins) {
        Prefs::SetInt(keys::Car(car), keys::Owned);
        Prefs::SetInt(keys::CarID, car);
        Prefs::SetInt(keys::TotalCoins, coins);
        Enter(40); // the showroom car is made a moment after the garage starts
        Click("MainMenu/Select_Buttons/Customise");
        Frames(2);
    }
    game::T_Shop& Shop() { return *eng::FindObjectOfType<game::T_Shop>(); }
    template <class T>
    T& OnCar() {
        auto c = eng::FindObjectOfType<T>();
        if (!c) throw std::runtime_error("no showroom car part");
        return *c;
    }
    bool PartShown(const std::string& word, int item) {
        if (word == "Ring") {
            auto& r = OnCar<game::T_Rings>();
            const std::vector<eng::Ref<eng::GameObject>>* styles[] = {&r.Ring_0, &r.Ring_1, &r.Ring_2,
                                                                      &r.Ring_3, &r.Ring_4, &r.Ring_5};
            return On(*styles[item]);
        }
        if (word == "Mirror") return OnCar<game::T_Mirror>().Mirrors.at(item)->activeSelf();
        return OnCar<game::T_Spoiler>().Spoilers.at(item)->activeSelf();
    }
    static bool On(const std::vector<eng::Ref<eng::GameObject>>& style) {
        return !style.empty() && style.at(0) && style.at(0)->activeSelf();
    }
};

TEST_F(ShopTest, ItemZeroIsFreeAndEveryOtherItemIsLocked) {
    EnterShop(0, 0);
    for (const char* word : {"Ring", "Mirror", "Spoiler", "Color", "Neon"})
        EXPECT_EQ(Prefs::GetInt(std::string("0") + word + "0"), keys::Owned) << word;
    EXPECT_FALSE(Shown("CustomiseMenu/Paint/Items/Item0/Lock"));
    EXPECT_TRUE(Shown("CustomiseMenu/Paint/Items/Item1/Lock"));
    EXPECT_EQ(TextAt("CustomiseMenu/Paint/Items/Item3/Price"), "700");
}

TEST_F(ShopTest, PartsWithTooFewCoinsAndWithExactlyThePrice) {
    struct Case {
        const char* tab;
        const char* word;
        int item, price;
        void (game::T_Shop::*buy)(int);
        std::string (*choiceKey)(int);
    };
    const Case cases[] = {
        {"Wheels", "Ring", 2, 1200, &game::T_Shop::BuyRing, keys::CarRingID},
        {"Mirrors", "Mirror", 1, 600, &game::T_Shop::BuyMirror, keys::CarMirrorID},
        {"Spoiler", "Spoiler", 3, 1400, &game::T_Shop::BuySpoiler, keys::CarSpoilerID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string own = std::string("0") + c.word + std::to_string(c.item);
        // One coin short: nothing charged or stored, the coin dialog, the car made again as stored.
        EnterShop(0, c.price - 1);
        game::T_Shop& shop = Shop();
        (shop.*c.buy)(c.item);
        EXPECT_EQ(Coins(), c.price - 1);
        EXPECT_NE(Prefs::GetInt(own), keys::Owned);
        EXPECT_EQ(Prefs::GetInt(keys::purchaseObjectPr), c.price);
        EXPECT_TRUE(Shown("CoinDialog"));
        Frames(40);
        EXPECT_FALSE(PartShown(c.word, c.item)) << "the pressed part stays off the car";

        // Exactly the price: 0 left, owned, chosen, unlocked, shown on the car.
        EnterShop(0, c.price);
        Click(std::string("CustomiseMenu/Tabs/Tab") + c.tab);
        Click(std::string("CustomiseMenu/") + c.tab + "/Items/Item" + std::to_string(c.item));
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(Prefs::GetInt(own), keys::Owned);
        EXPECT_EQ(Prefs::GetInt(c.choiceKey(0)), c.item);
        EXPECT_FALSE(
            Shown(std::string("CustomiseMenu/") + c.tab + "/Items/Item" + std::to_string(c.item) + "/Lock"));
        // Pressed again: owned, so never charged again.
        Prefs::SetInt(keys::TotalCoins, 5000);
        (Shop().*c.buy)(c.item);
        EXPECT_EQ(Coins(), 5000);
    }
    EXPECT_TRUE(PartShown("Ring", 2));
    EXPECT_TRUE(PartShown("Spoiler", 3));
}

TEST_F(ShopTest, APartNotOwnedIsPreviewedAndDroppedWhenTheCarIsMadeAgain) {
    EnterShop(0, 100);
    Shop().SelectRing(5);
    EXPECT_TRUE(On(OnCar<game::T_Rings>().Ring_5));
    EXPECT_FALSE(On(OnCar<game::T_Rings>().Ring_0));
    EXPECT_EQ(Prefs::GetInt(keys::CarRingID(0), 0), 0);
    EXPECT_EQ(Shop().itemID, 5);
    EXPECT_EQ(Shop().itemType, game::ItemType::Ring);
    Click("CustomiseMenu/Done");
    Frames(40);
    EXPECT_TRUE(On(OnCar<game::T_Rings>().Ring_0));
}

TEST_F(ShopTest, PaintAndNeonAreStoredForTheRightCar) {
    EnterShop(1, 700);
    game::T_Shop& shop = Shop(); // a short purchase closes the menu (and so hides the shop)
    Click("CustomiseMenu/Tabs/TabPaint");
    Click("CustomiseMenu/Paint/Items/Item2");
    EXPECT_EQ(Prefs::GetInt("1Color2"), keys::Owned);
    EXPECT_EQ(Prefs::GetInt(keys::ColorCar(1)), 2);
    EXPECT_EQ(Coins(), 200);
    auto& paint = OnCar<game::ColorLoader>();
    EXPECT_EQ(paint.mat->color, paint.Colors.at(2));
    // A colour not owned with too few coins is neither bought nor shown.
    shop.BuyColor(7);
    EXPECT_EQ(Prefs::GetInt(keys::ColorCar(1)), 2);
    EXPECT_EQ(paint.mat->color, paint.Colors.at(2));
    Frames(40); // the showroom car made again

    // Neon goes under the neon loader's own key suffix.
    auto neon = eng::GameObject::FindWithTag("Neon")->GetComponent<game::NeonColorLoader>();
    neon->CarID = "7";
    Prefs::SetInt(keys::TotalCoins, 600);
    shop.BuyNeonColor(1);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Prefs::GetInt("1Neon1"), keys::Owned);
    EXPECT_EQ(Prefs::GetInt(keys::NeonClr("7")), 1);
    EXPECT_EQ(neon->mat->color.r, shop.NeonColors.at(1).r);
}

class UpgradeMenuTest : public ShopTest {
  protected:
    game::UpgradeSystem& Upgrades() { return *game::UpgradeSystem::Instance; }
    void Open() {
        Click("MainMenu/Select_Buttons/Upgrade");
        ASSERT_TRUE(Shown("Upgrade_Menu"));
    }
};

TEST_F(UpgradeMenuTest, StepsCostCoinsUpToTenThenTheLineIsComplete) {
    Prefs::SetInt(keys::Car(3), keys::Owned);
    Prefs::SetInt(keys::CarID, 3);
    Prefs::SetInt(keys::TotalCoins, 0);
    Enter(40);
    Open();
    EXPECT_EQ(TextAt("Upgrade_Menu/Title"), "Upgrade mercedes");
    for (const char* line : {"Engine", "Speed", "Brake"})
        EXPECT_EQ(TextAt(std::string("Upgrade_Menu/Panel/") + line + "/Level"), "0 /10");
    EXPECT_EQ(TextAt("Upgrade_Menu/Panel/Engine/Price"), std::to_string(Upgrades().enginePrice.at(0)));

    // Too few coins: nothing charged, the menu closes, the coin dialog opens.
    Click("Upgrade_Menu/Panel/Engine/Buy");
    EXPECT_EQ(Prefs::GetInt(keys::Engine(3)), 0);
    EXPECT_FALSE(Shown("Upgrade_Menu"));
    EXPECT_TRUE(Shown("CoinDialog"));
    Back();

    // Exactly the price of every engine step: each leaves 0, the tenth completes the line.
    Open();
    for (int step = 0; step < 10; ++step) {
        Prefs::SetInt(keys::TotalCoins, Upgrades().enginePrice.at(step));
        Click("Upgrade_Menu/Panel/Engine/Buy");
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(Prefs::GetInt(keys::Engine(3)), step + 1);
    }
    EXPECT_EQ(TextAt("Upgrade_Menu/Panel/Engine/Level"), "10 /10");
    EXPECT_EQ(TextAt("Upgrade_Menu/Panel/Engine/Price"), "Completed");
    EXPECT_FALSE(Shown("Upgrade_Menu/Panel/Engine/Price/Coin"));
    // At the top the "+" greys out, and a press (the operation itself) is ignored.
    EXPECT_FALSE(At("Upgrade_Menu/Panel/Engine/Buy").GetComponent<eng::Button>()->interactable);
    EXPECT_TRUE(At("Upgrade_Menu/Panel/Speed/Buy").GetComponent<eng::Button>()->interactable);
    Prefs::SetInt(keys::TotalCoins, 100000);
    Upgrades().EngineUpgrade();
    EXPECT_EQ(Coins(), 100000);
    EXPECT_EQ(Prefs::GetInt(keys::Engine(3)), 10);
}

TEST_F(UpgradeMenuTest, TheSpecialModesWaitForAFullUpgrade) {
    Prefs::SetInt(keys::Engine(0), 10);
    Prefs::SetInt(keys::Speed(0), 10);
    Prefs::SetInt(keys::Brake(0), 9);
    Enter(40);
    Upgrades().openStuntLevels("s");
    EXPECT_TRUE(Shown("FullyUpgradeDialog"));
    EXPECT_EQ(Obj("Canvas/FullyUpgradeDialog").child(0).child(0).GetComponent<eng::Text>()->text,
              "Fully upgrade your car to start with Car Stunt");
    EXPECT_FALSE(Upgrades().CheckForFullUpgrade());
    Prefs::SetInt(keys::Brake(0), 10);
    EXPECT_TRUE(Upgrades().CheckForFullUpgrade());
}

TEST_F(ShopTest, LevelSwitchesInTheSettingsDialog) {
    Enter();
    Click("MainMenu/Select_Buttons/Settings");
    for (const char* key : {"AmbientSound", "Shaft", "amplifyColor"}) {
        const std::string path = std::string("SoundDialog/Panel/Graphics/LevelSwitches/") + key;
        EXPECT_EQ(TextAt(path + "/State"), "OFF") << key;
        Click(path);
        EXPECT_EQ(Prefs::GetInt(key), keys::Owned) << key;
        EXPECT_EQ(TextAt(path + "/State"), "ON") << key;
        Click(path);
        EXPECT_EQ(Prefs::GetInt(key), 0) << key;
    }
}

// Edge smoothing and shadows: FXAA and shadows on a fresh store, each press stored and in force at once.
TEST_F(ShopTest, EdgeSmoothingAndShadowsAreStoredAndAppliedAtOnce) {
    const eng::GraphicsSettings kept = eng::Renderer::graphics();
    eng::Renderer::SetGraphics({eng::AntiAliasing::None, 4, false}); // as a command line might start
    Enter();
    Click("MainMenu/Select_Buttons/Settings");
    const std::string aa = "SoundDialog/Panel/Graphics/ScreenSwitches/AntiAliasing";
    const std::string shadows = "SoundDialog/Panel/Graphics/ScreenSwitches/Shadows";
    EXPECT_EQ(TextAt(aa + "/State"), "FXAA");
    EXPECT_EQ(TextAt(shadows + "/State"), "ON");
    // Shown, not applied: a run started with --aa off keeps it until the player presses.
    EXPECT_EQ(eng::Renderer::graphics().antiAliasing, eng::AntiAliasing::None);

    Click(shadows);
    EXPECT_EQ(eng::Renderer::graphics().antiAliasing, eng::AntiAliasing::None) << "only the switch pressed";
    EXPECT_EQ(TextAt(shadows + "/State"), "OFF");
    EXPECT_EQ(Prefs::GetInt(keys::Shadows, -1), 0);
    EXPECT_FALSE(eng::Renderer::graphics().shadows);
    Click(shadows);
    EXPECT_EQ(Prefs::GetInt(keys::Shadows, -1), keys::Owned);
    EXPECT_TRUE(eng::Renderer::graphics().shadows);

    const struct {
        const char* shown;
        int stored;
        eng::AntiAliasing mode;
    } steps[] = {{"MSAA", 2, eng::AntiAliasing::Msaa},
                 {"OFF", 0, eng::AntiAliasing::None},
                 {"FXAA", 1, eng::AntiAliasing::Fxaa}};
    for (const auto& step : steps) {
        Click(aa);
        EXPECT_EQ(TextAt(aa + "/State"), step.shown);
        EXPECT_EQ(Prefs::GetInt(keys::AntiAliasing, -1), step.stored);
        EXPECT_EQ(eng::Renderer::graphics().antiAliasing, step.mode) << step.shown;
    }
    // What start-up reads: the stored choice; a value no switch writes reads as FXAA.
    Prefs::SetInt(keys::AntiAliasing, 2);
    Prefs::SetInt(keys::Shadows, 0);
    eng::GraphicsSettings g = game::GraphicsSettings::Stored({});
    EXPECT_EQ(g.antiAliasing, eng::AntiAliasing::Msaa);
    EXPECT_FALSE(g.shadows);
    Prefs::SetInt(keys::AntiAliasing, 7);
    EXPECT_EQ(game::GraphicsSettings::Stored({}).antiAliasing, eng::AntiAliasing::Fxaa);
    eng::Renderer::SetGraphics(kept);
}

} // namespace
