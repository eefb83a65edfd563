// Every Beginner level can be finished in time: the autopilot drives it headless through the
// player's controls, and the run must end on the level-complete dialog with no life lost.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

class BeginnerPack : public ::testing::TestWithParam<int> {};

TEST_P(BeginnerPack, TheAutopilotFinishesTheLevelWithinItsAllowance) {
    const int level = GetParam();
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("beginner_" + std::to_string(level));
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(STUNTCAR_BINARY_DIR) + "/stuntcar --headless --data-dir " + dir.string() +
                            " --scene BeginnerLevels --pref LevelID=int:" + std::to_string(level) +
                            " --autopilot 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = pclose(p);
    std::filesystem::remove_all(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const std::string finished = "autopilot: finished BeginnerLevels level " + std::to_string(level) + ":";
    const auto at = out.find(finished);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("lives lost 0", at), std::string::npos) << out.substr(at);
}

INSTANTIATE_TEST_SUITE_P(Levels, BeginnerPack, ::testing::Range(0, 10));

} // namespace
