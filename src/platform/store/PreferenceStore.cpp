#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/os/DataFolder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS prefs ("
                                     " key TEXT PRIMARY KEY NOT NULL,"
                                     " kind INTEGER NOT NULL,"
                                     " value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// Why a file can't be saved to, in the player's words.
std::string SaveFailureReason(int rc) {
    if (rc == SQLITE_READONLY_DIRECTORY || rc == SQLITE_READONLY_CANTINIT || rc == SQLITE_READONLY_CANTLOCK)
        return "the save folder can't be written";
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
        return "the save file is read-only";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "the save folder can't be written";
    case SQLITE_IOERR:
        return "a disk error";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the save file is in use by another program";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the save file is damaged";
    default:
        return sqlite3_errstr(rc);
    }
}

/// True when the existing file at `path` may be opened for writing (nothing is written).
bool FileWritable(const std::string& path) {
    std::ofstream f(path, std::ios::binary | std::ios::app);
    return f.is_open();
}

/// `path` as an SQLite file: URI (characters with a meaning there are percent-encoded).
std::string FileUri(const std::string& path) {
    std::string out = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/// Local time as 20240131-235959, for the name of a file moved aside.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

/// A float as the double with the same shortest decimal form (0.1f dumps as 0.1, not 0.100000001).
double ShortestDouble(float f) {
    if (!std::isfinite(f)) return f;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

/// The WAL file of `db`'s connection, or nullptr when it has none open.
sqlite3_file* WalFile(sqlite3* db) {
    sqlite3_file* wal = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods)
        return nullptr;
    return wal;
}

/// What a WAL's header is overwritten with so that none of its frames can be replayed.
constexpr unsigned char kZeroHeader[32] = {};

} // namespace

PreferenceStore::PreferenceStore(std::string path) : PreferenceStore(std::move(path), Options{}) {}

