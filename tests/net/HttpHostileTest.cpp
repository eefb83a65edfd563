// The HTTP client against servers that misbehave in the middle of an answer: a body dripped a byte
// at a time, a connection closed mid-body, and a TLS server whose certificate nobody signed.
#include "net/RawServer.h"
#include "platform/net/Http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using eng::Http;
using eng::HttpOptions;

namespace {

// Points the client at two raw servers that never complete a body and at a TLS server with a
// self-made certificate, and expects a network error with empty text from each. Requests are
// started with Http::Get and waited out with WaitRealtime, after which their outcome can be read.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HttpHostileTest, ADrippedOrCutBodyEndsAsANetworkErrorByItsDeadline) {
    Http::Init();
    nettest::RawServer drip(nettest::RawServer::Mode::Drip);
    nettest::RawServer cut(nettest::RawServer::Mode::CutMidBody);
    HttpOptions opts;
    // A byte every 100 ms keeps the connection busy, so a limit on idle time alone would not end
    // it; the 1.5 s must cover the whole request.
    opts.timeoutSeconds = 1.5;
    struct Case {
        const char* name;
        std::string url;
        const char* errorFragment;
    } cases[] = {
        {"one byte every 100 ms", drip.url(), "imeout"},
        {"closed after 100 of 1000 bytes", cut.url(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        auto req = Http::Get(c.url, opts);
        req->WaitRealtime();
        EXPECT_TRUE(req->isDone());
        EXPECT_LT(SecondsSince(start), opts.timeoutSeconds + 2.0);
        EXPECT_TRUE(req->isNetworkError());
        // The fragment leaves out the first letter to match either case, and an empty fragment is
        // found at position 0 of any text.
        EXPECT_NE(req->error().find(c.errorFragment), std::string::npos) << req->error();
        EXPECT_TRUE(req->text().empty()); // a partial body is never handed on
    }
}

TEST(HttpHostileTest, ASelfSignedCertificateIsRefused) {
    Http::Init();
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key + " -out " +
        cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl is needed (scripts/setup installs it)";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/secret", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("should never arrive", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known when the URL is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });

    auto req = Http::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    req->WaitRealtime();
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_TRUE(req->text().empty());
    EXPECT_NE(req->error().find("certificate"), std::string::npos) << req->error();

    // stop() makes listen_after_bind return. The join must come before the thread and the server
    // go out of scope, since the thread uses the server by reference.
    server.stop();
    thread.join();
    std::filesystem::remove_all(dir);
}

} // namespace
