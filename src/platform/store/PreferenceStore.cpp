#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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

} // namespace

PreferenceStore::PreferenceStore(std::string path) : PreferenceStore(std::move(path), Options{}) {}

PreferenceStore::PreferenceStore(std::string path, Options options)
    : m_path(std::move(path)), m_options(options) {
    if (m_path.empty()) return; // memory store
    if (m_options.checkpointPages < 1) m_options.checkpointPages = 1;
    if (!(m_options.checkpointIntervalSeconds > 0)) m_options.checkpointIntervalSeconds = 1.0;

    std::error_code ec;
    fs::path parent = fs::path(m_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    if (!Open()) {
        if (m_openCorrupt) {
            std::string reason = m_openError;
            if (MoveAside()) {
                Log::Error("Preference store " + m_path + " is damaged (" + reason + "); it was moved to " +
                           m_movedAside + " and the game starts with empty preferences");
                if (!Open())
                    Log::Error("Cannot create a new preference store " + m_path + ": " + m_openError +
                               "; preferences are kept in memory only for this run");
            } else {
                Log::Error("Preference store " + m_path + " is damaged (" + reason +
                           ") and could not be moved aside; it is left untouched and preferences are "
                           "kept in memory only for this run");
            }
        } else {
            Log::Error("Cannot open preference store " + m_path + ": " + m_openError +
                       "; preferences are kept in memory only for this run");
        }
    }
    if (m_db) StartCheckpointer();
}

PreferenceStore::~PreferenceStore() {
    StopCheckpointer();
    ReportBackgroundError();
    Close();
}

bool PreferenceStore::Open() {
    m_openError.clear();
    m_openCorrupt = false;
    m_values.clear();

    int rc = sqlite3_open_v2(m_path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, std::string what) {
        m_openError = what + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        m_openCorrupt = IsDamageCode(code);
        Close();
        m_values.clear();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(m_db, 1);
    // Only another process can hold the write lock (the checkpoint thread never takes it): wait
    // a little for it rather than fail, but never long enough to freeze the game.
    sqlite3_busy_timeout(m_db, 100);

    // journal_mode is the first statement that reads the file: a file that is no database fails here.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    std::string mode;
    if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return fail(rc, "journal mode");
    if (mode != "wal") return fail(SQLITE_ERROR, "journal mode is " + mode + ", not wal");
    if (!Exec("PRAGMA synchronous=NORMAL")) return fail(sqlite3_extended_errcode(m_db), "synchronous");

    // A damaged page, index or free list shows in the quick check (fast for a table this small).
    rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &stmt, nullptr);
    std::string check;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        if (t && std::string_view(reinterpret_cast<const char*>(t)) != "ok")
            check += (check.empty() ? "" : "; ") + std::string(reinterpret_cast<const char*>(t));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(rc, "integrity check");
    if (!check.empty()) {
        m_openError = "integrity check failed: " + check.substr(0, 300);
        Close();
        m_openCorrupt = true;
        return false;
    }

    if (!Exec(kCreateTable)) return fail(sqlite3_extended_errcode(m_db), "create table");

    // Load the whole table into memory: reads never touch SQLite.
    rc = sqlite3_prepare_v2(m_db, kSelectAll, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Our table name with other columns: a file that is not ours. Keep it, start afresh.
        m_openError = std::string("unexpected table layout: ") + sqlite3_errmsg(m_db);
        Close();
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
    if (rc != SQLITE_DONE) return fail(rc, "read");
    if (skipped > 0)
        Log::Warning("Preference store " + m_path + ": ignored " + std::to_string(skipped) +
                     " entries with a bad kind or value");

    rc = sqlite3_prepare_v3(m_db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");

    // Checkpoints are the background thread's job; the hook only wakes it when the WAL grows.
    sqlite3_wal_autocheckpoint(m_db, 0);
    sqlite3_wal_hook(m_db, &PreferenceStore::OnWalCommit, this);
    return true;
}

bool PreferenceStore::MoveAside() {
    std::string base = m_path + ".corrupt-" + TimeStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1;
         fs::exists(target, ec) || fs::exists(target + "-wal", ec) || fs::exists(target + "-shm", ec); ++n)
        target = base + "-" + std::to_string(n);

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

bool PreferenceStore::Write(std::string_view key, Value value) {
    ReportBackgroundError();
    if (m_depth > 0 && m_db && sqlite3_get_autocommit(m_db))
        throw StoreError("Preference store " + m_path +
                         ": the group's transaction was aborted by an earlier error");

    const size_t mark = m_undo.size();
    if (m_depth > 0) Remember(key);
    auto it = m_values.find(key);
    if (it == m_values.end())
        it = m_values.emplace(std::string(key), value).first;
    else
        it->second = value;
    if (!m_db) return true;

    sqlite3_reset(m_upsert);
    sqlite3_bind_text(m_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_upsert, 2, static_cast<int>(value.index()) + 1);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(m_upsert, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(m_upsert, 3, *f);
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text(m_upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert); // the bound texts are ours only until we return
    if (rc == SQLITE_DONE) {
        m_dirty.store(true, std::memory_order_relaxed);
        return true;
    }

    std::string msg =
        "Cannot write preference \"" + std::string(key) + "\" to " + m_path + ": " + sqlite3_errmsg(m_db);
    if (m_depth > 0) {
        UndoTo(mark); // memory matches the file again; the group is undone by Atomic
        throw StoreError(msg);
    }
    Log::Error(msg + " (the value is kept for this run only)");
    return false;
}

void PreferenceStore::Atomic(const std::function<void()>& fn) {
    if (!fn) return;
    const bool outer = m_depth == 0;
    const size_t mark = m_undo.size();
    const std::string savepoint = "prefs_group_" + std::to_string(m_depth);

    auto error = [&](const std::string& what) {
        return StoreError("Preference store " + m_path + ": " + what + ": " +
                          (m_db ? sqlite3_errmsg(m_db) : "no database"));
    };

    if (m_db && !Exec(outer ? "BEGIN IMMEDIATE" : ("SAVEPOINT " + savepoint).c_str()))
        throw error("cannot start a group of writes");
    ++m_depth;
    try {
        fn();
    } catch (...) {
        --m_depth;
        if (m_db) {
            if (outer) {
                if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
            } else {
                Exec(("ROLLBACK TO " + savepoint).c_str());
                Exec(("RELEASE " + savepoint).c_str());
            }
        }
        UndoTo(mark);
        throw;
    }
    --m_depth;

    if (!m_db) {
        if (outer) m_undo.clear();
        return;
    }
    if (outer) {
        if (!Exec("COMMIT")) {
            StoreError err = error("cannot commit a group of writes");
            if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
            UndoTo(mark);
            throw err;
        }
        m_undo.clear();
        m_dirty.store(true, std::memory_order_relaxed);
    } else if (!Exec(("RELEASE " + savepoint).c_str())) {
        StoreError err = error("cannot close a nested group of writes");
        Exec(("ROLLBACK TO " + savepoint).c_str());
        Exec(("RELEASE " + savepoint).c_str());
        UndoTo(mark);
        throw err;
    }
}

// ---- checkpoints -------------------------------------------------------------------------------

int PreferenceStore::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<PreferenceStore*>(self);
    if (pages >= store->m_options.checkpointPages) {
        {
            std::lock_guard lock(store->m_mutex);
            store->m_walFull = true;
        }
        store->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void PreferenceStore::StartCheckpointer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_walFull = false;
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

void PreferenceStore::CheckpointLoop() {
    // Runs on its own thread with its own connection; it never logs (the log's listeners belong to
    // the main thread): failures are reported by the main thread on its next write.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        m_backgroundError.store(rc);
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_busy_timeout(db, 1000);
    // A connection learns that the file is in WAL mode when it first reads it; until then a
    // checkpoint call does nothing at all.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_backgroundError.store(sqlite3_extended_errcode(db));

    const auto interval = std::chrono::duration<double>(m_options.checkpointIntervalSeconds);
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, interval, [this] { return m_stop || m_walFull; });
        if (m_stop) break;
        bool full = m_walFull;
        m_walFull = false;
        bool dirty = m_dirty.exchange(false);
        if (!full && !dirty) continue;
        lock.unlock();
        // PASSIVE never waits for the writer: commits on the main thread go on during the checkpoint.
        int logFrames = 0, done = 0;
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
        if (rc == SQLITE_OK)
            m_checkpoints.fetch_add(1);
        else if ((rc & 0xff) != SQLITE_BUSY)
            m_backgroundError.store(rc);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

void PreferenceStore::CheckpointNow() {
    if (!m_db) return;
    int logFrames = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Log::Error("Preference store " + m_path + ": checkpoint failed: " + sqlite3_errstr(rc));
}

void PreferenceStore::ReportBackgroundError() {
    int rc = m_backgroundError.exchange(0, std::memory_order_relaxed);
    if (rc != 0)
        Log::Error("Preference store " + m_path + ": background checkpoint failed: " + sqlite3_errstr(rc));
}

} // namespace eng
