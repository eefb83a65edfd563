// The whole loop as a new player plays it: a fresh store, the splash scene with the local services
// answering, the garage, Beginner level 0 driven by the autopilot, the result, back to the garage and
// on to the next level (docs/examples/campaign.json, pressing the garage's buttons by path).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RunCommand.h"
#include "ServicesServer.h"

namespace {

TEST(Campaign, FromTheSplashThroughTheGarageToTheFirstLevelAndOnToTheNext) {
    services::ServicesServer server(STUNTCAR_SERVICES_DATA_DIR);
    server.SetQuiet(true);
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("campaign_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server.SetRecordsDir((dir / "records").string());
    const int port = server.Start(0);
    ASSERT_GT(port, 0);

    const std::string cmd = testing_app::GameBinary() + " --headless --data-dir " + (dir / "data").string() +
                            " --services-url http://127.0.0.1:" + std::to_string(port) +
                            " --autopilot --dump-prefs --script " + STUNTCAR_SOURCE_DIR +
                            "/docs/examples/campaign.json 2>" + (dir / "stderr.txt").string();
    const testing_app::CommandResult run = testing_app::RunCommand(cmd);
    ASSERT_NE(run.status, -1) << cmd;
    const int status = run.status;
    const std::string& out = run.out;
    server.Stop();
    std::string err;
    if (std::ifstream e{dir / "stderr.txt"}) err.assign(std::istreambuf_iterator<char>(e), {});
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << err;
    EXPECT_NE(out.find("autopilot: finished BeginnerLevels level 0"), std::string::npos) << out;
    const auto at = out.find("\n{\n");
    ASSERT_NE(at, std::string::npos) << out;
    const auto prefs = nlohmann::json::parse(out.substr(at + 1));
    EXPECT_EQ(prefs.value("FirstRun", 0), 3);
    EXPECT_EQ(prefs.value("Car0", 0), 3);
    EXPECT_EQ(prefs.value("TotalCoins", -1), 100); // the first level's reward, nothing else
    EXPECT_EQ(prefs.value("LockLevelID0", 1), 0);
    EXPECT_EQ(prefs.value("LockLevelID1", 1), 0);
    EXPECT_FALSE(prefs.contains("LockLevelID2"));
    EXPECT_EQ(prefs.value("LevelID", -1), 1);
    EXPECT_EQ(prefs.value("From", ""), "Level");
    EXPECT_EQ(prefs.value("CarID", 0), 0); // car 0, the one owned (never written: nothing else was shown)
    EXPECT_EQ(prefs.value("BMinutes0", -1.0), 0.0);
    EXPECT_GT(prefs.value("BSeconds0", 0.0), 0.0);
}

} // namespace
