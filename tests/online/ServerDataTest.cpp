// What the game reads from the promotion feed and the reward server: plain functions on text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/GlobalValue.h"
#include "online/ParseJsonData.h"
#include "online/RewardAnswers.h"
#include "online/ServerData.h"

using namespace game;

namespace {

// Joins the pieces into one feed entry without any escaping, so name and link must hold no quotes
// or backslashes. The link gets its quotes here, but thumb goes in raw and must bring its own:
// "\"\"" gives an empty icon string. Entry("a") also yields the package name com.p.a.
std::string Entry(const std::string& name, const std::string& link = "http://s/x",
                  const std::string& thumb = "\"http://s/i.png\"") {
    return R"({"name": ")" + name + R"(", "package_name": "com.p.)" + name + R"(", "app_link": ")" + link +
           R"(", "thumb_image": )" + thumb + "}";
}

// Acceptance and parsing are separate results: a refused status still leaves its entry in data, so
// callers have to ask accepted() themselves. An entry is dropped when a required field is missing,
// null, of a wrong type or holds a link that may not open. In the hostile row four of five entries
// go, one of them only for its picture URL.
TEST(FeedParsing, KeepsCompleteEntriesAndNumbersThemInOrder) {
    // An empty list and an absent one differ: "data": [] expects 0, while data given as an object
    // expects -1. The names index into the parsed list, so a row must not name more of them than
    // its entries value.
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        int entries; ///< -1: "data" absent
        int links;   ///< -1: links absent
        std::vector<std::string> names;
    } cases[] = {
        {"good",
         R"({"status": "1", "data": [)" + Entry("a") + "," + Entry("b", "http://s/y", "\"\"") +
             R"(], "more_apps": [{"sub_category": [{"app_link": "https://s/1"}, {"app_link": "market://details?id=x"}]}]})",
         true,
         2,
         2,
         {"a", "b"}},
        {"status as a number", R"({"status": 1, "data": [], "more_apps": []})", true, 0, -1, {}},
        {"status refused", R"({"status": "0", "data": [)" + Entry("a") + "]}", false, 1, -1, {"a"}},
        {"status missing", R"({"data": []})", false, 0, -1, {}},
        {"status of a wrong type", R"({"status": [1], "data": []})", false, 0, -1, {}},
        {"no data", R"({"status": "1", "more_apps": [{"sub_category": []}]})", true, -1, 0, {}},
        {"data not a list", R"({"status": "1", "data": {"name": "a"}})", true, -1, -1, {}},
        {"null and wrong-typed entries",
         R"({"status": "1", "data": [null, 5, {"name": 5, "package_name": "p", "app_link": "http://s", "thumb_image": ""},)" +
             Entry("ok") +
             R"(, {"name": "half"}, {"name": "n", "package_name": null, "app_link": "http://s"}]})",
         true,
         1,
         -1,
         {"ok"}},
        {"missing icon field is no icon",
         R"({"status": "1", "data": [{"name": "a", "package_name": "p", "app_link": "http://s"}]})",
         true,
         1,
         -1,
         {"a"}},
        {"hostile links",
         R"({"status": "1", "data": [)" + Entry("js", "javascript:alert(1)") + "," +
             Entry("file", "file:///etc/passwd") + "," +
             Entry("icon", "http://s/x", "\"file:///etc/shadow\"") + "," + Entry("sp", "http://s/a b") + "," +
             Entry("fine") +
             R"(], "more_apps": [{"sub_category": [{"app_link": "intent://x#Intent;end"}, {"app_link": 7}, {"app_link": "http://ok"}]}]})",
         true,
         1,
         1,
         {"fine"}},
        {"more_apps empty", R"({"status": "1", "data": [], "more_apps": []})", true, 0, -1, {}},
        {"more_apps first not an object",
         R"({"status": "1", "data": [], "more_apps": ["x"]})",
         true,
         0,
         -1,
         {}},
        {"not JSON", "<html>gateway timeout</html>", false, -1, -1, {}},
        {"a list, not an object", "[1, 2]", false, -1, -1, {}},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), false, -1, -1, {}},
        {"too large",
         R"({"status": "1", "data": [], "pad": ")" + std::string(300 * 1024, 'x') + "\"}",
         false,
         -1,
         -1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Feed feed = ParseJsonData::ParseFeed(c.text);
        EXPECT_EQ(feed.accepted(), c.accepted);
        ASSERT_EQ(feed.data.has_value(), c.entries >= 0);
        if (feed.data) {
            // The size has to hold before the loop below indexes the list; going on with a shorter
            // one would read past its end.
            ASSERT_EQ(static_cast<int>(feed.data->size()), c.entries);
            for (std::size_t n = 0; n < c.names.size(); ++n)
                EXPECT_EQ((*feed.data)[n].name, c.names[n]);
        }
        ASSERT_EQ(feed.moreAppLinks.has_value(), c.links >= 0);
        if (feed.moreAppLinks) {
            EXPECT_EQ(static_cast<int>(feed.moreAppLinks->size()), c.links);
        }
    }
}

