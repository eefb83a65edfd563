#pragma once
// A real HTTP server on 127.0.0.1 for the network fixtures: the answers a test sets by method and
// path (status, body, a delay), a log of every request it gets, and a quick stop.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_net {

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

} // namespace testing_net
