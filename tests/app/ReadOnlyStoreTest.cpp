// A store that cannot be written never stops the game: with the data folder and its store file
// read-only, the autopilot finishes every level that has a scene, the result dialog shows, the
// stored coins are read and the player is told once that progress can't be saved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "RunCommand.h"
#include "app/LevelSample.h"
#include "platform/store/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {

struct Level {
    std::string scene;
    int level;
    int levels; ///< in its pack
};

void PrintTo(const Level& l, std::ostream* os) {
    *os << l.scene << " level " << l.level;
}

std::vector<Level> LevelsWithAScene() {
    std::vector<Level> out;
    const fs::path scenes = fs::path(STUNTCAR_ASSET_DIR) / "scenes";
    for (const char* pack :
         {"BeginnerLevels", "IntermediateLevels", "ExpertLevels", "AdvanceLevels", "Stunt"})
        if (fs::exists(scenes / (std::string(pack) + ".json")))
            for (int n = 0; n < 10; ++n)
                out.push_back({pack, n, 10});
    if (fs::exists(scenes / "EndLess.json")) out.push_back({"EndLess", 0, 1});
    return out;
}

class ReadOnlyStore : public ::testing::TestWithParam<Level> {};

TEST_P(ReadOnlyStore, TheLevelIsFinishedAndShowsItsResult) {
    const Level& level = GetParam();
    if (auto why = testing_levels::LeftOut(level.level, level.levels)) GTEST_SKIP() << *why;
    const fs::path dir = fs::path(::testing::TempDir()) / ("readonly_" + std::to_string(::getpid()) + "_" +
                                                           level.scene + std::to_string(level.level));
    fs::remove_all(dir);
    {
        eng::PreferenceStore store((dir / "prefs.db").string());
        ASSERT_TRUE(store.IsPersistent());
        store.SetInt("TotalCoins", 1234);
    }
    fs::permissions(dir / "prefs.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // Permissions bind root only through another user.
    const std::string user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string cmd = user + testing_app::GameBinary() + " --headless --data-dir " + dir.string() +
                            " --scene " + level.scene + " --pref LevelID=int:" + std::to_string(level.level) +
                            " --autopilot 2>&1";
    const testing_app::CommandResult run = testing_app::RunCommand(cmd);
    ASSERT_NE(run.status, -1) << cmd;
    const int status = run.status;
    const std::string& out = run.out;
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const std::string finished =
        "autopilot: finished " + level.scene + " level " + std::to_string(level.level) + ":";
    const auto at = out.find(finished);
    ASSERT_NE(at, std::string::npos) << out;
    // The stored coins were read and the reward added to them in memory.
    const auto coins = out.find("coins ", at);
    ASSERT_NE(coins, std::string::npos);
    EXPECT_GT(std::stoi(out.substr(coins + 6)), 1234) << out.substr(at);
    const std::string notice = "Shown to the player: Progress can't be saved: the save file is read-only";
    ASSERT_NE(out.find(notice), std::string::npos) << out;
    EXPECT_EQ(out.find(notice, out.find(notice) + 1), std::string::npos) << "shown once";
}

INSTANTIATE_TEST_SUITE_P(Levels, ReadOnlyStore, ::testing::ValuesIn(LevelsWithAScene()),
                         [](const ::testing::TestParamInfo<Level>& info) {
                             return info.param.scene + std::to_string(info.param.level);
                         });

} // namespace
