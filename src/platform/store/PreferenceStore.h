#pragma once
// The preference store: the game's persistent key/value settings, on SQLite in WAL mode.
//
// - Values are 32-bit ints, 32-bit floats or strings. A key holds one kind at a time: reading it as
//   another kind gives the caller's default; writing it with another kind replaces it.
// - Reads are served from an in-memory copy of the table (no SQL on the read path).
// - Every write is committed at once (autocommit, prepared statement). With synchronous=NORMAL a
//   commit does not fsync; the WAL is checkpointed (and fsynced) by a background thread, so no write
//   stalls a frame. Committed writes survive the process dying; power loss may drop the latest ones.
// - Atomic(fn) commits every write made inside fn in one transaction, or none of them.
// - A store file that is not a database or fails its integrity check is moved aside (never
//   overwritten) and the game starts with an empty store. A file that cannot be opened at all leaves
//   the store working in memory only, with an error in the log.
//
// Threads: every call is made on the main thread. Only the checkpoint thread runs beside it, on its
// own connection.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

/// A write of an atomic group, or the group's commit, failed; nothing of the group was applied.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PreferenceStore {
  public:
    /// Kind of a stored value; the numbers are the `kind` column of the table.
    enum class Kind : int { Int = 1, Float = 2, String = 3 };

    struct Options {
        /// Ask the checkpoint thread to run when the WAL holds at least this many pages (4 KiB each).
        int checkpointPages = 256;
        /// The checkpoint thread also runs this often (seconds, > 0) when anything was written.
        double checkpointIntervalSeconds = 1.0;
    };

    /// Opens (or creates) the store file at `path`; its folder is created when missing. An empty
    /// path makes a store that lives in memory only. Never throws for a bad file (see above).
    explicit PreferenceStore(std::string path);
    PreferenceStore(std::string path, Options options);

    /// Stops the checkpoint thread (joined) and closes the file (SQLite checkpoints it on close).
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    /// The stored kind of `key`, or nothing when the key was never written.
    std::optional<Kind> KindOf(std::string_view key) const;
    size_t size() const { return m_values.size(); }

    /// Each write is committed before it returns. Returns false (and logs) when the file could not
    /// be written; the value is kept in memory for this run. Inside Atomic a failed write throws
    /// StoreError instead, so the whole group is undone.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    /// Runs `fn`; every write it makes is committed in one transaction. When `fn` throws or the
    /// commit fails, none of its writes is applied (on disk or in memory) and the exception
    /// propagates (StoreError for a failed commit). A nested Atomic is part of the outer group; when
    /// the nested function throws, its own writes are undone, and the outer group goes on if the
    /// exception is caught inside it.
    void Atomic(const std::function<void()>& fn);
    bool InAtomic() const { return m_depth > 0; }

    /// Every key with its value, sorted by key: ints and floats as numbers, strings as strings.
    nlohmann::json Dump() const;

    /// Path of the store file ("" for a memory store).
    const std::string& path() const { return m_path; }
    /// True when writes reach a file (false for a memory store or a file that could not be opened).
    bool IsPersistent() const { return m_db != nullptr; }
    /// Where a damaged file was moved at open, or "" when none was.
    const std::string& movedAsidePath() const { return m_movedAside; }

    /// Checkpoints the WAL now, on the calling thread (tests and shutdown).
    void CheckpointNow();
    /// Number of checkpoints the background thread has run (tests and benchmarks).
    int backgroundCheckpoints() const { return m_checkpoints.load(); }

  private:
    using Value = std::variant<int, float, std::string>;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Undo {
        std::string key;
        std::optional<Value> previous; // nothing: the key did not exist
    };

    bool Open(); // one attempt; false with m_openError set when the file is unusable
    bool MoveAside();
    void Close();
    bool Write(std::string_view key, Value value);
    void Remember(std::string_view key);
    void UndoTo(size_t mark);
    bool Exec(const char* sql);
    void ReportBackgroundError();
    void StartCheckpointer();
    void StopCheckpointer();
    void CheckpointLoop();
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    std::string m_path;
    Options m_options;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> m_values;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    std::string m_openError;    // why the last Open failed
    bool m_openCorrupt = false; // the last Open failed because the file is damaged
    std::string m_movedAside;

    int m_depth = 0;          // nesting depth of Atomic
    std::vector<Undo> m_undo; // prior values of writes made inside Atomic

    // Checkpoint thread.
    std::thread m_checkpointer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;    // guarded by m_mutex
    bool m_walFull = false; // guarded by m_mutex
    std::atomic<bool> m_dirty{false};
    std::atomic<int> m_checkpoints{0};
    std::atomic<int> m_backgroundError{0}; // SQLite code of a failed background checkpoint
};

} // namespace eng
