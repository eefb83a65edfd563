// The frame cap of window runs: fast frames wait for their slot, paced ones never wait, a late frame
// starts the schedule again instead of letting the next ones race.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "platform/core/FramePacer.h"

namespace {

/// Runs `frames` frames of `work` seconds each on a virtual clock; returns the time they took.
double RunFrames(eng::FramePacer& pacer, int frames, double work, double& clock, int* waits = nullptr) {
    const double start = clock;
    for (int i = 0; i < frames; ++i) {
        clock += work;
        const double wait = pacer.Next(clock);
        if (wait > 0 && waits) ++*waits;
        clock += wait;
    }
    return clock - start;
}

} // namespace

TEST(FramePacer, FastFramesWaitForTheirSlotAndPacedOnesNever) {
    eng::FramePacer pacer(60);
    double clock = 100;
    EXPECT_NEAR(RunFrames(pacer, 61, 0.001, clock), 1.0 + 0.001, 1e-6) << "61 frame starts span one second";

    // Frames paced by the display at the cap (a little jitter either way) never wait.
    eng::FramePacer paced(60);
    int waits = 0;
    double t = 5;
    for (int i = 0; i < 120; ++i) {
        t = 5 + i / 60.0 + ((i % 2) ? 0.0004 : -0.0004);
        waits += paced.Next(t) > 0 ? 1 : 0;
    }
    EXPECT_EQ(waits, 0);

    // After a half-second hitch the next frame still gets its whole slot.
    clock += 0.5;
    EXPECT_EQ(pacer.Next(clock), 0.0);
    const double wait = pacer.Next(clock + 0.002);
    EXPECT_NEAR(wait, 1 / 60.0 - 0.002, 1e-9);
    clock += 0.002 + wait;

    // Slow frames never wait; no cap never waits.
    int slowWaits = 0;
    RunFrames(pacer, 30, 0.03, clock, &slowWaits);
    EXPECT_EQ(slowWaits, 0);
    eng::FramePacer none(0);
    EXPECT_EQ(none.Next(1.0), 0.0);
    EXPECT_EQ(none.Next(1.0001), 0.0);
}

TEST(FramePacer, TheCommandLineTakesACapFromZeroToAThousand) {
    auto run = [](const std::string& args, std::string& out) {
        const std::string cmd = std::string(STUNTCAR_BINARY_DIR) + "/stuntcar --headless --frames 1 " + args +
                                " --data-dir " + ::testing::TempDir() + "/fps_cli 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const char* good : {"0", "144"}) {
        std::string out;
        EXPECT_EQ(run(std::string("--fps ") + good, out), 0) << good << ": " << out;
    }
    for (const char* bad : {"-1", "abc", "2.5", "5000"}) {
        std::string out;
        EXPECT_EQ(run(std::string("--fps ") + bad, out), 2) << bad;
        EXPECT_NE(out.find("--fps takes a whole number"), std::string::npos) << out;
    }
}
