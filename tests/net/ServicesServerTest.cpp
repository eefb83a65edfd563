// The local services, in-process and as the real binary, through the game's HTTP client.
#include "ServicesServer.h"
#include "platform/net/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using eng::Http;

namespace {

class ServicesServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = new services::ServicesServer(STUNTCAR_SERVICES_DATA_DIR);
        s_server->SetQuiet(true);
        ASSERT_GT(s_server->Start(0), 0);
    }
    static void TearDownTestSuite() {
        delete s_server; // stops it
        s_server = nullptr;
    }
    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(s_server->port()) + path;
    }
    static eng::WebRequestPtr Finish(eng::WebRequestPtr req) {
        req->WaitRealtime();
        EXPECT_TRUE(req->isDone());
        return req;
    }
    static services::ServicesServer* s_server;
};
services::ServicesServer* ServicesServerTest::s_server = nullptr;

TEST_F(ServicesServerTest, HomePageCarriesTheProbeMarkerEarly) {
    auto req = Finish(Http::Get(Url("/")));
    ASSERT_EQ(req->error(), "");
    EXPECT_NE(req->text().substr(0, 80).find("schema.org/WebPage"), std::string::npos) << req->text();
}

TEST_F(ServicesServerTest, AdConfigurationAnswersEveryField) {
    auto req = Finish(
        Http::PostForm(Url("/brivane/api/apiManage?pkg_name="), {{"pkg_name", "com.stuntcar.extreme"}}));
    ASSERT_EQ(req->error(), "");
    auto j = nlohmann::json::parse(req->text());
    ASSERT_TRUE(j.is_array());
    ASSERT_FALSE(j.empty());
    const auto& first = j.at(0);
    for (const char* field : {"displayAd", "banner", "popUp", "videoad", "native", "fbBanner", "fbPopUp",
                              "fbvideoad", "fbnative"}) {
        ASSERT_TRUE(first.contains(field)) << field;
        EXPECT_TRUE(first[field].is_string()) << field;
        EXPECT_FALSE(first[field].get<std::string>().empty()) << field;
    }
    EXPECT_EQ(first["displayAd"], "Admob");

    // Only POST is answered there.
    EXPECT_EQ(Finish(Http::Get(Url("/brivane/api/apiManage?pkg_name=")))->responseCode(), 404);
}

TEST_F(ServicesServerTest, FeedLinksToIconsThisServerServes) {
    auto req = Finish(Http::Get(Url("/artwork_apps/api/AdvertiseNewApplications/15/com.stuntcar.extreme")));
    ASSERT_EQ(req->error(), "");
    auto j = nlohmann::json::parse(req->text());
    EXPECT_EQ(j.at("status"), "1");
    ASSERT_FALSE(j.at("data").empty());
    for (const auto& entry : j.at("data")) {
        for (const char* field : {"app_link", "name", "package_name", "thumb_image"})
            EXPECT_TRUE(entry.at(field).is_string()) << field;
        // The game sends spaces in icon URLs as %20.
        std::string icon = entry.at("thumb_image").get<std::string>();
        for (size_t at = icon.find(' '); at != std::string::npos; at = icon.find(' '))
            icon.replace(at, 1, "%20");
        ASSERT_EQ(icon.rfind(Url("/files/"), 0), 0u) << icon;
        auto png = Finish(Http::Get(icon));
        ASSERT_EQ(png->error(), "") << icon;
        ASSERT_GE(png->bytes().size(), 8u);
        EXPECT_EQ(png->bytes()[1], 'P');
        EXPECT_EQ(png->bytes()[2], 'N');
    }
    ASSERT_FALSE(j.at("more_apps").empty());
    for (const auto& sub : j.at("more_apps").at(0).at("sub_category"))
        EXPECT_TRUE(sub.at("app_link").is_string());
}

TEST_F(ServicesServerTest, RewardServerAnswersRangeAndRates) {
    auto reward = Finish(Http::Get(Url("/apps/reward.php?package_name=Stunt Car Extreme")));
    ASSERT_EQ(reward->error(), "");
    auto r = nlohmann::json::parse(reward->text());
    EXPECT_GT(std::stoi(r.at("minimum_reward").get<std::string>()), 0);
    EXPECT_GT(std::stoi(r.at("maximum_reward").get<std::string>()), 0);

    auto rates = Finish(Http::Get(Url("/apps/converter.php?package_name=Stunt Car Extreme")));
    ASSERT_EQ(rates->error(), "");
    auto c = nlohmann::json::parse(rates->text());
    EXPECT_GT(std::stod(c.at("INR").get<std::string>()), 0.0);
    EXPECT_GT(std::stod(c.at("USD").get<std::string>()), 0.0);
}

TEST_F(ServicesServerTest, UnknownPathsAndEscapesAreNotServed) {
    for (const char* path : {"/nothing", "/files/%2e%2e/ad_config.json", "/files/..%2fad_config.json"}) {
        auto req = Finish(Http::Get(Url(path)));
        EXPECT_TRUE(req->isHttpError()) << path;
        EXPECT_EQ(req->responseCode(), 404) << path;
    }
}

// The real binary: listens where told, logs each request, stops cleanly on SIGTERM.
TEST(ServicesBinary, ServesLogsAndStopsOnSigterm) {
    const std::string exe = std::string(STUNTCAR_BINARY_DIR) + "/stuntcar-services";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "not built: " << exe;

    // A free port: let the in-process server find one, then release it.
    services::ServicesServer probe(STUNTCAR_SERVICES_DATA_DIR);
    int port = probe.Start(0);
    ASSERT_GT(port, 0);
    probe.Stop();

    const std::string portText = std::to_string(port); // no allocation between fork and exec
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(exe.c_str(), exe.c_str(), "--port", portText.c_str(), "--data", STUNTCAR_SERVICES_DATA_DIR,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* log = fdopen(out[0], "r");
    char line[512];
    ASSERT_NE(fgets(line, sizeof line, log), nullptr);
    EXPECT_NE(std::string(line).find("listening"), std::string::npos) << line;

    auto home = Http::BlockingGet("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(home.status, 200);
    ASSERT_NE(fgets(line, sizeof line, log), nullptr);
    EXPECT_EQ(std::string(line), "GET / 200\n");

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(log);
}

} // namespace
