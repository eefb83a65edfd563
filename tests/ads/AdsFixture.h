#pragma once
// A headless run for the ad layer: a real store file, a real HTTP server on 127.0.0.1 whose answers a
// test sets (home page with the probe marker, ad configuration, plain and missing pages), the ad
// settings pointed at it, and the test network reset with a short latency.
#include "core/StoreFixture.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "ads/AdController.h"
#include "ads/AdSettings.h"
#include "ads/FaceBookAdsScript.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/ads/TestNetwork.h"
#include "platform/store/Prefs.h"

namespace testing_ads {

/// The home page: its first 80 characters carry the marker the blocking online test looks for.
inline const char* kHomePage =
    R"(<html itemscope itemtype="http://schema.org/WebPage" lang="en"><head></head><body>home</body></html>)";

class AdServer {
  public:
    AdServer() {
        // One request per connection: the client's idle keep-alive connections would hold stop().
        m_server.set_keep_alive_max_count(1);
        m_server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kHomePage, "text/html");
        });
        m_server.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>no marker in the first eighty characters of this page</body></html>",
                            "text/html");
        });
        m_server.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("schema.org/WebPage", "text/html");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("schema.org/WebPage", "text/html");
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 500 && !m_stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(kHomePage, "text/html");
        });
        m_server.Post("/brivane/api/apiManage", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_configRequests;
            m_lastBody = req.body;
            res.status = m_status;
            res.set_content(m_body, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~AdServer() {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void Answer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    int configRequests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configRequests;
    }
    /// The form body of the last configuration request.
    std::string lastBody() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastBody;
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body = "[]";
    int m_configRequests = 0;
    std::string m_lastBody;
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
    /// Runs frames until `done` holds (at most `maxFrames`); true when it did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runtime->Frame();
        }
        return done();
    }

    std::unique_ptr<AdServer> server;
};

/// The persistent ad objects of the splash scene.
inline const char* kManagers = R"(
  {"name": "AdController", "components": [{"type": "AdController"}]},
  {"name": "GoogleMobileAdsDemoScript", "components": [{"type": "GoogleMobileAdsDemoScript"}]},
  {"name": "FaceBookAdsScript", "components": [{"type": "FaceBookAdsScript"}]})";

} // namespace testing_ads
