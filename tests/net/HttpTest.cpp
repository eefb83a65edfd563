// The HTTP client against real servers on 127.0.0.1.
#include "platform/net/Http.h"
#include "net/RawServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

using eng::Http;
using eng::HttpOptions;
using eng::WebRequestPtr;

namespace {

// Checks what a request holds after success, an HTTP error, a network failure, a timeout and a
// shutdown. One httplib server runs on its own thread for the whole HttpTest suite with a route
// per behaviour, while RawServer plays peers that send garbage or nothing. A request from
// Http::Get or Http::PostForm is filled in when its result is delivered, which Finish waits for;
// BlockingGet returns its answer directly. Tests of time limits add a few seconds to the
// configured limit before they compare it with SecondsSince.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Owns the server that the suite shares. Its routes keep no state between requests, so the tests
// don't depend on each other through it.
class HttpTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Http::Init();
        s_server = new httplib::Server();
        httplib::Server& s = *s_server;
        s.set_tcp_nodelay(true);
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello body", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The answer has three parts: the content type, the raw body, then the decoded
            // parameters one per line. A test can thus check both the encoding on the wire and the
            // values read from it.
            std::string out = req.get_header_value("Content-Type") + "\n" + req.body + "\n";
            for (const auto& [k, v] : req.params)
                out += k + "=" + v + "\n";
            res.set_content(out, "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // These 9 MiB go out with a known length and are over the client's default limit. The
            // /chunked route sends 4 MiB in 64 KiB pieces without announcing a length, so the
            // client has to count what arrives.
            res.set_content(std::string(9u * 1024u * 1024u, 'x'), "application/octet-stream");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 4u * 1024u * 1024u) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::string chunk(64 * 1024, 'y');
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("package_name"), "text/plain");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Bound before the thread starts, so that s_port is set when the first test builds a URL.
        s_port = s.bind_to_any_port("127.0.0.1");
        s_thread = std::thread([] { s_server->listen_after_bind(); });
    }
    static void TearDownTestSuite() {
        // The client's idle keep-alive connections would hold stop() for the server's keep-alive
        // time: close them first.
        eng::Http::Shutdown();
        s_server->stop();
        // The server may be deleted only after the join, because the thread is inside
        // listen_after_bind on it until stop() takes effect.
        s_thread.join();
        delete s_server;
        s_server = nullptr;
    }
    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(s_port) + path;
    }

    static WebRequestPtr Finish(WebRequestPtr req) {
        req->WaitRealtime();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works
        // only in void functions.
        EXPECT_TRUE(req->isDone()) << req->url();
        return req;
    }

    static httplib::Server* s_server;
    static std::thread s_thread;
    static int s_port;
};

httplib::Server* HttpTest::s_server = nullptr;
std::thread HttpTest::s_thread;
int HttpTest::s_port = 0;

TEST_F(HttpTest, GetDeliversBodyOnlyThroughDeliverResults) {
    auto req = Http::Get(Url("/hello"));
    // The worker finishes on its own; the request's fields change only when the main thread delivers.
    const auto start = std::chrono::steady_clock::now();
    // Waits until the worker has a result ready that is not yet handed over; the 10 s cap turns a
    // hang into a failure at the next assertion.
    while (Http::UndeliveredCount() == 0 && SecondsSince(start) < 10.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(Http::UndeliveredCount(), 0u);
    EXPECT_FALSE(req->isDone());
    EXPECT_TRUE(req->text().empty());
    EXPECT_EQ(req->responseCode(), 0);

    Http::DeliverResults();
    ASSERT_TRUE(req->isDone());
    EXPECT_EQ(req->error(), "");
    EXPECT_FALSE(req->isNetworkError());
    EXPECT_FALSE(req->isHttpError());
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "hello body");
    ASSERT_EQ(req->bytes().size(), 10u);
    EXPECT_EQ(req->bytes()[0], 'h');
    EXPECT_FLOAT_EQ(req->progress(), 1.0f);
}

