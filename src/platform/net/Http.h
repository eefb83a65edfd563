#pragma once
// HTTP client on libcurl. Requests run on one worker thread (the curl multi interface); their results
// reach the main thread only when it calls Http::DeliverResults(), which the frame loop does once per
// frame at input time. A routine awaits a request like any async operation:
//
//     auto req = eng::Http::Get(url);
//     co_await req;
//     if (!req->error().empty()) ...
//
// Every request is bounded: a connect timeout, a total timeout and a response size limit always
// apply, only http and https are spoken (also after redirects, at most 5), and TLS peers are verified.
// A slow, silent, huge or garbage answer ends the request with an error; it never hangs or crashes.
// A space in a URL is sent as %20 (as browsers do); build query values with EscapeQuery.
#include "platform/core/AsyncOperation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

/// Limits of one request. The defaults suit the game's small JSON and image answers.
struct HttpOptions {
    double connectTimeoutSeconds = 10.0;               ///< seconds, > 0: time to establish the connection
    double timeoutSeconds = 30.0;                      ///< seconds, > 0: whole request, connect included
    std::size_t maxResponseBytes = 8u * 1024u * 1024u; ///< bytes, > 0: larger bodies end as an error
};

/// One web request. Created by Http::Get / Http::PostForm; its result fields change only inside
/// Http::DeliverResults() on the main thread, so a routine sees them change between frames.
class WebRequest : public AsyncOperation {
  public:
    enum class Method { Get, PostForm };

    WebRequest(Method method, std::string url, std::string body, HttpOptions options);

    bool isDone() const override { return m_done; }
    /// Blocks the calling (main) thread in real time until the request has ended, for at most its
    /// total timeout plus a little slack, then delivers finished results (Http::DeliverResults).
    void WaitRealtime() override;

    /// Empty on success; otherwise a readable reason ("HTTP 404", "Timeout was reached: ...").
    const std::string& error() const { return m_error; }
    /// The request never got a complete HTTP answer (refused, timeout, too large, garbage, bad URL).
    bool isNetworkError() const { return m_networkError; }
    /// A complete answer came with a status >= 400.
    bool isHttpError() const { return m_httpError; }
    /// HTTP status of the last answer (after redirects); 0 when none came.
    long responseCode() const { return m_responseCode; }
    /// The body as text (bytes as they came; the game's answers are UTF-8 JSON).
    const std::string& text() const { return m_body; }
    /// The body as bytes, e.g. for Texture2D::LoadImage.
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(m_body.data()), m_body.size()};
    }

    const std::string& url() const { return m_url; }
    Method method() const { return m_method; }
    const HttpOptions& options() const { return m_options; }

  private:
    friend class Http;
    friend struct HttpWorker;

    // Set when the request is created; read by the worker.
    const Method m_method;
    const std::string m_url;
    const std::string m_requestBody; // form-encoded POST body
    const HttpOptions m_options;

    // Public result: written by DeliverResults on the main thread only.
    bool m_done = false;
    bool m_networkError = false;
    bool m_httpError = false;
    long m_responseCode = 0;
    std::string m_error;
    std::string m_body;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

class Http {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    /// Initialises libcurl. Call once at start-up before other threads start; Get/PostForm call it
    /// too if it has not run yet.
    static void Init();

    /// Starts a GET. Main thread.
    static WebRequestPtr Get(const std::string& url, const HttpOptions& options = {});
    /// Starts a POST with an application/x-www-form-urlencoded body made of `fields` (names and values
    /// percent-encoded, in order). Main thread.
    static WebRequestPtr PostForm(const std::string& url, const Fields& fields,
                                  const HttpOptions& options = {});

    /// Hands finished requests their results. Main thread, once per frame (and from WaitRealtime).
    static void DeliverResults();
    /// Requests that have finished on the worker but are not delivered yet.
    static std::size_t UndeliveredCount();
    /// Requests started and not yet delivered (in flight or finished).
    static std::size_t PendingCount();

    /// Stops the worker: transfers in flight end with the error "Request aborted" (delivered by the
    /// next DeliverResults). A later Get/PostForm starts a new worker. Also runs at exit.
    static void Shutdown();

    /// Sends every request whose URL begins with `from` to `to` instead (the rest of the URL kept):
    /// the run-time override of the services' address. Empty `from` ends it. Call at start-up.
    static void SetBaseOverride(const std::string& from, const std::string& to);

    /// Percent-encodes a query or form value: everything but A-Z a-z 0-9 - _ . ~ becomes %XX.
    static std::string EscapeQuery(std::string_view value);
    /// `url` with every space as "%20", as every request sends it.
    static std::string EncodeSpaces(std::string_view url);
    /// "a=1&b=x%20y": the form body PostForm sends.
    static std::string EncodeForm(const Fields& fields);

    struct BlockingResult {
        int status = 0;    ///< HTTP status; 0 on a network error
        std::string body;  ///< response body (empty on a network error)
        std::string error; ///< empty when a complete answer with a status < 400 came
    };
    /// A GET that blocks the calling thread, for the few operations that block by design. Bounded to
    /// `timeoutSeconds` (clamped to 0.05..3 s) in all, connect included. Any thread.
    static BlockingResult BlockingGet(const std::string& url, double timeoutSeconds = 3.0);

    static constexpr double kMaxBlockingSeconds = 3.0;

  private:
    static WebRequestPtr Start(std::shared_ptr<WebRequest> request);
};

} // namespace eng
