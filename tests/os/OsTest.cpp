// Calls into the system: only web addresses are opened; headless runs open and share nothing but
// say what they would do.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/os/Os.h"

namespace {

// Runs each address through both the check and the open call, so the two cannot disagree about
// what counts as a web address.
TEST(Os, OpensOnlyHttpAndHttpsAddressesWithAHost) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8777/store/details?id=com.x", true},
        {"https://example.org/a#b", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=com.x", false},
        {"ftp://host/x", false},
        {"", false},
        {"http://host/a b", false},
        {"http://host/\n--flag", false},
        {" http://host", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::Os::IsWebAddress(c.url), c.web) << c.url;
        // Made anew for each case, so a line logged for an earlier address cannot satisfy this
        // one.
        eng::LogCapture log;
        EXPECT_EQ(eng::Os::OpenURL(c.url), c.web) << c.url; // headless: logged, not opened
        // For the empty address this searches for the bare prefix "Open URL: ", which the refusal
        // must therefore not contain.
        EXPECT_EQ(log.Contains(std::string("Open URL: ") + c.url), c.web) << c.url;
        EXPECT_EQ(log.Contains("Open URL refused"), !c.web) << c.url;
    }
}

TEST(Os, HeadlessShareLogsTheTextAndReportsNoClipboard) {
    eng::LogCapture log;
    EXPECT_FALSE(eng::Os::Share("Subject", "http://127.0.0.1/store?id=a"));
    EXPECT_TRUE(log.Contains("Share: Subject: http://127.0.0.1/store?id=a"));
}

} // namespace
