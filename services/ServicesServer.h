#pragma once
// The local services: a small HTTP server that answers the game's online requests during development
// and tests (home page for the connectivity probe, ad configuration, promotion feed, reward server,
// store pages, withdrawals). Answers come from JSON files in a data folder, so a test or a person can
// change them. Withdrawals asked for by the game are appended to withdrawals.jsonl in the records
// folder (the data folder unless set otherwise).
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace services {

class ServicesServer {
  public:
    /// `dataDir`: folder with ad_config.json, feed.json, reward.json, converter.json and files/.
    explicit ServicesServer(std::string dataDir);
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    /// Listens on 127.0.0.1:`port` (0 picks a free port) on a thread of its own. Returns the port
    /// bound, or -1 when it could not bind (or is already running).
    int Start(int port);
    /// Stops listening and joins the thread. Safe to call twice.
    void Stop();

    int port() const { return m_port; }
    bool running() const { return m_thread.joinable(); }
    /// Request lines ("GET /path 200") also go to stdout unless quiet (tests).
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    const std::string& dataDir() const { return m_dataDir; }
    /// Folder of withdrawals.jsonl (created when missing). Call before Start.
    void SetRecordsDir(std::string dir) { m_recordsDir = std::move(dir); }
    std::string recordsFile() const;

  private:
    void Routes();

    std::string m_dataDir;
    std::string m_recordsDir;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    bool m_quiet = false;
};

} // namespace services