TEST_F(HttpTest, FollowsARedirect) {
    auto req = Finish(Http::Get(Url("/moved")));
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "hello body");
}

TEST_F(HttpTest, SpacesInAUrlAreSentEncoded) {
    // A raw space would end the URL early in the HTTP request line. The server decodes the value
    // again, so the answer has its spaces back.
    auto req = Finish(Http::Get(Url("/query?package_name=Stunt Car Extreme")));
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->text(), "Stunt Car Extreme");
    EXPECT_EQ(Http::BlockingGet(Url("/query?package_name=Stunt Car")).body, "Stunt Car");
}

TEST_F(HttpTest, PostFormSendsEncodedFieldsInOrder) {
    const Http::Fields fields = {{"pkg_name", "com.stuntcar.extreme"}, {"note", "a b&c=d/\xC3\xA9+%"}};
    // The query already holds an empty pkg_name, so the server sees that name twice; the last
    // check looks for the one filled from the body.
    auto req = Finish(Http::PostForm(Url("/echo?pkg_name="), fields));
    ASSERT_EQ(req->error(), "");
    // A plus sign must go out as %2B, as form decoding would turn a bare one into a space. The
    // accented letter is two UTF-8 bytes and becomes %C3%A9.
    EXPECT_EQ(Http::EncodeForm(fields), "pkg_name=com.stuntcar.extreme&note=a%20b%26c%3Dd%2F%C3%A9%2B%25");
    const std::string& t = req->text();
    EXPECT_NE(t.find("application/x-www-form-urlencoded\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\n" + Http::EncodeForm(fields) + "\n"), std::string::npos) << t;
    // The server decodes the same values the game sent.
    EXPECT_NE(t.find("note=a b&c=d/\xC3\xA9+%\n"), std::string::npos) << t;
    EXPECT_NE(t.find("pkg_name=com.stuntcar.extreme\n"), std::string::npos) << t;
}

TEST_F(HttpTest, HttpErrorStatusKeepsStatusAndBody) {
    auto req = Finish(Http::Get(Url("/missing")));
    EXPECT_TRUE(req->isHttpError());
    EXPECT_FALSE(req->isNetworkError());
    EXPECT_EQ(req->responseCode(), 404);
    EXPECT_EQ(req->error(), "HTTP 404");
    EXPECT_EQ(req->text(), "nope");
}

TEST_F(HttpTest, BadAnswersEndAsNetworkErrors) {
    nettest::RawServer garbage(nettest::RawServer::Mode::Garbage);
    HttpOptions small;
    // 256 KiB is four of the 64 KiB chunks, so the limit is crossed early in the 4 MiB body.
    small.maxResponseBytes = 256 * 1024;
    struct Case {
        const char* name;
        std::string url;
        HttpOptions options;
        const char* errorFragment; // "" when any error text will do
    };
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/", {}, ""},
        {"file url", "file:///etc/hostname", {}, ""},
        {"other scheme", "ftp://127.0.0.1/", {}, ""},
        {"not a url", "::not a url::", {}, ""},
        {"redirect loop", Url("/loop"), {}, ""},
        {"redirect to file", Url("/to-file"), {}, ""},
        {"garbage answer", garbage.url(), {}, ""},
        {"known length over limit", Url("/big"), {}, "too large"},
        {"chunked body over limit", Url("/chunked"), small, "too large"},
    };
    std::vector<WebRequestPtr> reqs;
    // The requests are all started before the first is waited for, so a failure of one must not
    // disturb the others.
    for (const Case& c : cases)
        reqs.push_back(Http::Get(c.url, c.options));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto req = Finish(reqs[i]);
        EXPECT_TRUE(req->isNetworkError());
        EXPECT_FALSE(req->isHttpError());
        EXPECT_FALSE(req->error().empty());
        EXPECT_NE(req->error().find(cases[i].errorFragment), std::string::npos) << req->error();
        EXPECT_TRUE(req->text().empty());
        EXPECT_TRUE(req->bytes().empty());
    }
}

