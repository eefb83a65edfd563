// Gui hooks run once a frame in the order they were added; a hook may add or remove hooks.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Gui.h"

using eng::Gui;

TEST(GuiHooks, AHookRemovedByAnEarlierOneDoesNotRunAndNewOnesWaitAFrame) {
    Gui::Reset();
    std::string seen;
    int second = 0, self = 0;
    Gui::AddOnGui([&] {
        seen += '1';
        Gui::RemoveOnGui(second);
        Gui::AddOnGui([&] { seen += 'n'; });
    });
    second = Gui::AddOnGui([&] { seen += '2'; });
    self = Gui::AddOnGui([&] {
        seen += 's';
        Gui::RemoveOnGui(self); // removing the running hook is safe
    });
    Gui::RunHooks();
    EXPECT_EQ(seen, "1s");
    seen.clear();
    Gui::RunHooks(); // the first hook adds another one each frame
    EXPECT_EQ(seen, "1n");
    Gui::Reset();
    seen.clear();
    Gui::RunHooks();
    EXPECT_EQ(seen, "");
}
