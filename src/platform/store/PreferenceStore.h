#pragma once
// The preference store: the game's persistent key/value settings, on SQLite in WAL mode.
//
// - Values are 32-bit ints, 32-bit floats or strings. A key holds one kind at a time: reading it as
//   another kind gives the caller's default; writing it with another kind replaces it.
// - Reads are served from an in-memory copy of the table (no SQL on the read path).
//
// What it promises
// - Every write is committed before the call returns: once SetInt (or Atomic) has returned true, the
//   value survives the process being killed at any moment after.
// - Atomic(fn) commits every write made inside fn in one transaction, or none of them; a killed
//   process never leaves half a group on disk.
// - The main thread never waits for the disk to sync, nor for the checkpoint thread beyond a few
//   microseconds, except under writes that never pause (below). Its connection runs with
//   synchronous=OFF; the checkpoint thread does every sync: it syncs the WAL before and the database
//   after each checkpoint. Once a checkpoint has taken in the whole WAL, it overwrites the WAL's
//   header with zeros and syncs that, so that no old frame can ever be replayed when the main
//   connection then reuses the WAL in place without syncing (the one step that needs a sync of its
//   own to stay safe from reordered writes). A main-thread write that comes during that sync puts
//   the header back before its own frames follow it (a 32-byte write to the file's cache), and the
//   WAL is emptied after a later checkpoint instead. When the emptying cannot be done safely, the
//   main connection syncs its writes until it can (rare; logged nowhere, counted by mainThreadSyncs()).
// - A power loss or an operating-system crash keeps the file consistent and may drop the writes made
//   since the last checkpoint (at most about checkpointIntervalSeconds of them, a few a second at
//   most: each checkpoint syncs twice and writes slow down while the disk syncs).
// - The WAL is emptied (reused from its start) whenever the writes pause for about three syncs of
//   the disk (a checkpoint and the header's sync). Writes that never pause that long would grow it
//   for ever: once it holds walLimitBytes it is emptied with the main thread's writes held off for
//   three syncs, so it stays bounded and one write in that many waits a millisecond or more. The WAL
//   file keeps its largest size until the store closes (freeing disk blocks can take milliseconds).
// - The WAL file keeps disk space reserved ahead of its last frame (walReserveBytes), so a
//   main-thread commit writes into allocated space: allocating there waits for the disk's writeback
//   of the same file, which the checkpoint thread's syncs start.
// - New files use 1 KiB pages (a key and its value are small), so each commit adds about 1 KiB to
//   the WAL; older files keep the page size they were made with.
// - A store that cannot be written never stops the game: the first failed write (disk full, a
//   read-only file or folder, a disk error, another program holding the file) turns saving off for the
//   run, every value lives on in memory, saveError() says why (the log too) and the next start tries
//   the file again. Nothing is written after such a failure, so the file keeps the last state that
//   was fully saved. A file that can be read but not written is read: its values show.
// - A file that is not a database or fails its integrity check is moved aside (never overwritten,
//   prefs.db.corrupt-<time>, with its -wal and -shm files) and the game starts with an empty store. A
//   WAL file found without its database is moved aside the same way before the store opens.
//
// What it does not promise
// - A WAL file that belongs to another database (copied in by hand) is not detected; SQLite ignores
//   or applies it by its own rules.
// - Two processes on one file: the second one's writes may fail (the file is busy), which turns its
//   saving off for its run as above.
// - Values are not checked against any range; a damaged but readable value reads as it is stored.
//
// Threads: every call is made on the main thread. Only the checkpoint thread runs beside it, on its
// own connections.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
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

class PreferenceStore {
  public:
    /// Kind of a stored value; the numbers are the `kind` column of the table.
    enum class Kind : int { Int = 1, Float = 2, String = 3 };

    struct Options {
        /// Ask the checkpoint thread to run when the WAL holds at least this many pages (4 KiB each).
        int checkpointPages = 256;
        /// The checkpoint thread also runs this often (seconds, > 0) when anything was written.
        double checkpointIntervalSeconds = 1.0;
        /// Disk space the WAL file keeps reserved ahead of its last frame (bytes; 0: none).
        int64_t walReserveBytes = 4 << 20;
        /// The main thread counts as between writes after this long without one (seconds):
        /// checkpoints start then, so that they see every frame.
        double walIdleSeconds = 0.00005;
        /// Once the WAL holds this many bytes it is emptied even while writes never pause (see above).
        /// Far above what a game writes between two pauses (about 1 KiB a write).
        int64_t walLimitBytes = int64_t{64} << 20;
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

    /// Each write is committed before it returns. Returns false when the file could not be written
    /// (saving is then off for the run, see saveError()); the value is kept in memory either way.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    /// Runs `fn`; every write it makes is committed in one transaction. When `fn` throws, none of
    /// its writes is applied (on disk or in memory) and the exception propagates. When the file
    /// cannot take the group, the group is applied in memory only and saving is off for the run
    /// (nothing throws). A nested Atomic is part of the outer group; when the nested function throws,
    /// its own writes are undone, and the outer group goes on if the exception is caught inside it.
    void Atomic(const std::function<void()>& fn);
    bool InAtomic() const { return m_depth > 0; }

    /// Every key with its value, sorted by key: ints and floats as numbers, strings as strings.
    nlohmann::json Dump() const;