PreferenceStore::PreferenceStore(std::string path, Options options)
    : m_path(std::move(path)), m_options(options) {
    if (m_path.empty()) return; // memory store
    if (m_options.checkpointPages < 1) m_options.checkpointPages = 1;
    if (!(m_options.checkpointIntervalSeconds > 0)) m_options.checkpointIntervalSeconds = 1.0;
    m_options.walReserveBytes = std::max<int64_t>(m_options.walReserveBytes, 0);
    if (m_options.walLimitBytes < 1) m_options.walLimitBytes = 1;

    std::error_code ec;
    fs::path parent = fs::path(m_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    RescueLoneWal();

    if (!Open()) {
        if (m_openCorrupt) {
            std::string reason = m_openError;
            if (MoveAside()) {
                Log::Error("Preference store " + m_path + " is damaged (" + reason + "); it was moved to " +
                           m_movedAside + " and the game starts with empty preferences");
                if (!Open()) FailSaving(m_openCode, "create a new file (" + m_openError + ")");
            } else {
                m_saveError = "the save file is damaged and can't be replaced";
                Log::Error("Preference store " + m_path + " is damaged (" + reason +
                           ") and could not be moved aside; it is left untouched and preferences are "
                           "kept in memory only for this run");
            }
        } else {
            // SQLite names a read-only file and a read-only folder alike in some cases: look.
            const int code = fs::exists(m_path) && !FileWritable(m_path) ? SQLITE_READONLY : m_openCode;
            const std::string why = m_openError;
            const bool read = fs::exists(m_path) && OpenReadOnly();
            FailSaving(code, "open the file for writing (" + why + ")" +
                                 (read ? "; its values were read" : "; it could not be read either"));
        }
    } else if (sqlite3_db_readonly(m_db, "main") == 1) {
        FailSaving(FileWritable(m_path) ? SQLITE_READONLY_DIRECTORY : SQLITE_READONLY, "write the file");
        Close();
    }
    if (m_db && m_saveError.empty()) StartCheckpointer();
}

PreferenceStore::~PreferenceStore() {
    StopCheckpointer();
    ReportBackgroundError();
    // SQLite checkpoints the WAL into the file when it closes: with syncs, like every checkpoint.
    if (m_db) Exec("PRAGMA synchronous=NORMAL");
    Close();
}

bool PreferenceStore::Open() {
    m_openError.clear();
    m_openCode = 0;
    m_openCorrupt = false;
    m_values.clear();

    int rc = sqlite3_open_v2(m_path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, std::string what) {
        m_openError = what + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        m_openCode = code;
        m_openCorrupt = IsDamageCode(code);
        Close();
        m_values.clear();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(m_db, 1);
    // Only another process can hold the write lock (the checkpoint thread takes it only while the
    // main thread stays out): wait a little for it rather than fail, never long enough to freeze.
    sqlite3_busy_timeout(m_db, 100);

    // A new file gets small pages (an existing one keeps its own): each commit writes one page.
    Exec("PRAGMA page_size=1024");
    // journal_mode is the first statement that reads the file: a file that is no database fails here.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    std::string mode;
    if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return fail(rc, "journal mode");
    if (mode != "wal") {
        // A read-only file that is not in WAL mode yet cannot switch; it is read as it is.
        if (sqlite3_db_readonly(m_db, "main") == 1) return fail(SQLITE_READONLY, "journal mode");
        return fail(SQLITE_ERROR, "journal mode is " + mode + ", not wal");
    }
    // Commits never sync on this connection; the checkpoint thread syncs (see the header).
    if (!Exec("PRAGMA synchronous=OFF")) return fail(sqlite3_extended_errcode(m_db), "synchronous");
    m_mainSyncs = false;

    if (!LoadValues()) {
        Close();
        return false;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) return true; // the caller turns saving off

    if (!Exec(kCreateTable)) return fail(sqlite3_extended_errcode(m_db), "create table");
    rc = sqlite3_prepare_v3(m_db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
    if (sqlite3_prepare_v2(m_db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        m_pageSize = std::max(512, sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);

    // Checkpoints are the background thread's job; the hook only wakes it when the WAL grows.
    sqlite3_wal_autocheckpoint(m_db, 0);
    sqlite3_wal_hook(m_db, &PreferenceStore::OnWalCommit, this);
    return true;
}

bool PreferenceStore::OpenReadOnly() {
    // A folder that can't be written can't hold the WAL's side files either: the file is then read
    // as an unchanging one, without its WAL. The WAL is checkpointed when the game closes, so the
    // file holds the last run's values unless that run was killed.
    for (bool immutable : {false, true}) {
        const std::string name = immutable ? FileUri(m_path) + "?immutable=1" : m_path;
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
        if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) == SQLITE_OK) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, 100);
            if (LoadValues()) {
                Close(); // every read is served from memory; nothing is written this run
                if (immutable && fs::exists(m_path + "-wal"))
                    Log::Warning("Preference store " + m_path +
                                 ": read without its WAL file, the latest values may be missing");
                return true;
            }
        }
        Close();
        m_values.clear();
    }
    return false;
}

bool PreferenceStore::LoadValues() {
    m_values.clear();
    // A damaged page, index or free list shows in the quick check (fast for a table this small).
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &stmt, nullptr);
    std::string check;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        if (t && std::string_view(reinterpret_cast<const char*>(t)) != "ok")
            check += (check.empty() ? "" : "; ") + std::string(reinterpret_cast<const char*>(t));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        m_openError = std::string("integrity check: ") + sqlite3_errmsg(m_db);
        m_openCode = rc;
        m_openCorrupt = IsDamageCode(rc);
        return false;
    }
    if (!check.empty()) {
        m_openError = "integrity check failed: " + check.substr(0, 300);
        m_openCode = SQLITE_CORRUPT;
        m_openCorrupt = true;
        return false;
    }

    // Load the whole table into memory: reads never touch SQLite. A new file has no table yet.
    rc = sqlite3_prepare_v2(m_db, kSelectAll, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_stmt* exists = nullptr;
        bool hasTable = false;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE name = 'prefs'", -1, &exists,
                               nullptr) == SQLITE_OK)
            hasTable = sqlite3_step(exists) == SQLITE_ROW;
        sqlite3_finalize(exists);
        if (!hasTable) return true;
        // Our table name with other columns: a file that is not ours. Keep it, start afresh.
        m_openError = std::string("unexpected table layout: ") + sqlite3_errmsg(m_db);
        m_openCode = SQLITE_CORRUPT;
        m_openCorrupt = true;
        return false;
    }
    int skipped = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(stmt, 0);
        std::string key(k ? reinterpret_cast<const char*>(k) : "",
                        static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        int kind = sqlite3_column_int(stmt, 1);
        int type = sqlite3_column_type(stmt, 2);
        if (kind == static_cast<int>(Kind::Int) && type == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                ++skipped;
                continue;
            }
            m_values.emplace(std::move(key), static_cast<int>(v));
        } else if (kind == static_cast<int>(Kind::Float) &&
                   (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            m_values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(stmt, 2)));
        } else if (kind == static_cast<int>(Kind::Float) && type == SQLITE_NULL) {
            // SQLite stores NaN as NULL.
            m_values.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
        } else if (kind == static_cast<int>(Kind::String) && (type == SQLITE_TEXT || type == SQLITE_BLOB)) {
            const char* t = static_cast<const char*>(sqlite3_column_blob(stmt, 2));
            m_values.emplace(std::move(key),
                             std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2))));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        m_openError = std::string("read: ") + sqlite3_errmsg(m_db);
        m_openCode = rc;
        m_openCorrupt = IsDamageCode(rc);
        m_values.clear();
        return false;
    }
    if (skipped > 0)
        Log::Warning("Preference store " + m_path + ": ignored " + std::to_string(skipped) +
                     " entries with a bad kind or value");
    return true;
}

