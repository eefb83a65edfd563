#pragma once
// A headless run for the ad layer: a real store file, a real HTTP server on 127.0.0.1 whose answers a
// test sets (home page with the probe marker, ad configuration, plain and missing pages), the ad
// settings pointed at it, and the test network reset with a short latency.
#include "core/StoreFixture.h"

#include <functional>
#include <memory>
#include <string>

#include "ads/AdController.h"
#include "ads/AdSettings.h"
#include "ads/FaceBookAdsScript.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "net/TestServer.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/ads/TestNetwork.h"
#include "platform/store/Prefs.h"

namespace testing_ads {

/// The home page: its first 80 characters carry the marker the blocking online test looks for.
inline const char* kHomePage =
    R"(<html itemscope itemtype="http://schema.org/WebPage" lang="en"><head></head><body>home</body></html>)";

/// The ad layer's pages on a test server: the home page, a page without the marker, a short one, a
/// missing one (404, marker and all), a slow one (5 s), and the ad configuration, answered as a test
/// sets it.
class AdServer {
  public:
    AdServer() {
        m_server.Set("GET /", {200, kHomePage, "text/html"});
        m_server.Set("GET /plain",
                     {200, "<html><body>no marker in the first eighty characters of this page</body></html>",
                      "text/html"});
        m_server.Set("GET /short", {200, "schema.org/WebPage", "text/html"});
        m_server.Set("GET /missing", {404, "schema.org/WebPage", "text/html"});
        m_server.Set("GET /slow", {200, kHomePage, "text/html", 5.0});
        Answer(200, "[]");
    }
    std::string Url(const std::string& path) const { return m_server.Url(path); }
    void Answer(int status, std::string body) {
        m_server.Set(std::string("POST ") + kConfigPath, {status, body});
    }
    int configRequests() { return static_cast<int>(m_server.seen("POST", kConfigPath).size()); }
    /// The form body of the last configuration request.
    std::string lastBody() {
        const auto seen = m_server.seen("POST", kConfigPath);
        return seen.empty() ? std::string() : seen.back().body;
    }

  private:
    static constexpr const char* kConfigPath = "/brivane/api/apiManage";
    testing_net::TestServer m_server;
};

/// A URL nobody listens on (connection refused at once).
inline std::string DeadUrl() {
    return "http://127.0.0.1:1/";
}

class AdsTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        OpenStore();
        server = std::make_unique<AdServer>();

        game::AdSettings::Reset();
        auto& s = game::AdSettings::Current();
        s.probeUrl = s.videoProbeUrl = s.onlineTestUrl = server->Url("/");
        s.adConfigHost = server->Url("");
        eng::ads::TestNetwork::Reset();
        eng::ads::TestNetwork::Global().probeUrl = server->Url("/");
        eng::ads::TestNetwork::Settings(eng::ads::Network::MobileAds).latencySeconds = 0.2f;
        eng::ads::TestNetwork::Settings(eng::ads::Network::AudienceNetwork).latencySeconds = 0.2f;
        eng::audience::AudienceNetworkAds::ResetForTests();
        game::AdController::home = false;
        game::AdController::ShowingBanner = false;
        for (auto* id :
             {&game::GoogleMobileAdsDemoScript::BannerId, &game::GoogleMobileAdsDemoScript::InterstitialId,
              &game::GoogleMobileAdsDemoScript::RewardedId, &game::GoogleMobileAdsDemoScript::NativeId,
              &game::FaceBookAdsScript::BannerId, &game::FaceBookAdsScript::InterstitialId,
              &game::FaceBookAdsScript::RewardedId})
            id->clear();
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        eng::ads::TestNetwork::Reset();
        game::AdSettings::Reset();
        server.reset();
        CloseStore();
    }
    std::unique_ptr<AdServer> server;
};

/// The persistent ad objects of the splash scene.
inline const char* kManagers = R"(
  {"name": "AdController", "components": [{"type": "AdController"}]},
  {"name": "GoogleMobileAdsDemoScript", "components": [{"type": "GoogleMobileAdsDemoScript"}]},
  {"name": "FaceBookAdsScript", "components": [{"type": "FaceBookAdsScript"}]})";

} // namespace testing_ads
