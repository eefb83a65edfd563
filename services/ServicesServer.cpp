#include "ServicesServer.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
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

/// A package identifier as stores have them: "com.maker.app" (letters, digits, '_', dots between).
bool IsPackageId(const std::string& id) {
    if (id.empty() || id.size() > 200 || id.front() == '.' || id.back() == '.') return false;
    for (size_t i = 0; i < id.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        if (c == '.' && id[i - 1] == '.') return false;
        if (!std::isalnum(c) && c != '_' && c != '.') return false;
    }
    return true;
}

/// A product name: letters, digits, spaces and a little punctuation, 1-200 characters.
bool IsProductName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '.' && c != '_' && c != '-' && c != '\'' && c != '&')
            return false;
    return true;
}

/// Free text of a form (account details): 1-100 bytes, no control characters.
bool IsFieldText(const std::string& text) {
    if (text.empty() || text.size() > 100) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

/// A whole number of coins, 1 to 1e9, in plain decimal digits.
bool ParseCoins(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 10) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return out >= 1 && out <= 1000000000LL;
}

/// A money amount: digits with an optional fraction ("12", "0.125"), at most 1e9.
bool ParseAmount(const std::string& text, double& out) {
    if (text.empty() || text.size() > 20) return false;
    bool dot = false, digit = false;
    for (char c : text) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    out = std::stod(text);
    return out <= 1e9;
}

/// Account details kept in the record: only the last four characters, the rest starred.
std::string Masked(const std::string& text) {
    if (text.size() <= 4) return std::string(text.size(), '*');
    return std::string(text.size() - 4, '*') + text.substr(text.size() - 4);
}

bool IsRequestId(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
               std::string::npos;
}

std::string Acknowledgement(const std::string& id) {
    return nlohmann::json{{"status", "1"}, {"withdrawal_id", id}, {"withdrawal_status", "Processing"}}.dump();
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"status", "0"}, {"message", message}}.dump(), "application/json");
}

} // namespace

/// Withdrawals recorded so far, by the game's request id, so a repeated request (the game resends
/// one whose answer it never got) is recorded once and answered the same way.
struct WithdrawalBook {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, std::string> idByRequest;
    long long count = 0;

    void Load(const std::string& file) {
        if (loaded) return;
        loaded = true;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object()) continue;
            ++count;
            auto req = j.find("request_id");
            auto id = j.find("id");
            if (req != j.end() && req->is_string() && id != j.end() && id->is_string())
                idByRequest[req->get<std::string>()] = id->get<std::string>();
        }
    }
};

ServicesServer::ServicesServer(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

ServicesServer::~ServicesServer() {
    Stop();
}

std::string ServicesServer::recordsFile() const {
    return (m_recordsDir.empty() ? m_dataDir : m_recordsDir) + "/withdrawals.jsonl";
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
            // Only a plain host[:port] goes into the answer; anything else is replaced by our own.
            if (host.empty() || host.size() > 100 ||
                host.find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
                    std::string::npos)
                host = "127.0.0.1:" + std::to_string(m_port);
            ReplaceAll(body, "${HOST}", "http://" + host);
            res.set_content(body, "application/json");
        };
    };

    s.Get("/",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(kHomePage, "text/html"); });

    // Ad configuration: POST with the form field pkg_name (the query carries an empty pkg_name).
    s.Post("/brivane/api/apiManage", jsonFile("ad_config.json"));

    // Promotion feed: the package identifier follows the path.
    auto feed = jsonFile("feed.json");
    s.Get(R"(/artwork_apps/api/AdvertiseNewApplications/15/(.*))",
          [feed](const httplib::Request& req, httplib::Response& res) {
              if (!IsPackageId(req.matches[1].str())) return Refuse(res, 400, "bad package identifier");
              feed(req, res);
          });

    // Reward server: ?package_name=<product name>.
    auto withProduct = [](httplib::Server::Handler answer) {
        return [answer](const httplib::Request& req, httplib::Response& res) {
            if (!req.has_param("package_name") || !IsProductName(req.get_param_value("package_name")))
                return Refuse(res, 400, "bad package_name");
            answer(req, res);
        };
    };
    s.Get("/apps/reward.php", withProduct(jsonFile("reward.json")));
    s.Get("/apps/converter.php", withProduct(jsonFile("converter.json")));

    // Whether a withdrawal request arrived: ?request_id=<id> (the game asks after a lost answer).
    auto book = std::make_shared<WithdrawalBook>();
    s.Get("/apps/withdraw.php", [this, book](const httplib::Request& req, httplib::Response& res) {
        const std::string requestId = req.get_param_value("request_id");
        if (!IsRequestId(requestId)) return Refuse(res, 400, "bad request_id");
        std::lock_guard lock(book->mutex);
        book->Load(recordsFile());
        auto known = book->idByRequest.find(requestId);
        if (known == book->idByRequest.end()) return Refuse(res, 404, "unknown request");
        res.set_content(Acknowledgement(known->second), "application/json");
    });

    // Withdrawal: a form POST; recorded as one JSON line, then acknowledged with its id.
    s.Post("/apps/withdraw.php", [this, book](const httplib::Request& req, httplib::Response& res) {
        auto field = [&](const char* name) { return req.has_param(name) ? req.get_param_value(name) : ""; };
        const std::string requestId = field("request_id");
        const std::string method = field("method");
        long long coins = 0;
        double inr = 0, usd = 0;
        if (!IsProductName(field("package_name"))) return Refuse(res, 400, "bad package_name");
        if (!IsRequestId(requestId)) return Refuse(res, 400, "bad request_id");
        if (!ParseCoins(field("coins"), coins)) return Refuse(res, 400, "bad coins");
        if (!ParseAmount(field("inr"), inr) || !ParseAmount(field("usd"), usd))
            return Refuse(res, 400, "bad amount");
        std::vector<const char*> accountFields;
        if (method == "PayPal") {
            accountFields = {"paypal_id"};
        } else if (method == "Paytm") {
            accountFields = {"paytm_number"};
        } else if (method == "Bank") {
            accountFields = {"holder", "account_no", "ifsc", "bank_name"};
        } else {
            return Refuse(res, 400, "bad method");
        }
        nlohmann::json account = nlohmann::json::object();
        for (const char* name : accountFields) {
            if (!IsFieldText(field(name))) return Refuse(res, 400, std::string("bad ") + name);
            account[name] = Masked(field(name));
        }

        std::lock_guard lock(book->mutex);
        const std::string file = recordsFile();
        book->Load(file);
        auto known = book->idByRequest.find(requestId);
        std::string id;
        if (known != book->idByRequest.end()) {
            id = known->second;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "W%06lld", book->count + 1);
            id = text;
            nlohmann::json record{{"id", id},
                                  {"request_id", requestId},
                                  {"time", static_cast<long long>(std::time(nullptr))},
                                  {"package_name", field("package_name")},
                                  {"method", method},
                                  {"coins", coins},
                                  {"inr", inr},
                                  {"usd", usd},
                                  {"account", account},
                                  {"status", "Processing"}};
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
            std::ofstream out(file, std::ios::app);
            out << record.dump() << "\n";
            out.flush();
            if (!out) return Refuse(res, 500, "could not record the withdrawal");
            ++book->count;
            book->idByRequest[requestId] = id;
        }
        res.set_content(Acknowledgement(id), "application/json");
    });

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