std::string PreferenceStore::AsideName() const {
    std::string base = m_path + ".corrupt-" + TimeStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1;
         fs::exists(target, ec) || fs::exists(target + "-wal", ec) || fs::exists(target + "-shm", ec); ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

bool PreferenceStore::MoveAside() {
    const std::string target = AsideName();
    std::error_code ec;
    fs::rename(m_path, target, ec);
    if (ec) {
        Log::Error("Cannot move " + m_path + " to " + target + ": " + ec.message());
        return false;
    }
    m_movedAside = target;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (!fs::exists(m_path + suffix, ec)) continue;
        fs::rename(m_path + suffix, target + suffix, ec);
        if (ec) {
            // A stale WAL must not be replayed into the new file: if it cannot move, the new store
            // stays in memory (Open would fail on it or pick it up).
            Log::Error("Cannot move " + m_path + suffix + " aside: " + ec.message());
            return false;
        }
    }
    return true;
}

void PreferenceStore::RescueLoneWal() {
    // SQLite would delete a WAL whose database is gone; it may hold the only copy of the last
    // writes, so it is kept beside the damaged-file copies instead.
    std::error_code ec;
    if (fs::exists(m_path, ec) || !fs::exists(m_path + "-wal", ec)) return;
    const std::string target = AsideName();
    fs::rename(m_path + "-wal", target + "-wal", ec);
    if (ec) {
        Log::Error("Preference store " + m_path +
                   ": a WAL file without its database could not be moved "
                   "aside: " +
                   ec.message());
        return;
    }
    if (fs::exists(m_path + "-shm", ec)) fs::rename(m_path + "-shm", target + "-shm", ec);
    m_movedAside = target + "-wal";
    Log::Warning("Preference store " + m_path +
                 ": a WAL file was found without its database; it was "
                 "moved to " +
                 m_movedAside + " and the game starts with empty preferences");
}