// Each list must stop at exactly kMaxEntries, so the 60 built here has to stay above that limit,
// or the cap is no longer exercised.
TEST(FeedParsing, CapsTheListsAndEncodesSpacesInPictureUrls) {
    std::string data, links;
    for (int n = 0; n < 60; ++n) {
        data += (n ? "," : "") + Entry("e" + std::to_string(n), "http://s/x",
                                       "\"http://s/icon " + std::to_string(n) + ".png\"");
        // The std::string is needed: the conditional and the raw literal are both plain character
        // pointers, which can't be added.
        links += std::string(n ? "," : "") + R"({"app_link": "http://s/l"})";
    }
    Feed feed = ParseJsonData::ParseFeed(R"({"status": "1", "data": [)" + data +
                                         R"(], "more_apps": [{"sub_category": [)" + links + "]}]}");
    ASSERT_TRUE(feed.data && feed.moreAppLinks);
    EXPECT_EQ(feed.data->size(), Feed::kMaxEntries);
    EXPECT_EQ(feed.moreAppLinks->size(), Feed::kMaxEntries);
    // Entry 3 was built with "icon 3.png", so %20 lands in front of the 3. A space in a picture
    // URL is repaired, whereas the sp row in the test before loses its whole entry for a space in
    // the link.
    EXPECT_EQ(feed.data->at(3).thumb_image, "http://s/icon%203.png");
}

TEST(ServerLinks, OnlyWebAndStoreLinksOpenAndAccountDetailsGoOverHttps) {
    struct Case {
        const char* url;
        bool openable;
        bool secure;
    } cases[] = {
        {"http://127.0.0.1:8777/store/details?id=a", true, true},
        {"http://localhost/x", true, true},
        {"http://[::1]:80/x", true, true},
        {"https://rewards.example.com/apps", true, true},
        {"HTTPS://Rewards.Example.com", true, true},
        {"http://rewards.example.com/apps", true, false},
        {"http://127.0.0.1.evil.com/", true, false},
        {"http://user@127.0.0.1/", true, true},
        {"market://details?id=com.x", true, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"intent://scan/#Intent;scheme=zxing;end", false, false},
        {"data:text/html,<b>x</b>", false, false},
        {"http://", false, false},
        {"https://host/a b", false, true},
        {"https://host/\n", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online::IsOpenableLink(c.url), c.openable) << c.url;
        EXPECT_EQ(online::IsSecureOrLoopback(c.url), c.secure) << c.url;
    }
}

