// Same inputs, same frames: one level driven by the autopilot in two separate processes gives the same
// car pose and clock in every frame.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Plays one level in two processes, one after the other, and compares their trace files line by
// line. TracedRun starts the game, waits for it to end and returns its trace; the test then checks
// length and movement before the contents.
std::vector<std::string> TracedRun(const std::filesystem::path& dir, const std::string& name) {
    // Separate data directories keep the second run from starting with what the first one stored.
    const auto data = dir / ("data_" + name);
    const auto trace = dir / (name + ".trace");
    const std::string cmd =
        std::string(STUNTCAR_BINARY_DIR) + "/stuntcar --headless --data-dir " + data.string() +
        " --scene BeginnerLevels --pref LevelID=int:0 --autopilot --seconds 120 --trace " + trace.string() +
        " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

} // namespace

TEST(Determinism, TwoRunsOfALevelMatchInEveryFrame) {
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / ("determinism_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto a = TracedRun(dir, "a");
    const auto b = TracedRun(dir, "b");
    std::filesystem::remove_all(dir);

    ASSERT_GT(a.size(), 600u) << "the level ran too few frames to show anything";
    // Counting from the first space leaves out the frame number, whatever its width; it would make
    // any two lines differ.
    EXPECT_NE(a.front().substr(a.front().find(' ') + 18), a.back().substr(a.back().find(' ') + 18))
        << "the car did not move";
    // Equal sizes keep b[i] in range below.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "the runs part at frame " << i + 1 << " (frame, hash, position, clock)";
}
