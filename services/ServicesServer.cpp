#include "ServicesServer.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace services {

namespace {

std::mutex g_logMutex;

/// The connectivity probe looks for "schema.org/WebPage" in the first 80 characters.
const char* kHomePage = R"(<!doctype html><html itemscope itemtype="http://schema.org/WebPage" lang="en">
<head><meta charset="utf-8"><title>Local services</title></head>
<body><h1>Local services</h1>
<p>Answers the game's online requests on loopback: ad configuration, promotion feed, reward server.</p>
</body></html>
)";

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

ServicesServer::ServicesServer(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

ServicesServer::~ServicesServer() {
    Stop();
}

int ServicesServer::Start(int port) {
    if (running()) return -1;
    m_server = std::make_unique<httplib::Server>();
    m_server->set_tcp_nodelay(true); // else every request on a reused connection waits ~40 ms
    m_server->set_keep_alive_timeout(2);
    m_server->set_read_timeout(5, 0);
    m_server->set_write_timeout(5, 0);
    m_server->set_payload_max_length(64 * 1024);
    Routes();
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0) {
        m_server.reset();
        m_port = -1;
        return -1;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so Stop() right after Start() would hang: wait
    // for the loop (it starts at once; the bound is only a safety net).
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void ServicesServer::Stop() {
    if (!m_thread.joinable()) return;
    m_server->stop();
    m_thread.join();
    m_server.reset();
}

void ServicesServer::Routes() {
    httplib::Server& s = *m_server;

    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (m_quiet) return;
        std::lock_guard lock(g_logMutex);
        std::printf("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        std::fflush(stdout);
    });

    // Answers with a JSON file of the data folder; "${HOST}" in it becomes this server's base URL, so
    // links to files/ work whatever port the server listens on.
    auto jsonFile = [this](const std::string& name) {
        return [this, name](const httplib::Request& req, httplib::Response& res) {
            std::string body;
            if (!ReadFile(m_dataDir + "/" + name, body)) {
                res.status = 500;
                res.set_content("missing data file " + name + "\n", "text/plain");
                return;
            }
            std::string host = req.get_header_value("Host");
            if (host.empty()) host = "127.0.0.1:" + std::to_string(m_port);
            ReplaceAll(body, "${HOST}", "http://" + host);
            res.set_content(body, "application/json");
        };
    };

    s.Get("/",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(kHomePage, "text/html"); });

    // Ad configuration: POST with the form field pkg_name (the query carries an empty pkg_name).
    s.Post("/brivane/api/apiManage", jsonFile("ad_config.json"));

    // Promotion feed: the package identifier follows the path.
    s.Get(R"(/artwork_apps/api/AdvertiseNewApplications/15/(.*))", jsonFile("feed.json"));

    // Reward server: ?package_name=<product name>.
    s.Get("/apps/reward.php", jsonFile("reward.json"));
    s.Get("/apps/converter.php", jsonFile("converter.json"));

    // Store pages opened in the browser.
    s.Get("/store/details", [](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.get_param_value("id");
        std::string safe;
        for (char c : id)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') safe += c;
        res.set_content("<!doctype html><html><body><h1>Store page of " + safe + "</h1></body></html>\n",
                        "text/html");
    });
    s.Get("/store/developer", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!doctype html><html><body><h1>Publisher's apps</h1></body></html>\n", "text/html");
    });

    // Icons and pictures the feed links to (the mount point refuses paths that leave the folder).
    s.set_mount_point("/files", m_dataDir + "/files");
}

} // namespace services
