// Every level of every pack can be finished: the autopilot drives it headless through the player's
// controls (the real binary, the real scene files), the run must end on the level-complete dialog
// with no life lost, and the level's allowance must still be the pack's margin over that driving time
// (regenerate with `tools/make_levels.py --measure build/stuntcar` when a track or the driving changes).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "RunCommand.h"
#include "app/LevelSample.h"

namespace {

struct Pack {
    const char* scene;
    int levels;
    double factor; ///< allowance / autopilot time; 0: no allowance (the clock counts up)
};

const Pack kPacks[] = {
    {"BeginnerLevels", 10, 1.6}, {"IntermediateLevels", 10, 1.45},
    {"ExpertLevels", 10, 1.35},  {"AdvanceLevels", 10, 1.25},
    {"Stunt", 10, 1.3},          {"EndLess", 1, 0},
};

struct LevelCase {
    Pack pack;
    int level;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.pack.scene << " level " << c.level;
}

std::vector<LevelCase> AllLevels() {
    std::vector<LevelCase> out;
    for (const Pack& p : kPacks)
        for (int n = 0; n < p.levels; ++n)
            out.push_back({p, n});
    return out;
}

/// The allowance of `level` in the scene file, in clock seconds (m:00 starts at (m-1):59, so a
/// minute of the countdown is 59 s).
int AllowanceSeconds(const std::string& scene, int level) {
    std::ifstream in(std::string(STUNTCAR_ASSET_DIR) + "/scenes/" + scene + ".json");
    const auto doc = nlohmann::json::parse(in);
    std::function<const nlohmann::json*(const nlohmann::json&)> find =
        [&](const nlohmann::json& o) -> const nlohmann::json* {
        if (o.contains("components"))
            for (const auto& c : o["components"])
                if (c.value("type", "") == "TimeDown") return &c;
        if (o.contains("children"))
            for (const auto& k : o["children"])
                if (auto f = find(k)) return f;
        return nullptr;
    };
    for (const auto& o : doc.at("objects"))
        if (auto c = find(o)) {
            const auto& m = c->at("MinList");
            const auto& s = c->at("SecList");
            const auto i = static_cast<size_t>(level);
            if (i >= m.size() || i >= s.size()) return -1;
            return 59 * m[i].get<int>() + s[i].get<int>();
        }
    return -1;
}

class LevelPacks : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelPacks, TheAutopilotFinishesCleanlyWithinThePacksMargin) {
    const LevelCase c = GetParam();
    if (auto why = testing_levels::LeftOut(c.level, c.pack.levels)) GTEST_SKIP() << *why;
    const std::string scene = c.pack.scene;
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("pack_" + scene + "_" + std::to_string(c.level) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string cmd = testing_app::GameBinary() + " --headless --data-dir " + dir.string() +
                            " --scene " + scene + " --pref LevelID=int:" + std::to_string(c.level) +
                            " --autopilot --seconds 900 2>&1";
    const testing_app::CommandResult run = testing_app::RunCommand(cmd);
    ASSERT_NE(run.status, -1) << cmd;
    const int status = run.status;
    const std::string& out = run.out;
    std::filesystem::remove_all(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    std::smatch m;
    const std::regex line("autopilot: finished " + scene + " level " + std::to_string(c.level) +
                          ":.*driving ([0-9.]+) s, lives lost ([0-9]+)");
    ASSERT_TRUE(std::regex_search(out, m, line)) << out;
    const double driving = std::stod(m[1]);
    EXPECT_EQ(m[2], "0") << m[0];
    if (c.pack.factor > 0) {
        const int allowance = AllowanceSeconds(scene, c.level);
        ASSERT_GT(allowance, 0);
        const double ratio = allowance / driving;
        EXPECT_GE(ratio, c.pack.factor * 0.95) << allowance << " s allowed for " << driving << " s driven";
        EXPECT_LE(ratio, c.pack.factor * 1.05) << allowance << " s allowed for " << driving << " s driven";
    } else {
        // The long ride: five to eight minutes.
        EXPECT_GE(driving, 300.0);
        EXPECT_LE(driving, 480.0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, LevelPacks, ::testing::ValuesIn(AllLevels()),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                             return std::string(i.param.pack.scene) + "_" + std::to_string(i.param.level);
                         });

} // namespace