TEST_F(HttpTest, SilentServerEndsWithTimeoutWithinTheLimit) {
    nettest::RawServer silent(nettest::RawServer::Mode::Silent);
    HttpOptions opts;
    opts.timeoutSeconds = 1.0;
    const auto start = std::chrono::steady_clock::now();
    auto req = Finish(Http::Get(silent.url(), opts));
    EXPECT_LT(SecondsSince(start), 1.0 + 3.0);
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_NE(req->error().find("imeout"), std::string::npos) << req->error();
}

TEST_F(HttpTest, ShutdownAbortsRequestsInFlightAndTheClientStartsAgain) {
    nettest::RawServer silent(nettest::RawServer::Mode::Silent);
    auto waiting = Http::Get(silent.url()); // 30 s timeout: only the shutdown ends it
    auto dropped = Http::Get(silent.url());
    dropped.reset(); // nobody holds it any more: it must simply go away
    const auto start = std::chrono::steady_clock::now();
    // Ends the open request long before its 30 s and leaves its result to be delivered, so Finish
    // below gets an error and does not hang.
    Http::Shutdown();
    auto req = Finish(waiting);
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(req->error(), "Request aborted");
    EXPECT_TRUE(req->isNetworkError());

    // Get works here without another Init, and the PendingCount of 0 shows that the dropped
    // request left nothing behind.
    auto again = Finish(Http::Get(Url("/hello")));
    EXPECT_EQ(again->text(), "hello body");
    EXPECT_EQ(Http::PendingCount(), 0u);
}

TEST_F(HttpTest, BlockingGet) {
    auto ok = Http::BlockingGet(Url("/hello"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "hello body");
    EXPECT_EQ(ok.error, "");

    auto missing = Http::BlockingGet(Url("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "nope");
    EXPECT_EQ(missing.error, "HTTP 404");

    auto refused = Http::BlockingGet("http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/");
    // Status 0 means that no HTTP answer came, unlike the 404 above, which keeps its status and
    // body.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());

    auto file = Http::BlockingGet("file:///etc/hostname");
    EXPECT_EQ(file.status, 0);
    EXPECT_TRUE(file.body.empty());
}

TEST_F(HttpTest, BlockingGetNeverWaitsLongerThanThreeSeconds) {
    nettest::RawServer silent(nettest::RawServer::Mode::Silent);
    auto start = std::chrono::steady_clock::now();
    auto r = Http::BlockingGet(silent.url(), 60.0); // asks for more than allowed
    EXPECT_LT(SecondsSince(start), 3.0 + 2.0);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("imeout"), std::string::npos) << r.error;

    start = std::chrono::steady_clock::now();
    // The 60 s above is cut to the maximum, but a shorter wish is honoured: 0.5 s must end before
    // 2.5 s, which is less than the 3 s maximum itself.
    r = Http::BlockingGet(silent.url(), 0.5);
    EXPECT_LT(SecondsSince(start), 0.5 + 2.0);
    EXPECT_EQ(r.status, 0);
}

TEST(HttpEscape, EscapeQuery) {
    // Escaping works byte by byte with uppercase hex digits, so a two-byte letter gives two
    // escapes and 0xFF gives %FF. Letters, digits and - _ . ~ stay as they are, while a slash is
    // escaped. The NUL case passes its length of 3, as a string built from the bare literal would
    // end after the a.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"Stunt Car Extreme", "Stunt%20Car%20Extreme"},
        {"&=?/#+%:", "%26%3D%3F%2F%23%2B%25%3A"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("a\0b", 3), "a%00b"},
        {"\r\n\x7F\xFF", "%0D%0A%7F%FF"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Http::EscapeQuery(in), out) << in;
}

} // namespace