// An expected -1 means the variable kept its starting value. Numbers are taken bare or as strings,
// but a string must be numeric to its end, so 12x is not read as 12. The value 99999999999 doesn't
// fit a 32-bit int, and inf and nan are not taken as rates.
TEST(RewardAnswers, RangeAndRatesKeepTheirValueWhenAFieldIsMissingOrBad) {
    struct Case {
        const char* text;
        int min, max;
        float rupees, dollar;
    } cases[] = {
        {R"({"minimum_reward": "1000", "maximum_reward": "50000", "INR": "25", "USD": "0.3"})", 1000, 50000,
         25.f, 0.3f},
        {R"({"minimum_reward": 200, "INR": 12.5})", 200, -1, 12.5f, -1.f},
        {R"({"minimum_reward": "12x", "maximum_reward": null, "INR": "abc", "USD": "-1"})", -1, -1, -1.f,
         -1.f},
        {R"({"minimum_reward": "99999999999", "INR": "inf", "USD": "nan"})", -1, -1, -1.f, -1.f},
        {R"({"INR": "", "USD": {}})", -1, -1, -1.f, -1.f},
        {"not json", -1, -1, -1.f, -1.f},
    };
    for (const Case& c : cases) {
        int min = -1, max = -1;
        float rupees = -1, dollar = -1;
        online::ReadRewardRange(c.text, min, max);
        online::ReadRates(c.text, rupees, dollar);
        EXPECT_EQ(min, c.min) << c.text;
        EXPECT_EQ(max, c.max) << c.text;
        EXPECT_FLOAT_EQ(rupees, c.rupees) << c.text;
        EXPECT_FLOAT_EQ(dollar, c.dollar) << c.text;
    }
}

// Both halves are required: a status of 1 and an id that isn't empty. Either may be a string or a
// number, but a status of true does not count.
TEST(RewardAnswers, AWithdrawalCountsAsDoneOnlyWhenAcknowledgedWithAnId) {
    struct Case {
        const char* text;
        bool acknowledged;
    } cases[] = {
        {R"({"status": "1", "withdrawal_id": "W000001"})", true},
        {R"({"status": 1, "withdrawal_id": 17})", true},
        {R"({"status": "1"})", false},
        {R"({"status": "1", "withdrawal_id": ""})", false},
        {R"({"status": "0", "withdrawal_id": "W1", "message": "bad coins"})", false},
        {R"({"status": true, "withdrawal_id": "W1"})", false},
        {"OK", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(online::ReadWithdrawalAnswer(c.text).acknowledged, c.acknowledged) << c.text;
    EXPECT_EQ(online::ReadWithdrawalAnswer(R"({"status": "0", "message": "bad coins"})").message,
              "bad coins");
}

TEST(WithdrawalList, StoredTextRoundTripsAndBrokenEntriesAreLeftOut) {
    GlobalValue list;
    list.history = {{1, "Paytm", 50.f, 0.f, "Processing"}, {2, "PayPal", 0.f, 0.6f, "Processing"}};
    auto back = GlobalValue::ParseHistory(list.ToJson());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].No, 2);
    EXPECT_EQ(back[1].withdrawType, "PayPal");
    EXPECT_FLOAT_EQ(back[1].Dollar, 0.6f);
    EXPECT_EQ(back[0].WithdrawalStatus, "Processing");

    // Only the Bank entry stays: null and 7 are not objects, and {"No": 1} has no withdrawType. An
    // amount that can't be read becomes 0 and doesn't cost the entry its place.
    auto mixed = GlobalValue::ParseHistory(R"([null, {"No": 1}, {"withdrawType": "Bank", "INR": "x"}, 7])");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].withdrawType, "Bank");
    EXPECT_FLOAT_EQ(mixed[0].INR, 0.f);
    // Unusable text gives an empty list, whether it is empty, cut off, an object instead of a
    // list, or lists nested ten deep.
    for (const char* broken : {"", "{", "{}", "[[[[[[[[[[]]]]]]]]]]"})
        EXPECT_TRUE(GlobalValue::ParseHistory(broken).empty()) << broken;
}

} // namespace