void PreferenceStore::Close() {
    if (m_upsert) sqlite3_finalize(m_upsert);
    m_upsert = nullptr;
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool PreferenceStore::Exec(const char* sql) {
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// ---- reads -------------------------------------------------------------------------------------

int PreferenceStore::GetInt(std::string_view key, int def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

std::optional<PreferenceStore::Kind> PreferenceStore::KindOf(std::string_view key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return static_cast<Kind>(it->second.index() + 1);
}

nlohmann::json PreferenceStore::Dump() const {
    // nlohmann::json objects keep their keys sorted.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : m_values) {
        if (const int* i = std::get_if<int>(&value))
            out[key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            out[key] = ShortestDouble(*f);
        else
            out[key] = std::get<std::string>(value);
    }
    return out;
}

// ---- writes ------------------------------------------------------------------------------------

bool PreferenceStore::SetInt(std::string_view key, int value) {
    return Write(key, value);
}
bool PreferenceStore::SetFloat(std::string_view key, float value) {
    return Write(key, value);
}
bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, std::string(value));
}

void PreferenceStore::Remember(std::string_view key) {
    auto it = m_values.find(key);
    Undo u{std::string(key), std::nullopt};
    if (it != m_values.end()) u.previous = it->second;
    m_undo.push_back(std::move(u));
}

void PreferenceStore::UndoTo(size_t mark) {
    while (m_undo.size() > mark) {
        Undo& u = m_undo.back();
        if (u.previous)
            m_values.insert_or_assign(std::move(u.key), std::move(*u.previous));
        else
            m_values.erase(u.key);
        m_undo.pop_back();
    }
}

void PreferenceStore::FailSaving(int rc, const std::string& what) {
    if (!m_saveError.empty()) return;
    m_saveError = SaveFailureReason(rc);
    const std::string detail = m_db ? std::string(": ") + sqlite3_errmsg(m_db) : "";
    Log::Error("Preference store " + m_path + ": can't " + what + detail + " (" + m_saveError +
               "); progress is kept in memory for this run and saving is tried again at the next start");
}

void PreferenceStore::Trace(const char* what, std::string_view key, const Value* value) const {
    if (!m_trace) return;
    std::string line = std::string("store\t") + what;
    if (value) {
        nlohmann::json v;
        if (const int* i = std::get_if<int>(value))
            v = *i;
        else if (const float* f = std::get_if<float>(value))
            v = ShortestDouble(*f);
        else
            v = std::get<std::string>(*value);
        line += "\t" + std::string(key) + "\t" + v.dump();
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_trace);
    std::fflush(m_trace);
}

bool PreferenceStore::BeginWrite() {
    // Stay out while the checkpoint thread looks at the WAL (a few microseconds).
    m_inWrite.store(true);
    if (m_resetting.load()) ++m_writesHeld;
    while (m_resetting.load()) {
        m_inWrite.store(false);
        while (m_resetting.load())
            std::this_thread::yield();
        m_inWrite.store(true);
    }
    // The checkpoint thread is syncing a zeroed WAL header: put the header back before this write's
    // frames follow it, so they are never lost with it (see EmptyWal). The emptying waits for a
    // later checkpoint then.
    if (m_headerZeroed.exchange(false)) {
        sqlite3_file* wal = WalFile(m_db);
        const int rc = wal ? wal->pMethods->xWrite(wal, m_walHeader, sizeof m_walHeader, 0) : SQLITE_IOERR;
        if (rc != SQLITE_OK) {
            FailSaving(rc, "write the WAL's header");
            return false;
        }
    }
    const bool sync = m_mustSync.load();
    if (sync != m_mainSyncs && Exec(sync ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF"))
        m_mainSyncs = sync;
    if (m_mainSyncs) ++m_mainThreadSyncs;
    return true;
}

void PreferenceStore::EndWrite() {
    m_lastWriteEnd.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                         std::memory_order_relaxed);
    m_inWrite.store(false);
}

bool PreferenceStore::Write(std::string_view key, Value value) {
    ReportBackgroundError();
    if (m_depth > 0) Remember(key);
    auto it = m_values.find(key);
    if (it == m_values.end())
        it = m_values.emplace(std::string(key), value).first;
    else
        it->second = value;
    if (!m_db) return m_saveError.empty(); // a memory store, or saving is off
    if (!m_saveError.empty()) return false;
    // Inside a group whose transaction SQLite ended after an error, nothing more reaches the file.
    if (m_depth > 0 && sqlite3_get_autocommit(m_db)) {
        FailSaving(SQLITE_ABORT, "go on with a group of writes");
        return false;
    }

    if (m_depth == 0) {
        if (!BeginWrite()) {
            EndWrite();
            return false;
        }
        Trace("try", key, &value);
    }
    sqlite3_reset(m_upsert);
    sqlite3_bind_text(m_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_upsert, 2, static_cast<int>(value.index()) + 1);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(m_upsert, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(m_upsert, 3, *f);
    } else {
        const std::string& str = std::get<std::string>(value);
        sqlite3_bind_text(m_upsert, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(m_upsert);
    if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(m_db);
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert); // the bound texts are ours only until we return
    if (m_depth == 0) EndWrite();
    if (rc == SQLITE_DONE) {
        m_dirty.store(true, std::memory_order_relaxed);
        if (m_depth == 0) Trace("ack");
        return true;
    }
    FailSaving(rc, "write \"" + std::string(key) + "\"");
    return false;
}

void PreferenceStore::Atomic(const std::function<void()>& fn) {
    if (!fn) return;
    const bool outer = m_depth == 0;
    const size_t mark = m_undo.size();
    const std::string savepoint = "prefs_group_" + std::to_string(m_depth);

    // The group goes to the file only while saving works; otherwise it is applied in memory alone.
    bool sql = m_db && m_saveError.empty() && !(m_depth > 0 && sqlite3_get_autocommit(m_db));
    bool holding = false; // this call holds the checkpoint thread off
    if (sql) {
        if (outer) {
            holding = true;
            sql = BeginWrite();
        }
        if (sql && !Exec(outer ? "BEGIN IMMEDIATE" : ("SAVEPOINT " + savepoint).c_str())) {
            FailSaving(sqlite3_extended_errcode(m_db), "start a group of writes");
            sql = false;
        }
    }
    auto stillOpen = [&] { return m_db && !sqlite3_get_autocommit(m_db); };
    auto finish = [&] {
        if (holding) EndWrite();
    };

    ++m_depth;
    try {
        fn();
    } catch (...) {
        --m_depth;
        if (sql && stillOpen()) {
            if (outer) {
                Exec("ROLLBACK");
            } else {
                Exec(("ROLLBACK TO " + savepoint).c_str());
                Exec(("RELEASE " + savepoint).c_str());
            }
        } else if (outer && stillOpen()) {
            Exec("ROLLBACK");
        }
        UndoTo(mark);
        finish();
        throw;
    }
    --m_depth;

    if (outer) {
        if (sql && m_saveError.empty()) {
            if (m_trace) {
                Trace("try-group");
                for (const Undo& u : m_undo)
                    if (auto it = m_values.find(u.key); it != m_values.end())
                        Trace("try", u.key, &it->second);
            }
            if (Exec("COMMIT")) {
                m_dirty.store(true, std::memory_order_relaxed);
                Trace("ack-group");
            } else {
                FailSaving(sqlite3_extended_errcode(m_db), "commit a group of writes");
                if (stillOpen()) Exec("ROLLBACK");
            }
        } else if (stillOpen()) {
            Exec("ROLLBACK"); // saving failed inside the group: none of it reaches the file
        }
        m_undo.clear();
        finish();
    } else if (sql && m_saveError.empty() && !Exec(("RELEASE " + savepoint).c_str())) {
        FailSaving(sqlite3_extended_errcode(m_db), "close a nested group of writes");
    }
}

// ---- checkpoints -------------------------------------------------------------------------------

int PreferenceStore::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<PreferenceStore*>(self);
    store->m_walFrames.store(pages);
    const bool full = pages >= store->m_options.checkpointPages;
    // Ask for more reserved space while half of it is still ahead.
    const int64_t reserve = store->m_options.walReserveBytes;
    const bool ask = reserve > 0 && store->WalBytes(pages) + reserve / 2 > store->m_walReserved.load() &&
                     !store->m_reserveAsked.exchange(true);
    // Once per request: a wake-up costs a system call, and may let the checkpoint thread run first.
    if ((full && !store->m_walFull.exchange(true)) || ask) store->Wake();
    return SQLITE_OK;
}

void PreferenceStore::Wake() {
    // The main thread never waits for the mutex: when the checkpoint thread holds it, it is awake and
    // looks at the flags before it waits again (at worst a wake-up is late by one wait).
    if (std::unique_lock lock(m_mutex, std::try_to_lock); lock.owns_lock()) lock.unlock();
    m_wake.notify_one();
}

void PreferenceStore::StartCheckpointer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_walFull.store(false);
    }
    m_checkpointer = std::thread([this] { CheckpointLoop(); });
}

