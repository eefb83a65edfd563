// An ad event's handlers: one that throws does not keep the later ones from running.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/core/Log.h"

// Invoke(7) runs the four handlers in the order they were added, keeps the first exception and
// rethrows it once the rest have run; a later exception goes to the log. So calls ends as "a7d7",
// the catch sees "first" and the log holds "second".
TEST(AdEventTest, AThrowingHandlerLetsTheLaterOnesRunAndItsErrorReachesTheGuard) {
    eng::ads::AdEvent<int> event;
    std::string calls;
    event += [&](int n) { calls += "a" + std::to_string(n); };
    event += [&](int) { throw std::runtime_error("first"); };
    event += [&](int) { throw std::runtime_error("second"); };
    event += [&](int n) { calls += "d" + std::to_string(n); };
    eng::LogCapture log;
    try {
        event.Invoke(7);
        ADD_FAILURE() << "the error was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(calls, "a7d7");
    EXPECT_TRUE(log.Contains("second"));
}