    /// Path of the store file ("" for a memory store).
    const std::string& path() const { return m_path; }
    /// True when writes reach a file (false for a memory store, a file that could not be opened or
    /// written, or a read-only one).
    bool IsPersistent() const { return m_db != nullptr && m_saveError.empty(); }
    /// Why values are not saved this run, in words for the player ("the disk is full"); "" while
    /// they are, and for a store made to live in memory.
    const std::string& saveError() const { return m_saveError; }
    /// The game shows the save notice once a run: whoever shows it marks it shown.
    bool saveNoticeShown() const { return m_saveNoticeShown; }
    void MarkSaveNoticeShown() { m_saveNoticeShown = true; }
    /// Where a damaged file was moved at open, or "" when none was.
    const std::string& movedAsidePath() const { return m_movedAside; }

    /// Traces every write to `out` (nullptr: off), one line each, flushed: "store\ttry\tKEY\tVALUE"
    /// before a write goes to the file and "store\tack" once it is committed; a group lists its
    /// writes after "store\ttry-group" and ends with "store\tack-group". VALUE is JSON. For the
    /// crash tests, which kill the game and check that every acknowledged write is in the file.
    void SetTrace(std::FILE* out) { m_trace = out; }

    /// Checkpoints the WAL now, on the calling thread, with syncs (tests and shutdown).
    void CheckpointNow();
    /// Number of checkpoints the background thread has run (tests and benchmarks).
    int backgroundCheckpoints() const { return m_checkpoints.load(); }
    /// Number of times the background thread emptied the WAL (tests and benchmarks).
    int walResets() const { return m_walResets.load(); }
    /// Number of main-thread writes made with syncs on, because the WAL could not be emptied in time.
    int mainThreadSyncs() const { return m_mainThreadSyncs; }
    /// Number of times the WAL was emptied while holding the main thread's writes off, under writes
    /// that never pause (tests and benchmarks; included in walResets()).
    int heldResets() const { return m_heldResets.load(); }
    /// Number of main-thread writes (or groups) that waited for the checkpoint thread's hold.
    int writesHeld() const { return m_writesHeld; }
    /// Bytes of the WAL in use (its header and frames; the file may be larger, see walReserveBytes).
    int64_t walBytes() const { return WalBytes(m_walFrames.load()); }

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
    bool OpenReadOnly();
    bool LoadValues(); // quick check and the whole table into m_values, from m_db
    std::string AsideName() const;
    bool MoveAside();
    void RescueLoneWal();
    void Close();
    void FailSaving(int rc, const std::string& what);
    bool BeginWrite(); // false when the write must not go on (saving is off then)
    void EndWrite();
    bool Write(std::string_view key, Value value);
    void Remember(std::string_view key);
    void UndoTo(size_t mark);
    bool Exec(const char* sql);
    void ReportBackgroundError();
    void StartCheckpointer();
    void StopCheckpointer();
    void CheckpointLoop();
    void EnterReset();
    bool EmptyWal(sqlite3* checkpointDb, sqlite3* pinDb, int frames);
    bool EmptyWalHeld(sqlite3* checkpointDb, sqlite3* pinDb);
    bool MainThreadIdle() const;
    bool AwaitPause() const; // waits up to 5 ms for the main thread to be between writes
    void ReserveWal();
    int64_t WalBytes(int frames) const { return 32 + static_cast<int64_t>(frames) * (24 + m_pageSize); }
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);
    void Wake(); // wakes the checkpoint thread

    std::string m_path;
    Options m_options;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> m_values;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    std::string m_openError;    // why the last Open failed
    int m_openCode = 0;         // its SQLite code
    bool m_openCorrupt = false; // the last Open failed because the file is damaged
    std::string m_movedAside;
    std::string m_saveError; // why nothing is saved this run; "" while saving works
    bool m_saveNoticeShown = false;
    std::FILE* m_trace = nullptr;
    void Trace(const char* what, std::string_view key = {}, const Value* value = nullptr) const;
    bool m_mainSyncs = false; // the main connection's synchronous setting is NORMAL (else OFF)
    int m_mainThreadSyncs = 0;
    int m_writesHeld = 0;

    int m_depth = 0;          // nesting depth of Atomic
    std::vector<Undo> m_undo; // prior values of writes made inside Atomic

    // Checkpoint thread.
    std::thread m_checkpointer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;                // guarded by m_mutex
    std::atomic<bool> m_walFull{false}; // the WAL holds checkpointPages: a checkpoint is asked for
    std::atomic<bool> m_dirty{false};
    std::atomic<int> m_checkpoints{0};
    std::atomic<int> m_backgroundError{0}; // SQLite code of a failed background checkpoint
    std::atomic<int> m_walResets{0};
    // Hand-over between the main thread's writes and the checkpoint thread's WAL reset (both sides
    // announce themselves first, then look at the other: sequentially consistent atomics).
    std::atomic<bool> m_inWrite{false};      // the main thread is inside a write or a group
    std::atomic<bool> m_resetting{false};    // the checkpoint thread is emptying the WAL
    std::atomic<bool> m_mustSync{false};     // the WAL is checkpointed but not emptied: main syncs
    std::atomic<int> m_walFrames{0};         // frames in the WAL after the main thread's last commit
    std::atomic<int64_t> m_lastWriteEnd{0};  // steady-clock ticks when the main thread's last write ended
    std::atomic<int64_t> m_walReserved{0};   // the WAL file has space up to here (bytes)
    std::atomic<bool> m_reserveAsked{false}; // the main thread asks the checkpoint thread to reserve more
    std::atomic<int> m_heldResets{0};
    std::atomic<bool> m_headerZeroed{false}; // the WAL's header is zeros and m_walHeader holds it
    unsigned char m_walHeader[32] = {};      // written before m_headerZeroed is set, read after
    int m_pageSize = 4096;                   // of the open file; set before the checkpoint thread starts
};

} // namespace eng
