// Level selection and car purchase on the real garage scene: the level number mapping, buying a
// level or a car with too few coins and with enough, the two-press buy button, "CarID" only ever an
// owned car, and purchases that die between their writes.
#include "garage/GarageFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "state/Keys.h"

namespace {

using eng::Prefs;
using game::LevelSelect;
using testing_garage::GarageTest;
namespace keys = game::keys;

TEST(LevelNumbers, MapToTheirPackSceneAndLevelID) {
    struct Case {
        int g;
        const char* scene; ///< "" = no target
        int levelId;
    };
    const Case cases[] = {
        {0, "BeginnerLevels", 0},
        {9, "BeginnerLevels", 9},
        {10, "IntermediateLevels", 0},
        {19, "IntermediateLevels", 9},
        {20, "ExpertLevels", 0},
        {29, "ExpertLevels", 9},
        {30, "AdvanceLevels", 0},
        {39, "AdvanceLevels", 9},
        {40, "Stunt", 0},
        {47, "Stunt", 7},
        {49, "Stunt", 9},
        {50, "EndLess", 0},
        {51, "", 0},
        {-1, "", 0},
    };
    for (const Case& c : cases) {
        auto t = LevelSelect::TargetOf(c.g);
        if (!*c.scene) {
            EXPECT_FALSE(t) << c.g;
            continue;
        }
        ASSERT_TRUE(t) << c.g;
        EXPECT_EQ(t->scene, c.scene) << c.g;
        EXPECT_EQ(t->levelId, c.levelId) << c.g;
    }
}

TEST_F(GarageTest, ChoosingAnOpenLevelWritesItsRunKeysAndLoadsItsScene) {
    struct Case {
        int g;
        const char* scene;
        int levelId;
        const char* counter; ///< checkpoint counter cleared for this mode ("" = none)
    };
    for (const Case& c : {Case{3, "BeginnerLevels", 3, ""}, Case{47, "Stunt", 7, "CheckPointNo"},
                          Case{50, "EndLess", 0, "EndLess_CheckPointNo"}, Case{23, "ExpertLevels", 3, ""}}) {
        SCOPED_TRACE(c.g);
        Prefs::SetInt(keys::LockLevelID(c.g), 0);
        Prefs::SetInt(keys::CheckPointNo, 4);
        Prefs::SetInt(keys::EndLess_CheckPointNo, 4);
        Prefs::SetInt(keys::GameOverCount(c.levelId), 0);
        Enter();
        Levels().SelectlevelafterSound(c.g);
        EXPECT_EQ(Prefs::GetInt(keys::LevelID, -1), c.levelId);
        if (*c.counter) {
            EXPECT_EQ(Prefs::GetInt(c.counter, -1), 0);
        }
        ASSERT_TRUE(RunUntil([&] { return Scene() == c.scene; }, 120));
        EXPECT_EQ(Prefs::GetString(keys::From), "Home");
        EXPECT_EQ(Prefs::GetInt(keys::GameOverCount(c.levelId), -1), 2);
        EXPECT_TRUE(log->Contains(std::string("levelName---") + c.scene));
    }
}

TEST_F(GarageTest, BuyingALevelChargesItsPriceAndUnlocksWithoutStarting) {
    Enter();
    const int price = Levels().PriceOf(3);
    ASSERT_GT(price, 0);
    for (int coins : {price - 1, price}) {
        SCOPED_TRACE(coins);
        Prefs::SetInt(keys::LockLevelID(3), 1);
        Prefs::SetInt(keys::TotalCoins, coins);
        Enter();
        Click("MainMenu/Select_Buttons/Play");
        Click("Levels/LevelPkg/Beginner");
        Click("Levels/BeginnerLevels/Level3");
        ASSERT_TRUE(Shown("LockAlertDialog"));
        EXPECT_EQ(TextAt("LockAlertDialog/PriceRow/Price"), std::to_string(price));
        EXPECT_FALSE(Shown("Levels"));
        Click("LockAlertDialog/Unlock");
        EXPECT_FALSE(Shown("LockAlertDialog"));
        auto sprite = [&] {
            return At("Levels/BeginnerLevels/Level3").GetComponent<eng::Image>()->sprite->path();
        };
        if (coins < price) {
            EXPECT_TRUE(Shown("CoinDialog"));
            EXPECT_EQ(Hub().dialogName, "CoinDialog");
            EXPECT_EQ(Coins(), price - 1);
            EXPECT_EQ(Prefs::GetInt(keys::LockLevelID(3), 1), 1);
            EXPECT_EQ(sprite(), "sprites/garage/level_locked.png");
            continue;
        }
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(TextAt("TopBar/Coins/CoinTXT"), "0");
        EXPECT_EQ(Prefs::GetInt(keys::LockLevelID(3), 1), 0);
        EXPECT_EQ(sprite(), "sprites/garage/level_open.png");
        EXPECT_TRUE(Shown("Levels/BeginnerLevels"));
        Seconds(1);
        EXPECT_EQ(Scene(), "Garage"); // bought, not started
        Click("Levels/BeginnerLevels/Level3");
        ASSERT_TRUE(RunUntil([&] { return Scene() == "BeginnerLevels"; }, 120));
        EXPECT_EQ(Prefs::GetInt(keys::LevelID, -1), 3);
    }
}

TEST_F(GarageTest, ALevelWhoseSceneIsMissingEndsOnANoticeNotOnTheLoadingScreen) {
    Enter();
    Levels().levelName = "NoSuchPack";
    Levels().SelectLevel();
    Frames(3);
    EXPECT_EQ(Scene(), "Garage");
    EXPECT_FALSE(Shown("Loading/LoadingScreen"));
    EXPECT_TRUE(Shown("SoonDialog"));
    EXPECT_TRUE(Shown("MainMenu/OuterTouchButton"));
    log->Clear(); // the refused load is logged as an error, on purpose
}

class CarouselTest : public GarageTest {
  protected:
    /// The garage with a second car (a copy of the first) for `price` coins.
    void EnterWithTwoCars(int price, int coins) {
        Prefs::SetInt(keys::TotalCoins, coins);
        Enter();
        auto& cars = Cars();
        cars.vehicles = {cars.vehicles.at(0), cars.vehicles.at(1)}; // the first two of the roster
        cars.Values = {0, price};
    }
    std::string BuyText() { return TextAt("MainMenu/CarSelectMenu/Buy/Caption"); }
};

TEST_F(CarouselTest, ALockedCarIsNeverSelectedAndBlocksLevelsAndCustomisation) {
    EnterWithTwoCars(1000, 0);
    EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/PrevCar"));
    EXPECT_TRUE(Shown("MainMenu/CarSelectMenu/NextCar"));
    EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/Lock"));
    Click("MainMenu/CarSelectMenu/NextCar");
    EXPECT_EQ(Cars().carID, 1);
    EXPECT_EQ(Prefs::GetInt(keys::CarID, 0), 0);
    EXPECT_TRUE(Shown("MainMenu/CarSelectMenu/Lock"));
    EXPECT_TRUE(Shown("MainMenu/CarSelectMenu/Buy"));
    EXPECT_EQ(BuyText(), "1000");
    EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/NextCar")); // the last car
    Cars().NextCar();                                      // pressed anyway: the same car again
    EXPECT_EQ(Cars().carID, 1);
    Frames(2);
    EXPECT_EQ(eng::GameObject::FindGameObjectsWithTag("Player").size(), 1u);

    Click("MainMenu/Select_Buttons/Play");
    EXPECT_FALSE(Shown("Levels"));
    EXPECT_TRUE(Shown("UnLockCarAlertDialog"));
    Back();
    Click("MainMenu/Select_Buttons/Customise");
    EXPECT_FALSE(Shown("CustomiseMenu"));

    // A car priced 0 shows no lock, yet it is not owned: still never selected.
    Cars().Values = {0, 0};
    Cars().CheckforCarLock();
    EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/Lock"));
    Cars().PrevCar();
    Cars().NextCar();
    EXPECT_EQ(Prefs::GetInt(keys::CarID, 0), 0);

    // A stored car the carousel doesn't have opens on the first one.
    Prefs::SetInt(keys::CarID, 7);
    Enter();
    EXPECT_EQ(Cars().carID, 0);
    log->Clear();
}

TEST_F(CarouselTest, TheBuyButtonArmsOnTheFirstPressAndBuysOnlyAfterConfirmation) {
    for (int coins : {999, 1000}) {
        SCOPED_TRACE(coins);
        EnterWithTwoCars(1000, coins);
        Click("MainMenu/CarSelectMenu/NextCar");
        Click("MainMenu/CarSelectMenu/Buy");
        EXPECT_EQ(BuyText(), "1000"); // arming
        Seconds(0.3f);
        EXPECT_EQ(BuyText(), "1000");
        Seconds(0.2f);
        EXPECT_EQ(BuyText(), "Buy Now");
        EXPECT_EQ(Coins(), coins);
        EXPECT_FALSE(Shown("UnLockCarAlertDialog1"));

        Click("MainMenu/CarSelectMenu/Buy");
        if (coins < 1000) {
            EXPECT_TRUE(Shown("CoinDialog"));
            EXPECT_FALSE(Shown("UnLockCarAlertDialog1"));
            EXPECT_EQ(Prefs::GetInt(keys::purchaseObjectPr, 0), 1000);
            EXPECT_EQ(Coins(), 999);
            EXPECT_EQ(Prefs::GetInt(keys::Car(1), 0), 0);
            continue;
        }
        ASSERT_TRUE(Shown("UnLockCarAlertDialog1"));
        EXPECT_EQ(Coins(), 1000);
        Click("UnLockCarAlertDialog1/Panel/Confirm");
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(Prefs::GetInt(keys::Car(1), 0), 3);
        EXPECT_EQ(Prefs::GetInt(keys::CarID, -1), 1);
        EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/Lock"));
        EXPECT_FALSE(Shown("MainMenu/CarSelectMenu/Buy"));
        EXPECT_EQ(TextAt("TopBar/Coins/CoinTXT"), "0");
        EXPECT_TRUE(log->Contains("mfdjhvoerfv--1000 1 0"));
    }
}

// ---- a purchase killed between its writes ----

/// A SQL function die() that ends the process on the spot, on every connection opened from now on
/// (the store's own included): a trigger calling it kills the game in the middle of a transaction.
void Die(sqlite3_context*, int, sqlite3_value**) {
    ::_exit(9);
}
int RegisterDie(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "die", 0, SQLITE_UTF8, nullptr, Die, nullptr, nullptr);
}

