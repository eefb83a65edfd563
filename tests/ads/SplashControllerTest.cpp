// The start-up fetch of the ad configuration against a real server on 127.0.0.1.
#include "ads/AdsFixture.h"

#include <map>

#include "ads/SplashController.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "state/Keys.h"

using namespace eng;
using namespace game;
using testing_ads::AdsTest;

namespace {

// The notice starts inactive and is tied to the controller by id 1, so its appearance is the
// controller's doing. The managers share the scene because the fetched identifiers are handed to
// them.
const std::string kSplash = std::string(R"({"objects": [
  {"id": 1, "name": "InternetCheck", "active": false},
  {"name": "SplashController", "components": [{"type": "SplashController", "InternetCheck": {"ref": 1}}]},)") +
                            testing_ads::kManagers + "]}";

// Every field has a distinct value, so a mix-up between two of them shows. The second element
// contradicts the first and must have no effect.
const char* kAllFields = R"([{"displayAd": "Facebook", "banner": "g-b", "popUp": "g-i", "videoad": "g-r",
  "native": "g-n", "fbBanner": "f-b", "fbPopUp": "f-i", "fbvideoad": "f-r", "fbnative": "f-n"},
  {"displayAd": "Admob", "banner": "second-element"}])";

// The order is relied on: ConfigCase::expected uses it, entries 1 to 7 line up with Slots(), and
// entries 0 and 8 have no slot in a manager.
const std::vector<std::string_view> kNineKeys = {
    keys::displayAd,          keys::Google_Banner_Id, keys::Google_Interstitial_Id,
    keys::Google_Rewarded_Id, keys::Google_Native_Id, keys::Fb_Banner_Id,
    keys::Fb_Interstitial_Id, keys::Fb_Rewarded_Id,   keys::Fb_Native_Id};

// Tests set the server's answer, run the splash scene, then read the preferences, the managers'
// identifiers and the recorded requests. SetUp swaps in a build list of two scenes so that index 1
// leads to the stub garage.
class SplashControllerTest : public AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        Register("Garage", R"({"objects": [{"name": "GarageRoot"}]})");
        // Saved before it is replaced, since the build list belongs to the process and outlives
        // the test.
        m_buildList = SceneManager::BuildList();
        SceneManager::SetBuildList({"Splash", "Garage"});
    }
    void TearDown() override {
        SceneManager::SetBuildList(m_buildList); // the next test in this process sees the game's list
        AdsTest::TearDown();
    }
    std::vector<std::string> m_buildList;
    /// Starts the splash scene and runs until it has asked for build index 1.
    void RunSplash() {
        Load("Splash", kSplash);
        // Stops at the log line, before the new scene is active, so the splash objects and the
        // managers can still be examined.
        ASSERT_TRUE(RunUntil([&] { return log.Contains("Loading the scene of build index 1"); }, 900));
    }
    std::map<std::string, std::string> Stored() {
        std::map<std::string, std::string> out;
        for (auto key : kNineKeys)
            out[std::string(key)] = Prefs::GetString(key, "<unset>");
        return out;
    }
    // Same order as entries 1 to 7 of kNineKeys, which lets the table compare them by index.
    std::vector<std::string> Slots() {
        return {GoogleMobileAdsDemoScript::BannerId,   GoogleMobileAdsDemoScript::InterstitialId,
                GoogleMobileAdsDemoScript::RewardedId, GoogleMobileAdsDemoScript::NativeId,
                FaceBookAdsScript::BannerId,           FaceBookAdsScript::InterstitialId,
                FaceBookAdsScript::RewardedId};
    }
    LogCapture log;
};

struct ConfigCase {
    const char* name;
    // True stores a complete configuration beforehand, to show that a failed fetch leaves the
    // earlier values in place.
    bool earlierGoodRun;
    int status;
    std::string body;
    std::vector<std::string> expected; ///< the nine keys in table order; "<unset>": never written
};

} // namespace

