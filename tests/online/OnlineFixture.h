#pragma once
// A headless run for the promotion feed and the reward wallet: a real store file, the data folder in
// the test's own temporary folder, and a real HTTP server on 127.0.0.1 whose answers each test sets
// by path (status, body, a delay), logging every request it gets.
#include "core/StoreFixture.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/OnlineSettings.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"

namespace testing_online {

class TestServer {
  public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/json";
        double delaySeconds = 0; ///< real seconds before the answer
    };
    struct Seen {
        std::string method, path, query, body;
    };

    TestServer() {
        // One request per connection: the client's idle keep-alive connections would hold stop().
        m_server.set_keep_alive_max_count(1);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::lock_guard lock(m_mutex);
                std::string query;
                for (const auto& [k, v] : req.params)
                    query += (query.empty() ? "" : "&") + k + "=" + v;
                m_seen.push_back({req.method, req.path, query, req.body});
                auto it = m_answers.find(req.method + " " + req.path);
                if (it == m_answers.end()) {
                    res.status = 404;
                    return;
                }
                answer = it->second;
            }
            for (double waited = 0; waited < answer.delaySeconds && !m_stopping; waited += 0.01)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = answer.status;
            res.set_content(answer.body, answer.type);
        };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestServer() {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    /// Sets the answer to "GET /path" or "POST /path".
    void Set(const std::string& methodAndPath, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answers[methodAndPath] = std::move(answer);
    }
    std::vector<Seen> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    /// Requests of one method and path so far.
    std::vector<Seen> seen(const std::string& method, const std::string& path) {
        std::vector<Seen> out;
        for (auto& s : seen())
            if (s.method == method && s.path == path) out.push_back(s);
        return out;
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Seen> m_seen;
};

/// A URL nobody listens on (connection refused at once).
inline std::string DeadHost() {
    return "http://127.0.0.1:1";
}

class OnlineTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        OpenStore();
        eng::DataFolder::Set(tempStore.dir);
        server = std::make_unique<TestServer>();
        game::OnlineSettings::Reset();
        auto& s = game::OnlineSettings::Current();
        s.feedHost = s.rewardHost = server->Url();
        s.requestTimeoutSeconds = 5;
        s.withdrawTimeoutSeconds = 5;
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        game::OnlineSettings::Reset();
        server.reset();
        eng::DataFolder::Set({});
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

    /// A couple of frames, then frames until no request is in flight, then a couple more.
    bool Settle() {
        Frames(2);
        bool quiet = RunUntil([] { return eng::Http::PendingCount() == 0; });
        Frames(2);
        return quiet;
    }

    std::unique_ptr<TestServer> server;
};

} // namespace testing_online
