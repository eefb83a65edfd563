// The local services, in-process and as the real binary, through the game's HTTP client.
#include "ServicesServer.h"
#include "platform/net/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using eng::Http;

namespace {

// Shares one in-process server among the tests of the suite. What a test records therefore stays
// for the tests after it: the withdrawal test expects no records file when it begins, so a new
// test that records a withdrawal has to come later or clean up after itself.
class ServicesServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = new services::ServicesServer(STUNTCAR_SERVICES_DATA_DIR);
        s_server->SetQuiet(true);
        // The process id in the name keeps test processes running side by side out of each other's
        // records.
        s_records =
            std::filesystem::path(::testing::TempDir()) / ("services_records_" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would break the check that no
        // records file exists yet.
        std::filesystem::remove_all(s_records);
        s_server->SetRecordsDir(s_records.string());
        // Start(0) returns the port the server got; Url reads it from the server, so no test holds
        // a fixed number.
        ASSERT_GT(s_server->Start(0), 0);
    }
    static void TearDownTestSuite() {
        eng::Http::Shutdown(); // closes the client's keep-alive connections, so the stop is quick
        delete s_server;       // stops it
        s_server = nullptr;
        std::filesystem::remove_all(s_records);
    }
    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(s_server->port()) + path;
    }
    // Blocks until the request has ended and hands it back, so calls can be chained. It checks
    // only that the request is done: an error status or a failed connection is left for the caller
    // to judge.
    static eng::WebRequestPtr Finish(eng::WebRequestPtr req) {
        req->WaitRealtime();
        EXPECT_TRUE(req->isDone());
        return req;
    }
    static services::ServicesServer* s_server;
    static std::filesystem::path s_records;
};
services::ServicesServer* ServicesServerTest::s_server = nullptr;
std::filesystem::path ServicesServerTest::s_records;

TEST_F(ServicesServerTest, HomePageCarriesTheProbeMarkerEarly) {
    auto req = Finish(Http::Get(Url("/")));
    ASSERT_EQ(req->error(), "");
    // The text is cut to 80 characters before the search, so the marker must also end within them.
    EXPECT_NE(req->text().substr(0, 80).find("schema.org/WebPage"), std::string::npos) << req->text();
}

TEST_F(ServicesServerTest, TheServicesAddressCanBeMovedAtRunTime) {
    // The build's address has nothing listening (port 1); the override sends requests to the server.
    Http::SetBaseOverride("http://127.0.0.1:1", Url(""));
    // The override has to work for both ways of sending, the request object here and the blocking
    // call below.
    auto moved = Finish(Http::Get("http://127.0.0.1:1/"));
    auto blocking = Http::BlockingGet("http://127.0.0.1:1/");
    // Differs from the moved address in the host alone, so the same port and path are not enough
    // to be redirected.
    auto other = Http::BlockingGet("http://127.0.0.2:1/", 0.2); // another address is left alone
    // The override applies to the whole client, not to one request. It is cleared before the
    // checks so that later tests start without it.
    Http::SetBaseOverride("", "");
    EXPECT_EQ(moved->error(), "");
    EXPECT_EQ(moved->responseCode(), 200);
    EXPECT_EQ(blocking.status, 200);
    EXPECT_NE(other.error, "");
}

TEST_F(ServicesServerTest, AdConfigurationAnswersEveryField) {
    // The query carries an empty pkg_name, as the name itself goes in the form body.
    auto req = Finish(
        Http::PostForm(Url("/brivane/api/apiManage?pkg_name="), {{"pkg_name", "com.stuntcar.extreme"}}));
    ASSERT_EQ(req->error(), "");
    auto j = nlohmann::json::parse(req->text());
    ASSERT_TRUE(j.is_array());
    ASSERT_FALSE(j.empty());
    const auto& first = j.at(0);
    for (const char* field : {"displayAd", "banner", "popUp", "videoad", "native", "fbBanner", "fbPopUp",
                              "fbvideoad", "fbnative"}) {
        // Must stop the test when the field is missing: operator[] on a const json object requires
        // the key to exist.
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
        // at() throws on a missing field, so these lines demand both that the field is there and
        // that it is a string.
        for (const char* field : {"app_link", "name", "package_name", "thumb_image"})
            EXPECT_TRUE(entry.at(field).is_string()) << field;
        // The game sends spaces in picture URLs as %20.
        for (const char* field : {"thumb_image", "full_thumb_image"}) {
            std::string url = entry.at(field).get<std::string>();
            // Each pass swaps one space for three characters that hold none, so searching again
            // from the start comes to an end.
            for (size_t at = url.find(' '); at != std::string::npos; at = url.find(' '))
                url.replace(at, 1, "%20");
            // rfind from position 0 is a starts-with test: the picture must come from this very
            // server, port included.
            ASSERT_EQ(url.rfind(Url("/files/"), 0), 0u) << url;
            auto png = Finish(Http::Get(url));
            ASSERT_EQ(png->error(), "") << url;
            // Asserted first so the two reads below stay in range. A PNG file starts with byte
            // 0x89 followed by the letters P, N and G.
            ASSERT_GE(png->bytes().size(), 8u);
            EXPECT_EQ(png->bytes()[1], 'P');
            EXPECT_EQ(png->bytes()[2], 'N');
        }
    }
    EXPECT_TRUE(j.at("promoted_app").at("full_thumb_image").is_string());
    // An empty list would make at(0) below throw instead of failing with a clear message.
    ASSERT_FALSE(j.at("more_apps").empty());
    for (const auto& sub : j.at("more_apps").at(0).at("sub_category"))
        EXPECT_TRUE(sub.at("app_link").is_string());
}