TEST_F(SplashControllerTest, ConfigurationTable) {
    // The expected fallbacks come from the build's own settings, so the table stays right when
    // those identifiers change.
    const AdSettings d = AdSettings::FromBuild();
    const std::vector<std::string> good = {"Facebook", "g-b", "g-i", "g-r", "g-n",
                                           "f-b",      "f-i", "f-r", "f-n"};
    const std::vector<std::string> unset(9, "<unset>");
    // Once an array element is read, all nine keys are written: an absent field and a null one
    // both store the default, which is "" for the last key. A failed or unusable answer writes
    // nothing, leaving either the earlier values or "<unset>".
    const std::vector<ConfigCase> cases = {
        {"all fields, later elements ignored", false, 200, kAllFields, good},
        {"only banner",
         false,
         200,
         R"([{"banner": "server-banner"}])",
         {"Admob", "server-banner", d.googleInterstitialId, d.googleRewardedId, d.googleNativeId,
          d.fbBannerId, d.fbInterstitialId, d.fbRewardedId, ""}},
        {"null fields store defaults",
         false,
         200,
         R"([{"displayAd": null, "banner": "b", "popUp": null, "fbnative": null}])",
         {"Admob", "b", d.googleInterstitialId, d.googleRewardedId, d.googleNativeId, d.fbBannerId,
          d.fbInterstitialId, d.fbRewardedId, ""}},
        {"error status on a first run", false, 500, kAllFields, unset},
        {"error status after a good run", true, 503, "[]", good},
        {"unparsable body", true, 200, "[{\"banner\": ", good},
        {"empty array", false, 200, "[]", unset},
        {"top level not an array", false, 200, R"({"banner": "x"})", unset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The capture spans all rows. A leftover "Loading the scene of build index 1" from the row
        // before would let RunSplash return at once, before this row's fetch.
        log.Clear();
        if (c.earlierGoodRun) {
            ASSERT_TRUE(SplashController::StoreConfiguration(kAllFields));
        }
        // Comes after SetUp, whose new server answers with an empty array until told otherwise.
        server->Answer(c.status, c.body);
        RunSplash();
        EXPECT_EQ(server->lastBody(), "pkg_name=" + Http::EscapeQuery(AdSettings::Current().packageId));
        std::vector<std::string> stored;
        for (auto key : kNineKeys)
            stored.push_back(Prefs::GetString(key, "<unset>"));
        EXPECT_EQ(stored, c.expected);
        // The managers' slots hold what is stored, or "" where nothing ever was.
        std::vector<std::string> slots;
        // Skips displayAd at 0 and the last native key at 8, which no manager slot holds.
        for (size_t i = 1; i < 8; ++i)
            slots.push_back(c.expected[i] == "<unset>" ? "" : c.expected[i]);
        EXPECT_EQ(Slots(), slots);
        // The message stands for an HTTP error status. The unparsable body arrives with status
        // 200, so it must not be logged as a lost connection.
        EXPECT_EQ(log.Contains("no connection ==== "), c.status >= 400);
    }
}

TEST_F(SplashControllerTest, AsksTheManagersForTheirFirstAdsInOrderWithTheStoredIdentifiers) {
    server->Answer(200, kAllFields);
    RunSplash();
    std::vector<std::pair<ads::Network, ads::AdFormat>> order;
    std::vector<std::string> units;
    for (const auto& r : ads::TestNetwork::Requests()) {
        order.emplace_back(r.network, r.format);
        units.push_back(r.unitId);
    }
    using ads::AdFormat;
    using ads::Network;
    const std::vector<std::pair<Network, AdFormat>> expectedOrder = {
        {Network::MobileAds, AdFormat::Interstitial},
        {Network::MobileAds, AdFormat::Rewarded},
        {Network::MobileAds, AdFormat::Native},
        {Network::AudienceNetwork, AdFormat::Interstitial},
        {Network::AudienceNetwork, AdFormat::Rewarded}};
    EXPECT_EQ(order, expectedOrder);
    // Units such as "g-i" come from the server's answer, so the identifiers must reach the
    // managers before the first request. No banner is requested at this stage.
    EXPECT_EQ(units, (std::vector<std::string>{"g-i", "g-r", "g-n", "f-i", "f-r"}));
}

TEST_F(SplashControllerTest, MovesOnToBuildIndexOneThreeSecondsAfterTheAnswer) {
    server->Answer(200, kAllFields);
    double answeredAt = -1, askedAt = -1;
    int id = Log::AddListener([&](const std::string& line) {
        // The answer is recognised in the log by its quoted banner value; the test for a negative
        // time keeps the first sighting if the text is logged again.
        if (line.find("\"g-b\"") != std::string::npos && answeredAt < 0) answeredAt = Time::timeAsDouble();
        if (line == "Loading the scene of build index 1") askedAt = Time::timeAsDouble();
    });
    RunSplash();
    Log::RemoveListener(id);
    ASSERT_GE(answeredAt, 0);
    // Both moments are seen at frame steps, so the 3 s pause may be off by a few; the tolerance is
    // two and a half frames at 60 per second.
    EXPECT_NEAR(askedAt - answeredAt, 3.0, 2.5 / 60.0);
    // Asking for the scene does not switch at once: the splash is still active here and the garage
    // takes over within the next frames.
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Splash");
    Frames(3);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
    // The managers came along.
    EXPECT_TRUE(GoogleMobileAdsDemoScript::Instance);
    EXPECT_TRUE(FaceBookAdsScript::Instance);
}

TEST_F(SplashControllerTest, OfflineStartShowsTheNoticeAndProbesAboutOnceASecondUntilOnline) {
    server->Answer(200, kAllFields);
    AdSettings::Current().probeUrl = testing_ads::DeadUrl();
    Load("Splash", kSplash);
    // At about one probe a second, 5.5 s gives tries at roughly 0, 1, 2, 3, 4 and 5 s, so six; the
    // bounds of 5 and 7 below allow one either way.
    Seconds(5.5f);
    EXPECT_TRUE(Obj("InternetCheck").activeSelf());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Splash");
    // The configuration must not be requested while the probe fails, even though its server is up.
    EXPECT_EQ(server->configRequests(), 0);
    size_t probes = log.Count("Connectivity probe failed");
    EXPECT_GE(probes, 5u);
    EXPECT_LE(probes, 7u);

    // Going online moves on within one probe.
    AdSettings::Current().probeUrl = server->Url("/");
    // A little more than one probe interval, so the next probe is sure to fall within it and find
    // the server.
    Seconds(1.1f);
    EXPECT_EQ(server->configRequests(), 1);
    EXPECT_FALSE(GameObject::Find("InternetCheck"));
    // The garage still comes after the usual 3 s pause, which the limit of 200 has to cover.
    EXPECT_TRUE(RunUntil([] { return SceneManager::GetActiveScene().name == "Garage"; }, 200));
}
