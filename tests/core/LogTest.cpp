// The log file: every line kept, and one old copy once it has grown past its cap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Log.h"

namespace fs = std::filesystem;
using eng::Log;

TEST(LogFile, AFullFileIsMovedAsideKeepingOneOldCopy) {
    const fs::path dir = fs::path(::testing::TempDir()) / "log_rotation";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "stuntcar.log";
    {
        // A file left full by an earlier run is moved aside at start.
        std::ofstream(file) << std::string(Log::kMaxFileBytes + 10, 'x') << "\n";
    }
    Log::SetQuiet(true);
    Log::SetFile(file.string());
    EXPECT_TRUE(fs::exists(dir / "stuntcar.log.1"));
    EXPECT_EQ(fs::file_size(file), 0u);

    // While the run writes: past the cap, the file starts again and the old copy is replaced.
    const std::string line(999, 'a'); // 1000 bytes with its newline
    for (int round = 0; round < 2; ++round)
        for (long i = 0; i <= Log::kMaxFileBytes / 1000; ++i)
            Log::Info(line + (round == 0 ? "" : "b"));
    Log::Info("the last line");
    Log::SetFile("");
    Log::SetQuiet(false);

    EXPECT_LT(fs::file_size(file), static_cast<uintmax_t>(Log::kMaxFileBytes));
    EXPECT_LE(fs::file_size(dir / "stuntcar.log.1"), static_cast<uintmax_t>(Log::kMaxFileBytes) + 1000);
    EXPECT_FALSE(fs::exists(dir / "stuntcar.log.2"));
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("the last line"), std::string::npos);
    std::ifstream old(dir / "stuntcar.log.1");
    std::string first;
    std::getline(old, first);
    EXPECT_EQ(first.back(), 'b') << "the old copy holds the second round, not the first";
    fs::remove_all(dir);
}

TEST(LogHeld, LinesOfAHelperThreadReachTheListenersWhenReleasedInOrder) {
    eng::LogCapture log;
    std::unique_ptr<eng::Log::Held> held;
    std::thread helper([&] {
        held = std::make_unique<eng::Log::Held>();
        eng::Log::Info("held one");
        eng::Log::Warning("held two");
        held->Stop();
    });
    helper.join();
    eng::Log::Info("main");
    ASSERT_EQ(log.Count("held"), 0u); // nothing reached the listener from the helper thread
    held->Release();
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[1], "held one");
    EXPECT_EQ(log.lines()[2], "warning: held two");
    eng::Log::Info("after");
    EXPECT_EQ(log.lines().back(), "after"); // the helper's hold ended with Stop
}