TEST_F(ServicesServerTest, RewardServerAnswersRangeAndRates) {
    auto reward = Finish(Http::Get(Url("/apps/reward.php?package_name=Stunt Car Extreme")));
    ASSERT_EQ(reward->error(), "");
    auto r = nlohmann::json::parse(reward->text());
    // The numbers travel as JSON strings; get<std::string>() throws on a real number, so this pins
    // the type as well as the value.
    EXPECT_GT(std::stoi(r.at("minimum_reward").get<std::string>()), 0);
    EXPECT_GT(std::stoi(r.at("maximum_reward").get<std::string>()), 0);

    auto rates = Finish(Http::Get(Url("/apps/converter.php?package_name=Stunt Car Extreme")));
    ASSERT_EQ(rates->error(), "");
    auto c = nlohmann::json::parse(rates->text());
    EXPECT_GT(std::stod(c.at("INR").get<std::string>()), 0.0);
    EXPECT_GT(std::stod(c.at("USD").get<std::string>()), 0.0);
}

// Four bad package names in the feed's path and four missing or bad package_name values must each
// give 400 with a JSON object whose status is "0". The escapes matter: %22%7D is a quote and a
// closing brace, which could end a JSON string and object if copied into the answer as they are.
TEST_F(ServicesServerTest, BadQueryValuesAreAnsweredWithAnError) {
    const char* paths[] = {
        "/artwork_apps/api/AdvertiseNewApplications/15/",
        "/artwork_apps/api/AdvertiseNewApplications/15/com..x",
        "/artwork_apps/api/AdvertiseNewApplications/15/com.x%22%7D",
        "/artwork_apps/api/AdvertiseNewApplications/15/a%2F..%2Fb",
        "/apps/reward.php",
        "/apps/reward.php?package_name=",
        "/apps/converter.php?package_name=%00",
        "/apps/converter.php?package_name=%3Cscript%3E",
    };
    for (const char* path : paths) {
        auto req = Finish(Http::Get(Url(path)));
        EXPECT_EQ(req->responseCode(), 400) << path;
        // Parsed without exceptions: a body that is not JSON becomes a discarded value, so
        // is_object() is false and the check fails with the path and text shown. is_object() has
        // to come first because value() throws on anything else.
        auto j = nlohmann::json::parse(req->text(), nullptr, false);
        EXPECT_TRUE(j.is_object() && j.value("status", "") == "0") << path << ": " << req->text();
    }
    // A hostile Host header does not end up inside the feed.
    httplib::Client client("127.0.0.1", s_server->port());
    auto res = client.Get("/artwork_apps/api/AdvertiseNewApplications/15/com.stuntcar.extreme",
                          {{"Host", "x\",\"status\":\"0"}});
    // The result is empty when the request failed, so it is checked before res->body is read.
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body).at("status"), "1");
}

