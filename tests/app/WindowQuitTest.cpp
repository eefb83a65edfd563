// The real binary in a window quits cleanly: everything that holds GL objects lets go of them while the
// window's context is still there. With SDL's offscreen driver (EGL) the GL library goes with the
// context, and any call after it crashes the game on its way out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "RunCommand.h"
#include "render/DisplayForTests.h"

TEST(WindowQuit, TheGameEndsWithExitCodeZeroAfterDrawingInAWindow) {
    testing_render::DisplayForTests display(640, 360);
    if (!display.ok()) GTEST_SKIP() << display.why();
    struct Where {
        std::string name, env;
    };
    std::vector<Where> where = {{display.kind(), ""}};
    if (testing_render::DisplayForTests::OffscreenWorks())
        where.push_back({"SDL offscreen driver", "env -u DISPLAY SDL_VIDEODRIVER=offscreen "});
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("window_quit_" + std::to_string(::getpid()));
    for (const Where& w : where)
        for (const char* scene : {"Splash", "Garage", "BeginnerLevels"}) {
            const testing_app::CommandResult run = testing_app::RunCommand(
                w.env + testing_app::GameBinary() + " --data-dir " + (dir / scene).string() + " --scene " +
                scene + " --frames 40 --size 640x360 2>&1");
            EXPECT_EQ(run.exitCode(), 0) << scene << " (" << w.name << "):\n" << run.out;
        }
    std::filesystem::remove_all(dir);
}