/// The purchase that dies runs in a fresh process: gtest's "threadsafe" death tests start the test
/// binary again on this test (a fork of this threaded process could deadlock in the allocator). That
/// process writes to the store file of the test that started it, named in the environment.
class KilledPurchaseTest : public CarouselTest {
  protected:
    static constexpr const char* kStoreVar = "STUNTCAR_TEST_KILLED_STORE";
    void SetUp() override {
        CarouselTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_started = std::getenv(kStoreVar) == nullptr;
        if (m_started) ::setenv(kStoreVar, StorePath().c_str(), 1);
    }
    void TearDown() override {
        if (m_started) ::unsetenv(kStoreVar);
        CarouselTest::TearDown();
    }
    std::string StorePath() { return (tempStore.dir / "prefs.db").string(); }
    /// In the process that dies: the started test's store, on connections that know die().
    std::unique_ptr<eng::PreferenceStore> DyingStore() {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(RegisterDie));
        const std::filesystem::path file = std::getenv(kStoreVar);
        if (file != StorePath()) {
            // This process's own store and folder are not used: the started test's are.
            eng::DataFolder::Set(file.parent_path());
            std::filesystem::remove_all(tempStore.dir);
        }
        auto store = std::make_unique<eng::PreferenceStore>(file.string());
        Prefs::Use(store.get());
        return store;
    }
    /// Any write of `key` kills the process that makes it.
    void DieOnWriteOf(std::string_view key) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
        for (const char* when : {"INSERT", "UPDATE"}) {
            std::string sql = std::string("CREATE TRIGGER die_") + when + " BEFORE " + when +
                              " ON prefs WHEN NEW.key = '" + std::string(key) + "' BEGIN SELECT die(); END";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        sqlite3_close(db);
    }
    /// The values as the next start of the game reads them from the file.
    int StoredInt(std::string_view key, int def) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "DROP TRIGGER IF EXISTS die_INSERT; DROP TRIGGER IF EXISTS die_UPDATE", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        eng::PreferenceStore after(StorePath());
        return after.GetInt(key, def);
    }

  private:
    bool m_started = false; ///< this process started the test (not the one that dies)
};

TEST_F(KilledPurchaseTest, LevelPurchaseLeavesBothWritesOrNeither) {
    Prefs::SetInt(keys::TotalCoins, 20000);
    Prefs::SetInt(keys::LockLevelID(3), 1);
    DieOnWriteOf(keys::LockLevelID(3));
    EXPECT_EXIT(
        {
            auto store = DyingStore();
            Enter();
            Levels().purchaseLevel(3);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(StoredInt(keys::TotalCoins, -1), 20000);
    EXPECT_EQ(StoredInt(keys::LockLevelID(3), 1), 1);
}

TEST_F(KilledPurchaseTest, CarPurchaseLeavesBothWritesOrNeither) {
    Prefs::SetInt(keys::TotalCoins, 1500);
    DieOnWriteOf(keys::CarID);
    EXPECT_EXIT(
        {
            auto store = DyingStore();
            EnterWithTwoCars(1000, 1500);
            Cars().NextCar();
            Cars().ConfirmPurchase();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(StoredInt(keys::TotalCoins, -1), 1500);
    EXPECT_EQ(StoredInt(keys::Car(1), 0), 0);
}

} // namespace
