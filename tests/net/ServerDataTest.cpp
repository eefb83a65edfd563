// Server answers within their limits: size, depth, string caps, log prefixes; and the ad
// configuration answer refused or capped by them.
#include <gtest/gtest.h>

#include "ads/SplashController.h"
#include "core/StoreFixture.h"
#include "platform/core/Log.h"
#include "platform/net/ServerData.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace {

// Each row pairs a body with the verdict and a fragment of the reason. The limits are inclusive:
// the 8-character string passes and the 9-character one does not. The fifty nested pairs are
// exactly 100 bytes, so they pass the size limit and are refused for depth. The 204-byte body
// breaks both the size and the string limit and must be reported for its size.
TEST(ServerDataTest, AnswersOutsideTheirLimitsAreRefusedWithAShortReason) {
    const eng::ServerLimits limits{.maxBytes = 100, .maxDepth = 2, .maxString = 8};
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        const char* why;
    } cases[] = {
        {"flat object", R"({"a": "b"})", true, ""},
        {"array of objects", R"([{"a": "12345678"}])", true, ""},
        {"brackets inside strings do not count", R"([{"a": "[[[{{"}])", true, ""},
        {"escaped quote inside a string", R"([{"a": "\"[[["}])", true, ""},
        {"too large", "[\"" + std::string(200, 'x') + "\"]", false, "more than the 100"},
        {"too deep", "[[[1]]]", false, "deeper than 2"},
        {"deep but small", std::string(50, '[') + std::string(50, ']'), false, "deeper than 2"},
        {"long value", R"({"a": "123456789"})", false, "more than 8"},
        {"long key", R"({"123456789": 1})", false, "more than 8"},
        {"not json", "<html>", false, "not JSON"},
        {"truncated", R"([{"a": )", false, "not JSON"},
        {"number overflow", "[1e999]", false, "not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto json = eng::ParseServerJson(c.body, limits, why);
        EXPECT_EQ(json.has_value(), c.ok) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // The 204-byte body would break this bound if its reason quoted it whole.
        EXPECT_LE(why.size(), 200u);
    }
}

TEST(ServerDataTest, LogPrefixIsShortPrintableAndNamesTheSize) {
    EXPECT_EQ(eng::LogPrefix("short"), "short");
    EXPECT_EQ(eng::LogPrefix("a\nb\x01"), "a?b?");
    const std::string big(7'500'000, 'x');
    const std::string p = eng::LogPrefix(big, 20);
    // The count in brackets is the size of the whole text, not of what was cut off.
    EXPECT_EQ(p, std::string(20, 'x') + " ... (7500000 bytes)");
    // Never cut inside a UTF-8 sequence: "é" is two bytes.
    EXPECT_EQ(eng::LogPrefix("ab\xc3\xa9z", 3), "ab ... (5 bytes)");
    auto j = nlohmann::json::parse(R"({"id": "abc", "n": 3})");
    // The cap is inclusive: "abc" fits 3 but not 2. A number and a missing key give no value
    // either, however large the cap.
    EXPECT_EQ(eng::CappedString(j, "id", 3), "abc");
    EXPECT_FALSE(eng::CappedString(j, "id", 2));
    EXPECT_FALSE(eng::CappedString(j, "n", 10));
    EXPECT_FALSE(eng::CappedString(j, "none", 10));
}

// The test needs StoreTest for its tempStore, where it looks for what StoreConfiguration wrote.
class AdConfigurationLimitsTest : public testing_core::StoreTest {};

TEST_F(AdConfigurationLimitsTest, HugeDeepOrLongAnswersAreRefusedOrCappedAndLoggedShort) {
    using game::SplashController;
    eng::LogCapture log;
    // 7.5 MB: refused before parsing; nothing stored.
    const std::string huge = "[{\"banner\": \"" + std::string(7'500'000, 'b') + "\"}]";
    EXPECT_FALSE(SplashController::StoreConfiguration(huge));
    // 7500016 is the 7,500,000 letters plus 16 bytes of JSON around them.
    EXPECT_TRUE(log.Contains("Ad configuration refused: the answer has 7500016 bytes"));
    EXPECT_FALSE(tempStore.store->KindOf(game::keys::Google_Banner_Id).has_value());
    // Deeper than one array of one object: refused.
    EXPECT_FALSE(SplashController::StoreConfiguration(R"([{"banner": {"id": "x"}}])"));
    // The inner object is the third level, after the array and the object in it.
    EXPECT_TRUE(log.Contains("nests deeper than 2"));
    // One identifier too long: that one keeps its default, the others are stored.
    const std::string longId(SplashController::kMaxIdBytes + 1, 'i');
    // Still true: one identifier over the limit does not refuse the whole answer.
    EXPECT_TRUE(
        SplashController::StoreConfiguration("[{\"banner\": \"" + longId + "\", \"popUp\": \"pop-1\"}]"));
    EXPECT_TRUE(log.Contains("\"banner\" is longer than 256 bytes"));
    EXPECT_NE(eng::Prefs::GetString(game::keys::Google_Banner_Id), longId);
    // The answer's "popUp" field ends up under this key.
    EXPECT_EQ(eng::Prefs::GetString(game::keys::Google_Interstitial_Id), "pop-1");
    // Covers the lines of all three calls; a refusal that logged the 7.5 MB body would fail here.
    for (const auto& line : log.lines())
        EXPECT_LT(line.size(), 1000u);
}

} // namespace
