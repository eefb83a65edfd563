// The save notice: shown once, at the top of the window, for a few seconds, when the store can't save.
#include <gtest/gtest.h>

#include "core/CoreFixture.h"
#include "platform/core/Time.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Gui.h"
#include "platform/ui/SaveNotice.h"

#include <filesystem>
#include <fstream>

namespace {

int NoticeLabels() {
    int n = 0;
    for (const auto& e : eng::Gui::labels())
        if (e.text == "Progress can't be saved: the save folder can't be written") ++n;
    return n;
}

class SaveNoticeTest : public testing_core::CoreTest {};

TEST_F(SaveNoticeTest, ShownOnceForAFewSecondsAndNotWhileSavingWorks) {
    Frames(3);
    EXPECT_EQ(NoticeLabels(), 0); // no store trouble: nothing shown

    // A store whose folder is a file: it can't be opened, so nothing is saved this run.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("notice_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    { std::ofstream(dir.string()) << "x"; }
    eng::PreferenceStore store((dir / "prefs.db").string());
    ASSERT_EQ(store.saveError(), "the save folder can't be written");
    eng::Prefs::Use(&store);
    eng::Time::SetTimeScale(0); // a finished level: the notice counts real time
    Frames(1);
    EXPECT_EQ(NoticeLabels(), 1);
    EXPECT_TRUE(store.saveNoticeShown());
    Seconds(eng::SaveNotice::kSeconds - 0.5f);
    EXPECT_EQ(NoticeLabels(), 1);
    Seconds(1.0f);
    EXPECT_EQ(NoticeLabels(), 0);
    Seconds(10.0f);
    EXPECT_EQ(NoticeLabels(), 0); // once a run
    eng::Time::SetTimeScale(1);
    eng::Prefs::Use(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