TEST_F(ServicesServerTest, WithdrawalsAreCheckedRecordedAndAcknowledgedOnce) {
    using Fields = Http::Fields;
    // A complete request that the server accepts. Each refused row changes one field of it, so
    // that change is what earns the 400.
    const Fields paypal = {{"package_name", "Stunt Car Extreme"},
                           {"request_id", "dev1-1"},
                           {"method", "PayPal"},
                           {"coins", "5000"},
                           {"inr", "50.00"},
                           {"usd", "0.600"},
                           {"paypal_id", "player@example.com"}};
    // Copies the good request and overwrites one field in it. A name that is not among the fields
    // changes nothing, so a misspelt one would send the accepted request.
    auto with = [&](const char* name, const char* value) {
        Fields f = paypal;
        for (auto& [k, v] : f)
            if (k == name) v = value;
        return f;
    };
    struct Case {
        const char* what;
        Fields fields;
    } refused[] = {
        {"zero coins", with("coins", "0")},
        {"negative coins", with("coins", "-5")},
        {"fraction coins", with("coins", "1.5")},
        {"unknown method", with("method", "Cash")},
        {"empty account", with("paypal_id", "")},
        {"control chars", with("paypal_id", "a\nb")},
        {"bad amount", with("inr", "1e9999")},
        {"bad request id", with("request_id", "../x")},
        {"bank without its fields", with("method", "Bank")},
    };
    for (const Case& c : refused) {
        auto req = Finish(Http::PostForm(Url("/apps/withdraw.php"), c.fields));
        EXPECT_EQ(req->responseCode(), 400) << c.what;
    }
    // Has to stand before the first accepted request: the refused ones must not even have created
    // the file.
    EXPECT_FALSE(std::filesystem::exists(s_server->recordsFile()));

    auto first = Finish(Http::PostForm(Url("/apps/withdraw.php"), paypal));
    ASSERT_EQ(first->error(), "") << first->text();
    auto ack = nlohmann::json::parse(first->text());
    EXPECT_EQ(ack.at("status"), "1");
    // The same request again (its answer was lost): the same id, one record.
    auto again = Finish(Http::PostForm(Url("/apps/withdraw.php"), paypal));
    EXPECT_EQ(nlohmann::json::parse(again->text()).at("withdrawal_id"), ack.at("withdrawal_id"));
    // The same contents under another request_id count as a new withdrawal, so the request_id and
    // not the contents decides what is a repeat.
    auto other = Finish(Http::PostForm(Url("/apps/withdraw.php"), with("request_id", "dev1-2")));
    EXPECT_NE(nlohmann::json::parse(other->text()).at("withdrawal_id"), ack.at("withdrawal_id"));

    // The game asks after a request whose answer it lost.
    auto asked = Finish(Http::Get(Url("/apps/withdraw.php?request_id=dev1-1")));
    EXPECT_EQ(nlohmann::json::parse(asked->text()).at("withdrawal_id"), ack.at("withdrawal_id"));
    // A well-formed id that was not recorded gives 404, while a malformed one (%2F.. is "/..")
    // gives 400.
    EXPECT_EQ(Finish(Http::Get(Url("/apps/withdraw.php?request_id=never")))->responseCode(), 404);
    EXPECT_EQ(Finish(Http::Get(Url("/apps/withdraw.php?request_id=%2F..")))->responseCode(), 400);

    std::ifstream in(s_server->recordsFile());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    // One line each for dev1-1 and dev1-2: the repeat, the lookups and the refused requests added
    // none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("method"), "PayPal");
    // Sent as the text "5000", recorded as a number.
    EXPECT_EQ(lines[0].at("coins"), 5000);
    // The address has 18 characters, of which the last four stay readable.
    EXPECT_EQ(lines[0].at("account").at("paypal_id"), "**************.com"); // only the tail is kept
}

TEST_F(ServicesServerTest, UnknownPathsAndEscapesAreNotServed) {
    // %2e%2e is ".." and %2f is "/", so both escaped paths point at ad_config.json one folder
    // above /files/.
    for (const char* path : {"/nothing", "/files/%2e%2e/ad_config.json", "/files/..%2fad_config.json"}) {
        auto req = Finish(Http::Get(Url(path)));
        // Tells an answer with an error status from a request that got no answer.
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
        // The child's standard output becomes the pipe, which is how the test reads its log. The
        // copy is enough, so both original ends are closed.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(exe.c_str(), exe.c_str(), "--port", portText.c_str(), "--data", STUNTCAR_SERVICES_DATA_DIR,
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output the
        // child inherited from the test process; the test then sees the pipe end without a line.
        _exit(127);
    }
    // While the parent held a write end too, a child that died early would leave fgets waiting
    // instead of reporting end of file.
    close(out[1]);
    FILE* log = fdopen(out[0], "r");
    char line[512];
    // Blocks until the binary's first line, so the GET below is not sent before it has reported
    // that it listens.
    ASSERT_NE(fgets(line, sizeof line, log), nullptr);
    EXPECT_NE(std::string(line).find("listening"), std::string::npos) << line;

    auto home = Http::BlockingGet("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(home.status, 200);
    ASSERT_NE(fgets(line, sizeof line, log), nullptr);
    // The line must arrive while the binary still runs; if it stayed in an output buffer, the
    // fgets above would wait.
    EXPECT_EQ(std::string(line), "GET / 200\n");

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False for a process killed by the signal itself, so the binary has to catch SIGTERM and then
    // exit with 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Closes out[0] as well, which the stream took over in fdopen.
    fclose(log);
}

TEST(ServicesBinary, RefusesToStartFromAFolderWithoutItsData) {
    const std::string exe = std::string(STUNTCAR_BINARY_DIR) + "/stuntcar-services";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "not built: " << exe;
    const auto empty = std::filesystem::path(::testing::TempDir()) / "services_no_data";
    std::filesystem::create_directories(empty);
    // popen passes on standard output only; 2>&1 brings the error message into the same pipe.
    const std::string cmd = exe + " --port 0 --data " + empty.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    // Reads to the end before pclose, so the command is not cut off while writing and its whole
    // output is there for the failure message.
    while (fgets(buf, sizeof buf, p))
        out += buf;
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("has no ad_config.json"), std::string::npos) << out;
    std::filesystem::remove_all(empty);
}

} // namespace