void PreferenceStore::StopCheckpointer() {
    if (!m_checkpointer.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_checkpointer.join();
}

namespace {
sqlite3* OpenBackgroundConnection(const std::string& path, std::atomic<int>& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error.store(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // No busy waiting: a lock that is taken means "not now", never a wait.
    sqlite3_busy_timeout(db, 0);
    // A connection learns that the file is in WAL mode when it first reads it; until then a
    // checkpoint call does nothing at all. FULL: this connection's checkpoints sync.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        error.store(sqlite3_extended_errcode(db));
    return db;
}
} // namespace

void PreferenceStore::EnterReset() {
    // Announce, then look (the main thread does the same the other way round in BeginWrite). The
    // main thread's writes take microseconds: wait for it to be between two without holding it off
    // meanwhile, however long that takes (a group of writes can take longer).
    for (;;) {
        m_resetting.store(true);
        if (!m_inWrite.load()) return;
        m_resetting.store(false);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

bool PreferenceStore::EmptyWal(sqlite3* db, sqlite3* pin, int frames) {
    // The WAL's `frames` frames are all in the database and synced; the pin still keeps the main
    // connection from reusing the WAL in place. Reuse without a sync of its own is safe once the
    // WAL's header is zeros on the disk: no frame of the old WAL can then ever be replayed, whatever
    // order the disk keeps the main thread's unsynced writes in. So, with the main thread's writes
    // held off for a few microseconds each time:
    // 1. if it added no frame since the checkpoint, the header is zeroed (in the file's cache);
    // 2. the header is synced while the main thread writes on (a write coming meanwhile puts the
    //    header back first, in BeginWrite, so its frames never lie behind a zeroed header);
    // 3. if no write came in between, the pin is dropped: the next commit reuses the WAL. A write
    //    that changed nothing (no frame added) leaves the WAL wholly checkpointed: back to 1.
    // Releasing the pin while the WAL is wholly checkpointed and its header not zeroed on the disk
    // would let the main connection reuse it unsafely; the main connection then syncs (m_mustSync).
    sqlite3_file* wal = WalFile(db);
    auto zero = [&] {
        const bool ok = wal && wal->pMethods->xWrite(wal, kZeroHeader, sizeof kZeroHeader, 0) == SQLITE_OK;
        if (ok) m_headerZeroed.store(true);
        return ok;
    };
    // The header can't change while the pin is held (only reuse rewrites it): read it before the
    // main thread is held off, so that hold is as short as can be.
    const bool read = wal && wal->pMethods->xRead(wal, m_walHeader, sizeof m_walHeader, 0) == SQLITE_OK;
    EnterReset();
    if (m_walFrames.load() != frames || !read) {
        // The main thread wrote since: the WAL is not wholly checkpointed and can't be reused yet.
        const bool whole = m_walFrames.load() == frames;
        sqlite3_exec(pin, "COMMIT", nullptr, nullptr, nullptr);
        if (whole) m_mustSync.store(true);
        m_resetting.store(false);
        return false;
    }
    bool zeroed = zero();
    bool reset = false;
    for (int tries = 0; tries < 3; ++tries) {
        m_resetting.store(false);
        const bool synced = zeroed && wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL) == SQLITE_OK;
        EnterReset();
        if (m_headerZeroed.exchange(false)) {
            // No write came in since the header was zeroed.
            reset = synced;
            if (!synced && zeroed) wal->pMethods->xWrite(wal, m_walHeader, sizeof m_walHeader, 0);
            break;
        }
        if (m_walFrames.load() != frames) break; // the WAL is not wholly checkpointed any more
        zeroed = zero();
    }
    const bool whole = m_walFrames.load() == frames;
    sqlite3_exec(pin, "COMMIT", nullptr, nullptr, nullptr);
    if (reset) {
        m_walFrames.store(0);
        m_mustSync.store(false);
    } else if (whole) {
        // The header is not zeros on the disk (it was put back, or its sync failed).
        if (m_headerZeroed.exchange(false)) wal->pMethods->xWrite(wal, m_walHeader, sizeof m_walHeader, 0);
        m_mustSync.store(true);
    }
    m_resetting.store(false);
    if (reset) m_walResets.fetch_add(1);
    return reset;
}

bool PreferenceStore::EmptyWalHeld(sqlite3* db, sqlite3* pin) {
    // Under writes that never pause, no checkpoint ever sees every frame. Once the WAL has grown past
    // its limit it is emptied with the main thread's writes held off: what it added is checkpointed
    // (with syncs) while it waits, then the header is zeroed and synced.
    EnterReset();
    sqlite3_exec(pin, "COMMIT", nullptr, nullptr, nullptr);
    const int now = m_walFrames.load();
    int logFrames = 0, done = 0;
    const bool whole =
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done) == SQLITE_OK &&
        logFrames == now && done == logFrames;
    sqlite3_file* wal = WalFile(db);
    const bool reset = whole && wal &&
                       wal->pMethods->xWrite(wal, kZeroHeader, sizeof kZeroHeader, 0) == SQLITE_OK &&
                       wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL) == SQLITE_OK;
    if (reset) m_walFrames.store(0);
    // Not emptied: the main connection syncs when it reuses the WAL, until a later emptying works.
    if (whole) m_mustSync.store(!reset);
    m_resetting.store(false);
    if (reset) {
        m_walResets.fetch_add(1);
        m_heldResets.fetch_add(1);
    }
    return reset;
}

bool PreferenceStore::AwaitPause() const {
    for (int i = 0; i < 250; ++i) {
        if (MainThreadIdle()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return false;
}

bool PreferenceStore::MainThreadIdle() const {
    if (m_inWrite.load()) return false;
    const auto last = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(m_lastWriteEnd.load(std::memory_order_relaxed)));
    return std::chrono::steady_clock::now() - last > std::chrono::duration<double>(m_options.walIdleSeconds);
}

void PreferenceStore::ReserveWal() {
    // Main-thread commits then write into allocated space (see the header). The new space lies past
    // every frame; a file system without the call simply gets no reserve.
    m_reserveAsked.store(false);
    const int64_t reserve = m_options.walReserveBytes;
    if (reserve <= 0) return;
    const int64_t target = WalBytes(m_walFrames.load()) + reserve;
    if (target <= m_walReserved.load()) return;
    // Not asked again when the file system can't: the reserve is marked as reaching far enough.
    m_walReserved.store(Files::Reserve(m_path + "-wal", target) ? target
                                                                : std::numeric_limits<int64_t>::max());
}

void PreferenceStore::CheckpointLoop() {
    // Runs on its own thread with its own connections; it never logs (the log's listeners belong to
    // the main thread): failures are reported by the main thread on its next write.
    sqlite3* db = OpenBackgroundConnection(m_path, m_backgroundError);  // checkpoints
    sqlite3* pin = OpenBackgroundConnection(m_path, m_backgroundError); // holds a read snapshot
    sqlite3_stmt* read = nullptr;
    if (pin) sqlite3_prepare_v2(pin, "SELECT count(*) FROM prefs", -1, &read, nullptr);
    if (!db || !pin || !read) {
        sqlite3_finalize(read);
        sqlite3_close_v2(pin);
        sqlite3_close_v2(db);
        return;
    }

    const auto interval = std::chrono::duration<double>(m_options.checkpointIntervalSeconds);
    const auto minGap = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::min(interval, std::chrono::duration<double>(0.25)));
    auto lastCheckpoint = std::chrono::steady_clock::now() - minGap;
    ReserveWal();
    std::unique_lock lock(m_mutex);
    // Reserving WAL space is never made to wait for the checkpoints' pacing.
    auto serveReserve = [&] {
        if (!m_reserveAsked.load()) return;
        lock.unlock();
        ReserveWal();
        lock.lock();
    };
    while (!m_stop) {
        // While the WAL waits to be emptied the main thread syncs: try again soon then.
        const auto wait = m_mustSync.load() ? std::chrono::duration<double>(0.01) : interval;
        m_wake.wait_for(lock, wait, [this] { return m_stop || m_walFull.load() || m_reserveAsked.load(); });
        if (m_stop) break;
        serveReserve();
        const bool full = m_walFull.exchange(false);
        bool dirty = m_dirty.exchange(false);
        if (!full && !dirty && !m_mustSync.load()) continue;
        // Each checkpoint syncs twice, and the main thread's writes slow down while the disk syncs:
        // never more than a few a second, however fast the WAL grows.
        while (!m_stop && std::chrono::steady_clock::now() < lastCheckpoint + minGap) {
            m_wake.wait_until(lock, lastCheckpoint + minGap,
                              [this] { return m_stop || m_reserveAsked.load(); });
            serveReserve();
        }
        if (m_stop) break;
        lock.unlock();
        lastCheckpoint = std::chrono::steady_clock::now();
        // A checkpoint that a main-thread write overtook is tried again in the main thread's next
        // pause (each try syncs only what was written since the last one), a few times.
        for (int round = 0; round < 4; ++round) {
            // (Past the WAL's limit nothing waits: the WAL is emptied holding the writes off.)
            if (walBytes() < m_options.walLimitBytes && !AwaitPause() && round > 0) break;
            // A read snapshot on the second connection keeps the main thread from reusing the WAL in
            // place while this checkpoint may complete it (reuse needs every reader gone).
            const bool pinned = sqlite3_exec(pin, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                                sqlite3_step(read) == SQLITE_ROW;
            sqlite3_reset(read);
            // PASSIVE never waits for the writer: commits on the main thread go on during the
            // checkpoint, which then stops at the pin's snapshot.
            int logFrames = 0, done = 0;
            const int rc =
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
            if (rc == SQLITE_OK)
                m_checkpoints.fetch_add(1);
            else if ((rc & 0xff) != SQLITE_BUSY)
                m_backgroundError.store(rc);
            const bool ok = pinned && rc == SQLITE_OK && logFrames > 0;
            bool again = false;
            if (ok && walBytes() >= m_options.walLimitBytes) {
                EmptyWalHeld(db, pin);
            } else if (ok && done == logFrames) {
                again = !EmptyWal(db, pin, logFrames);
            } else {
                sqlite3_exec(pin, "COMMIT", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK && logFrames == 0)
                    m_mustSync.store(false); // an empty WAL has nothing to reuse in place
                else if (!pinned && rc == SQLITE_OK && done == logFrames)
                    m_mustSync.store(true); // wholly checkpointed without the pin: reuse must sync
                again = ok;
            }
            if (!again) break;
        }
        lock.lock();
    }
    lock.unlock();
    sqlite3_finalize(read);
    sqlite3_close_v2(pin);
    sqlite3_close_v2(db);
}

void PreferenceStore::CheckpointNow() {
    if (!m_db || !m_saveError.empty()) return;
    if (!BeginWrite()) {
        EndWrite();
        return;
    }
    Exec("PRAGMA synchronous=NORMAL");
    int logFrames = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    // A complete checkpoint leaves the WAL to be reused: keep syncing until the background thread
    // has emptied it.
    if (rc == SQLITE_OK && logFrames > 0 && done == logFrames) m_mustSync.store(true);
    Exec(m_mustSync.load() ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF");
    m_mainSyncs = m_mustSync.load();
    EndWrite();
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Log::Error("Preference store " + m_path + ": checkpoint failed: " + sqlite3_errstr(rc));
    if (m_mustSync.load()) {
        m_walFull.store(true);
        Wake();
    }
}

void PreferenceStore::ReportBackgroundError() {
    int rc = m_backgroundError.exchange(0, std::memory_order_relaxed);
    if (rc != 0)
        Log::Error("Preference store " + m_path + ": background checkpoint failed: " + sqlite3_errstr(rc));
}

} // namespace eng
