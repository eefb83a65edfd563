/*
 * Performs HTTP GETs and form POSTs through libcurl on one background thread, and hands each
 * result back on the thread that asks for it. Start copies a request into a Transfer and Submit
 * queues it; the worker loop configures it, drives it on a shared multi handle and queues a
 * Finished record. A WebRequest's result fields stay untouched until DeliverResults runs, so
 * callers must pump that or use WaitRealtime. One mutex guards both hand-over lists. BlockingGet
 * bypasses the worker and runs the same Configure and Conclude steps on the calling thread.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/os/Product.h"

namespace eng {

namespace {

std::once_flag g_curlInit;
// Written once inside Init's call_once; read it only after calling Init.
bool g_curlInitOk = false;

/// Everything one transfer needs, copied from the request so the worker never touches the request
/// object itself (the main thread may drop it at any time).
struct Transfer {
    // Weak, so a transfer does not keep its request alive: if the owner drops it, the transfer
    // still runs to its end and the result is discarded on delivery.
    std::weak_ptr<WebRequest> request;
    // Used only for comparison in IsFinished, never dereferenced.
    const WebRequest* id = nullptr;
    WebRequest::Method method = WebRequest::Method::Get;
    std::string url;
    std::string requestBody;
    HttpOptions options;

    std::string body;
    // Tells Conclude that WriteBody stopped the transfer itself, since libcurl would report just a
    // generic write error.
    bool tooLarge = false;
    // libcurl keeps a pointer to this buffer, so the Transfer must stay at one address while its
    // handle is in use; the worker moves the owning unique_ptr, not the object.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// networkError and httpError are never both set: the first means no complete response was
// obtained, the second a complete one with status 400 or above.
struct Outcome {
    bool networkError = false;
    bool httpError = false;
    long responseCode = 0;
    std::string error;
    std::string body;
};

struct Finished {
    std::weak_ptr<WebRequest> request;
    const WebRequest* id = nullptr;
    Outcome outcome;
};

// The limit is tested by subtraction so the sum cannot overflow. With a limit of 100 and 50 bytes
// stored, a chunk of 60 fails because 50 > 100 - 60; with 40 stored it fits exactly. The first
// test keeps the subtraction from wrapping when a single chunk exceeds the limit.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n > t->options.maxResponseBytes || t->body.size() > t->options.maxResponseBytes - n) {
        t->tooLarge = true;
        return 0; // makes libcurl stop with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

/// libcurl refuses a URL with a space in it; browsers send it as %20, and so do we (the reward
/// requests append the product name, "Stunt Car Extreme", as it is).
struct BaseOverride {
    // Keeps from and to a matching pair if the override changes while another thread is
    // normalising a URL.
    std::mutex mutex;
    std::string from, to;
};
BaseOverride& Override() {
    static BaseOverride o;
    return o;
}

// Swaps a leading match of the override's from for its to, once and only at the start of the URL,
// then encodes spaces. An empty from turns the override off.
std::string NormaliseUrl(const std::string& given) {
    std::string url = given;
    {
        BaseOverride& o = Override();
        std::lock_guard lock(o.mutex);
        if (!o.from.empty() && url.compare(0, o.from.size(), o.from) == 0)
            url = o.to + url.substr(o.from.size());
    }
    return Http::EncodeSpaces(url);
}

// For example 2.5 gives 2500, 0 gives 1 and 7200 gives 3600000.
long ToMillis(double seconds) {
    // At least 1 ms (0 would mean "no timeout" to libcurl), at most an hour.
    return static_cast<long>(std::clamp(seconds, 0.001, 3600.0) * 1000.0);
}

/// Applies every option a transfer needs. Returns an error text, empty when all were accepted.
std::string Configure(CURL* e, Transfer& t) {
    std::string err;
    // Keeps the first failure only; the later options are still applied, but the caller discards
    // the handle when any text is returned.
    auto check = [&](CURLcode rc, const char* what) {
        if (rc != CURLE_OK && err.empty())
            err = std::string("HTTP set-up failed (") + what + "): " + curl_easy_strerror(rc);
    };
    check(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer), "ERRORBUFFER");
    check(curl_easy_setopt(e, CURLOPT_URL, t.url.c_str()), "URL");
    check(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"), "PROTOCOLS_STR");
    // Redirects have their own protocol list, so a server cannot send the transfer on to another
    // scheme such as file.
    check(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "REDIR_PROTOCOLS_STR");
    check(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L), "FOLLOWLOCATION");
    check(curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L), "MAXREDIRS");
    check(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ToMillis(t.options.connectTimeoutSeconds)),
          "CONNECTTIMEOUT");
    check(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ToMillis(t.options.timeoutSeconds)), "TIMEOUT");
    check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L), "SSL_VERIFYPEER");
    check(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L), "SSL_VERIFYHOST");
    // Stops libcurl from using signals for timeouts, which do not work well with threads.
    check(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L), "NOSIGNAL");
    check(curl_easy_setopt(e, CURLOPT_USERAGENT, Product::Get().userAgent.c_str()), "USERAGENT");
    // Known lengths are refused before the body comes; chunked bodies are counted in WriteBody.
    check(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.options.maxResponseBytes)),
          "MAXFILESIZE");
    check(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody), "WRITEFUNCTION");
    check(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t), "WRITEDATA");
    check(curl_easy_setopt(e, CURLOPT_PRIVATE, &t), "PRIVATE");
    if (t.method == WebRequest::Method::PostForm) {
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once;
        // without it libcurl would measure the body with strlen and cut it at an embedded zero
        // byte.
        check(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.requestBody.size())),
              "POSTFIELDSIZE");
        check(curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, t.requestBody.c_str()), "COPYPOSTFIELDS");
    }
    return err;
}

// Turns libcurl's result into an Outcome; must run before the easy handle is cleaned up, as it
// queries it. The body is moved out of the Transfer for any complete response, error pages
// included, and left empty on a network error.
Outcome Conclude(CURL* e, CURLcode rc, Transfer& t) {
    Outcome o;
    long code = 0;
    if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) o.responseCode = code;
    // Tested before rc, because an oversized chunked body arrives here as a plain
    // CURLE_WRITE_ERROR.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        o.networkError = true;
        o.error = "Response too large (over " + std::to_string(t.options.maxResponseBytes) + " bytes)";
    } else if (rc != CURLE_OK) {
        o.networkError = true;
        // "Timeout was reached (Operation timed out after 1000 milliseconds with 0 bytes received)"
        o.error = curl_easy_strerror(rc);
        if (t.errorBuffer[0] != '\0') o.error += std::string(" (") + t.errorBuffer + ")";
    } else if (o.responseCode >= 400) {
        o.httpError = true;
        o.error = "HTTP " + std::to_string(o.responseCode);
        o.body = std::move(t.body);
    } else {
        o.body = std::move(t.body);
    }
    return o;
}

} // namespace

/// The worker thread and the hand-over lists between it and the main thread.
struct HttpWorker {
    std::mutex mutex;
    std::condition_variable finishedCv;
    std::deque<std::unique_ptr<Transfer>> incoming; // guarded by mutex
    std::vector<Finished> finished;                 // guarded by mutex
    bool stopping = false;                          // guarded by mutex
    CURLM* multi = nullptr;                         // set while the thread runs
    std::thread thread;
    std::size_t pending = 0; // main thread: started, not yet delivered

    ~HttpWorker() { Stop(); }

    // Starts the thread on first use and again after a Stop. The multi handle and the flag are set
    // before the thread exists, so the worker sees both without locking here.
    void EnsureRunning() {
        if (thread.joinable()) return;
        multi = curl_multi_init();
        stopping = false;
        if (multi) thread = std::thread([this] { Run(); });
    }

    // Wakes the worker out of its poll, waits for it to abort what is open, and only then frees
    // the multi handle it was using. A second call does nothing.
    void Stop() {
        if (!thread.joinable()) return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
        multi = nullptr;
    }

    void Submit(std::unique_ptr<Transfer> t) {
        EnsureRunning();
        // The failure goes through the finished list like any other result, so the request still
        // completes in DeliverResults. The next Submit tries again to create the handle.
        if (!multi) {
            Finish(*t, Failure("HTTP client could not start"));
            return;
        }
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(t));
        }
        curl_multi_wakeup(multi);
    }

    static Outcome Failure(std::string text) {
        Outcome o;
        o.networkError = true;
        o.error = std::move(text);
        return o;
    }

    // Callable from either thread, but not with the mutex held, since it takes it.
    void Finish(Transfer& t, Outcome o) {
        {
            std::lock_guard lock(mutex);
            finished.push_back(Finished{t.request, t.id, std::move(o)});
        }
        finishedCv.notify_all();
    }

    // The caller must hold the mutex; the condition variable's predicate in WaitRealtime does.
    bool IsFinished(const WebRequest* id) {
        return std::any_of(finished.begin(), finished.end(), [&](const Finished& f) { return f.id == id; });
    }

    // Worker loop: take new transfers, start them, let libcurl progress, collect completed ones,
    // then sleep until there is activity. Every accepted Transfer leaves through exactly one
    // Finished record, whether it fails in set-up, completes or is aborted.
    void Run() {
        std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Swapping empties the shared list in one short step, so set-up runs without
                // blocking Submit.
                fresh.swap(incoming);
            }
            for (auto& t : fresh) {
                CURL* e = curl_easy_init();
                if (!e) {
                    Finish(*t, Failure("HTTP set-up failed: no handle"));
                    continue;
                }
                std::string err = Configure(e, *t);
                if (err.empty()) {
                    CURLMcode mc = curl_multi_add_handle(multi, e);
                    if (mc != CURLM_OK) err = std::string("HTTP set-up failed: ") + curl_multi_strerror(mc);
                }
                if (!err.empty()) {
                    curl_easy_cleanup(e);
                    Finish(*t, Failure(err));
                    continue;
                }
                active.emplace(e, std::move(t));
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* e = msg->easy_handle;
                // Copied now because msg is no longer valid once its handle is removed from the
                // multi handle.
                CURLcode rc = msg->data.result;
                auto it = active.find(e);
                curl_multi_remove_handle(multi, e);
                if (it != active.end()) {
                    Finish(*it->second, Conclude(e, rc, *it->second));
                    active.erase(it);
                }
                curl_easy_cleanup(e);
            }
            // Sleeps for at most a second. A wakeup sent before the poll begins is remembered and
            // makes it return at once, so a request queued just after the swap is not delayed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }

        // Stopping: whatever is still open ends as aborted.
        for (auto& [e, t] : active) {
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
            Finish(*t, Failure("Request aborted"));
        }
        // And so do requests that never reached libcurl.
        {
            std::lock_guard lock(mutex);
            // Pushes directly instead of calling Finish, which would lock the already held mutex
            // again and deadlock.
            for (auto& t : incoming)
                finished.push_back(Finished{t->request, t->id, Failure("Request aborted")});
            incoming.clear();
        }
        finishedCv.notify_all();
    }
};

namespace {
HttpWorker& Worker() {
    static HttpWorker worker; // its destructor stops the thread at exit
    return worker;
}
} // namespace

WebRequest::WebRequest(Method method, std::string url, std::string body, HttpOptions options)
    : m_method(method), m_url(std::move(url)), m_requestBody(std::move(body)), m_options(options) {}

// Blocks until this request's result is queued, then delivers every queued result, not just this
// one. A 10 second timeout gives a wait of at most 12. If the deadline passes first, the request
// stays not done and a later DeliverResults can still complete it.
void WebRequest::WaitRealtime() {
    if (m_done) return;
    HttpWorker& w = Worker();
    const double bound = std::clamp(m_options.timeoutSeconds, 0.001, 3600.0) + 2.0; // slack for start-up
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    {
        std::unique_lock lock(w.mutex);
        w.finishedCv.wait_until(lock, deadline, [&] { return w.IsFinished(this); });
    }
    Http::DeliverResults();
}

void Http::Init() {
    // A failed initialisation is not retried, as call_once counts the call as made.
    std::call_once(g_curlInit, [] { g_curlInitOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

WebRequestPtr Http::Start(std::shared_ptr<WebRequest> request) {
    Init();
    HttpWorker& w = Worker();
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->id = request.get();
    t->method = request->m_method;
    t->url = NormaliseUrl(request->m_url);
    t->requestBody = request->m_requestBody;
    t->options = request->m_options;
    // Counted before either branch, since both lead to a Finished record that DeliverResults
    // subtracts again.
    ++w.pending;
    if (!g_curlInitOk)
        w.Finish(*t, HttpWorker::Failure("HTTP client could not start"));
    else
        w.Submit(std::move(t));
    return request;
}

WebRequestPtr Http::Get(const std::string& url, const HttpOptions& options) {
    return Start(std::make_shared<WebRequest>(WebRequest::Method::Get, url, std::string(), options));
}

WebRequestPtr Http::PostForm(const std::string& url, const Fields& fields, const HttpOptions& options) {
    return Start(
        std::make_shared<WebRequest>(WebRequest::Method::PostForm, url, EncodeForm(fields), options));
}

// Takes the whole list under the lock, then fills in the requests without it, so the worker is not
// held up.
void Http::DeliverResults() {
    HttpWorker& w = Worker();
    std::vector<Finished> done;
    {
        std::lock_guard lock(w.mutex);
        done.swap(w.finished);
    }
    for (Finished& f : done) {
        // Done before the weak pointer is checked, so dropped requests leave the count too.
        if (w.pending > 0) --w.pending;
        auto req = f.request.lock();
        if (!req) continue; // nobody is waiting for it any more
        req->m_networkError = f.outcome.networkError;
        req->m_httpError = f.outcome.httpError;
        req->m_responseCode = f.outcome.responseCode;
        req->m_error = std::move(f.outcome.error);
        req->m_body = std::move(f.outcome.body);
        req->m_done = true;
    }
}

std::size_t Http::UndeliveredCount() {
    HttpWorker& w = Worker();
    std::lock_guard lock(w.mutex);
    return w.finished.size();
}

// Reads without the lock because the worker never touches this counter; call it from the main
// thread.
std::size_t Http::PendingCount() {
    return Worker().pending;
}

// Open requests end as "Request aborted" but are only marked done by a following DeliverResults. A
// later Start brings the worker up again.
void Http::Shutdown() {
    Worker().Stop();
}

void Http::SetBaseOverride(const std::string& from, const std::string& to) {
    BaseOverride& o = Override();
    std::lock_guard lock(o.mutex);
    o.from = from;
    o.to = to;
}

// Changes spaces only; existing escapes such as %2F pass through, so a URL is not encoded twice.
std::string Http::EncodeSpaces(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string Http::EscapeQuery(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // The unsigned type matters: a byte of 0xC3 must give indexes 12 and 3, hence %C3, where a
    // signed char could shift to a negative index.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Names and values are escaped separately, so a & or = inside them cannot split a pair: a = "1"
// and b = "x y" give a=1&b=x%20y.
std::string Http::EncodeForm(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += EscapeQuery(name);
        out += '=';
        out += EscapeQuery(value);
    }
    return out;
}

Http::BlockingResult Http::BlockingGet(const std::string& url, double timeoutSeconds) {
    Init();
    BlockingResult result;
    if (!g_curlInitOk) {
        result.error = "HTTP client could not start";
        return result;
    }
    Transfer t;
    t.url = NormaliseUrl(url);
    // A timeout of 0 becomes 50 ms; the upper bound limits how long the calling thread can stall.
    const double bound = std::clamp(timeoutSeconds, 0.05, kMaxBlockingSeconds);
    t.options.connectTimeoutSeconds = bound;
    t.options.timeoutSeconds = bound; // the whole request, connect included

    CURL* e = curl_easy_init();
    if (!e) {
        result.error = "HTTP set-up failed: no handle";
        return result;
    }
    std::string err = Configure(e, t);
    if (!err.empty()) {
        curl_easy_cleanup(e);
        result.error = err;
        return result;
    }
    CURLcode rc = curl_easy_perform(e);
    Outcome o = Conclude(e, rc, t);
    curl_easy_cleanup(e);
    // A transfer can break off after its status line arrived, so the code is forced to 0 on a
    // network error. A 404 keeps its status, its body and the error "HTTP 404".
    result.status = o.networkError ? 0 : static_cast<int>(o.responseCode);
    result.body = std::move(o.body);
    result.error = std::move(o.error);
    return result;
}

} // namespace eng
