// The preference store against a real SQLite file in a temporary folder.
#include "platform/store/PreferenceStore.h"
#include "platform/core/Log.h"
#include "platform/store/Prefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "store/ShimVfs.h"

namespace fs = std::filesystem;
using eng::PreferenceStore;

namespace {

/// File permissions bind root too while this lives: on this thread (and threads it starts), file
/// access is checked as the unprivileged user "nobody". Does nothing for an unprivileged run.
class AsAnotherUser {
  public:
    // On Linux, moving the file system user from 0 to another id also drops the capabilities that
    // let root ignore file modes; without that, the read-only cases would still be writable for a
    // root run.
    AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    // The effective user was never changed, so geteuid() still tells a root run apart here, and
    // setting the file system user back to 0 restores root's file access.
    ~AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
};

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal. Each test gets a folder of its own.
        char tmpl[] = "/tmp/stuntcar-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_path = (m_dir / "prefs.db").string();
    }
    void TearDown() override {
        // A test that stops early can leave the folder at 0555, where entries can't be deleted, so
        // the permissions are opened first. The error_code overloads keep a failed cleanup from
        // throwing.
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::all, ec);
        fs::remove_all(m_dir, ec);
    }
    // Gives the raw bytes, or an empty string when the file can't be opened, so callers that need
    // the file to exist check the result for emptiness.
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    /// Files in the folder whose name starts with "prefs.db.corrupt-".
    std::vector<fs::path> MovedAside() const {
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test. Folder order is unspecified, so callers first check that exactly one file was
        // found.
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }

    fs::path m_dir;
    std::string m_path;
};

// The first store is closed by its scope before the second opens the same path, so the values read
// below must have come from the file.
TEST_F(StoreTest, ValuesSurviveReopening) {
    {
        PreferenceStore store(m_path);
        ASSERT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.SetInt("TotalCoins", 12500));
        EXPECT_TRUE(store.SetInt("LockLevelID1", 0));
        EXPECT_TRUE(store.SetInt("Negative", -7));
        EXPECT_TRUE(store.SetFloat("BMinutes3", 1.0f));
        EXPECT_TRUE(store.SetFloat("BSeconds3", 0.1f));
        EXPECT_TRUE(store.SetString("From", "Home"));
        EXPECT_TRUE(store.SetString("Empty", ""));
        // The length is given because building the string from the literal alone would stop at the
        // zero byte and store just "a".
        EXPECT_TRUE(store.SetString("Bytes", std::string("a\0b", 3)));
        EXPECT_TRUE(store.SetInt("TotalCoins", 12000)); // overwrite
    }
    PreferenceStore store(m_path);
    EXPECT_EQ(store.GetInt("TotalCoins"), 12000);
    // The default differs from the stored value: a lost key would read as 1, while the saved 0
    // must come back as 0.
    EXPECT_EQ(store.GetInt("LockLevelID1", 1), 0);
    EXPECT_EQ(store.GetInt("Negative"), -7);
    EXPECT_EQ(store.GetFloat("BMinutes3"), 1.0f);
    EXPECT_EQ(store.GetFloat("BSeconds3"), 0.1f);
    EXPECT_EQ(store.GetString("From"), "Home");
    EXPECT_EQ(store.GetString("Empty", "x"), "");
    EXPECT_EQ(store.GetString("Bytes"), std::string("a\0b", 3));
    // Nine writes leave eight keys, because the second TotalCoins write replaces the first.
    EXPECT_EQ(store.size(), 8u);

    // The dump lists keys in order, numbers as numbers (floats in their short form).
    nlohmann::json dump = store.Dump();
    // Widening 0.1f to a double would print 0.10000000149011612, so the dump has to shorten floats
    // itself. The zero byte inside "Bytes" appears as a JSON escape.
    EXPECT_EQ(dump.dump(), R"({"BMinutes3":1.0,"BSeconds3":0.1,"Bytes":"a\u0000b","Empty":"","From":"Home",)"
                           R"("LockLevelID1":0,"Negative":-7,"TotalCoins":12000})");
}

TEST_F(StoreTest, WritesOfAChildProcessSurviveItsDeath) {
    // The fork comes before a store is opened in this process, because an SQLite connection must
    // not be carried across a fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child writes and dies at once: no destructor, no close, no checkpoint.
        auto* store = new PreferenceStore(m_path);
        // The child reports through its exit status, since a failed expectation there would not
        // reach the parent's test result.
        bool ok = store->SetInt("TotalCoins", 777) && store->SetString("From", "Level");
        store->Atomic([&] {
            store->SetInt("Car4", 3);
            store->SetInt("CarID", 4);
        });
        // _exit skips destructors and exit handlers, so the parent finds just what the write calls
        // and the group had already put in the files.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code means something only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    PreferenceStore store(m_path);
    EXPECT_EQ(store.GetInt("TotalCoins"), 777);
    EXPECT_EQ(store.GetString("From"), "Level");
    EXPECT_EQ(store.GetInt("Car4"), 3);
    EXPECT_EQ(store.GetInt("CarID"), 4);
}

// The defaults are chosen to differ from the stored values, so a silent conversion can't pass for
// a default.
TEST_F(StoreTest, MissingKeysAndOtherKindsGiveTheReadersDefault) {
    PreferenceStore store(m_path);
    store.SetInt("Sound", 0);
    store.SetFloat("BMinutes0", 2.f);
    store.SetString("displayAd", "Admob");

    // Never written: each reader's own default.
    EXPECT_EQ(store.GetInt("GameOverCount_L3", 2), 2);
    EXPECT_EQ(store.GetInt("TotalCoins"), 0);
    EXPECT_EQ(store.GetFloat("SSeconds9"), 0.f);
    EXPECT_EQ(store.GetString("From", "Splash"), "Splash");
    EXPECT_EQ(store.GetString("HaveAd", "0"), "0");

    // Written as one kind, read as another: the default, not a conversion.
    EXPECT_EQ(store.GetString("Sound", "def"), "def");
    EXPECT_EQ(store.GetFloat("Sound", 9.f), 9.f);
    EXPECT_EQ(store.GetInt("BMinutes0", 5), 5);
    EXPECT_EQ(store.GetString("BMinutes0", "x"), "x");
    EXPECT_EQ(store.GetInt("displayAd", 1), 1);
    // The mismatched reads above must leave the entry alone: the stored 0 still comes back instead
    // of the default 1.
    EXPECT_EQ(store.GetInt("Sound", 1), 0);

    // Writing another kind replaces the key, also on disk.
    store.SetString("Sound", "on");
    // The key now holds text, so the integer reader falls back to 1; a leftover integer entry
    // would give 0.
    EXPECT_EQ(store.GetInt("Sound", 1), 1);
    EXPECT_EQ(store.GetString("Sound"), "on");
}

TEST_F(StoreTest, KindReplacementPersists) {
    {
        PreferenceStore store(m_path);
        store.SetInt("Key", 5);
        store.SetFloat("Key", 2.5f);
        // SQLite turns a NaN bound as a floating-point value into NULL, so NaN needs a round trip
        // of its own. If it were lost, the reader below would return its default 0.
        store.SetFloat("NaN", std::nanf(""));
    }
    PreferenceStore store(m_path);
    EXPECT_EQ(store.KindOf("Key"), PreferenceStore::Kind::Float);
    EXPECT_EQ(store.GetFloat("Key"), 2.5f);
    EXPECT_EQ(store.GetInt("Key", -1), -1);
    EXPECT_TRUE(std::isnan(store.GetFloat("NaN", 0.f)));
}

TEST_F(StoreTest, AGroupThatThrowsAppliesNothing) {
    {
        PreferenceStore store(m_path);
        store.SetInt("TotalCoins", 100);
        // Coins go from 100 to 40 inside the group and must be back at 100 once the exception has
        // passed through Atomic to the caller.
        EXPECT_THROW(store.Atomic([&] {
            store.SetInt("TotalCoins", 40); // a purchase: coins and the item
            store.SetInt("Car3", 3);
            store.SetString("From", "Home");
            throw std::runtime_error("purchase failed");
        }),
                     std::runtime_error);
        EXPECT_FALSE(store.InAtomic());
        EXPECT_EQ(store.GetInt("TotalCoins"), 100);
        // Asking for the kind separates a key that was removed again from one that was left behind
        // holding a default-like value.
        EXPECT_FALSE(store.KindOf("Car3").has_value());
        EXPECT_FALSE(store.KindOf("From").has_value());
        // The store takes writes normally after the failed group.
        EXPECT_TRUE(store.SetInt("Sound", 1));
    }
    // Reopening shows that the rollback holds for the file as well as for memory, and that the
    // later single write was saved.
    PreferenceStore store(m_path);
    EXPECT_EQ(store.GetInt("TotalCoins"), 100);
    EXPECT_FALSE(store.KindOf("Car3").has_value());
    EXPECT_EQ(store.GetInt("Sound"), 1);
}

TEST_F(StoreTest, AGroupCommitsAllItsWritesAndNestedGroupsJoinIt) {
    {
        PreferenceStore store(m_path);
        store.SetInt("TotalCoins", 100);
        store.Atomic([&] {
            store.SetInt("TotalCoins", 40);
            store.Atomic([&] { store.SetInt("Car3", 3); }); // joins the outer group
            try {
                // The inner group has an undo point of its own. Coins go 100, 40, then 0 in here,
                // and return to 40, the value at the start of this inner group, not to the outer
                // group's 100. Car3, written by the earlier nested group, stays.
                store.Atomic([&] {
                    store.SetInt("Car4", 3);
                    store.SetInt("TotalCoins", 0);
                    throw std::runtime_error("inner");
                });
            } catch (const std::runtime_error&) {
            }
            // The failed inner group left nothing behind; the outer one goes on.
            EXPECT_EQ(store.GetInt("TotalCoins"), 40);
            EXPECT_FALSE(store.KindOf("Car4").has_value());
            store.SetInt("CarID", 3);
        });
    }
    // Car3 and CarID were written at different depths but are saved by the one outer commit, while
    // Car4 must not reach the file.
    PreferenceStore store(m_path);
    EXPECT_EQ(store.GetInt("TotalCoins"), 40);
    EXPECT_EQ(store.GetInt("Car3"), 3);
    EXPECT_EQ(store.GetInt("CarID"), 3);
    EXPECT_FALSE(store.KindOf("Car4").has_value());
}

TEST_F(StoreTest, AFailedWriteTurnsSavingOffAndKeepsEveryValueInMemory) {
    {
        // A trigger in the file refuses one key: a real write that fails.
        PreferenceStore create(m_path);
        create.SetInt("TotalCoins", 100);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    // The trigger is stored in the database itself, so it still acts on the connections that the
    // store opens later, in both rounds of the loop.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'Bad'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // Both rounds can start from 100 coins because neither may save anything: a round that leaked
    // a write would also upset the next one.
    for (bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup ? "in a group" : "alone");
        {
            PreferenceStore store(m_path);
            ASSERT_TRUE(store.saveError().empty());
            eng::LogCapture log;
            if (inGroup) {
                // The refused write comes between two good ones. TotalCoins has already been
                // written as 0 when "Bad" fails, so that earlier write has to be dropped from the
                // file while memory keeps all three.
                store.Atomic([&] {
                    store.SetInt("TotalCoins", 0);
                    EXPECT_FALSE(store.SetInt("Bad", 2));
                    store.SetInt("Car2", 3);
                });
            } else {
                // Here the failure comes before the group, so the whole group runs with saving
                // already off and changes memory alone.
                EXPECT_FALSE(store.SetInt("Bad", 2));
                store.Atomic([&] {
                    store.SetInt("TotalCoins", 0);
                    store.SetInt("Car2", 3);
                });
            }
            // Later writes also go unsaved, but the player's log gets a single message for the
            // whole run.
            EXPECT_EQ(log.Count("can't "), 1u);
            EXPECT_TRUE(log.Contains("progress is kept in memory for this run"));
            EXPECT_FALSE(store.saveError().empty());
            EXPECT_FALSE(store.IsPersistent());
            // Everything lives on in memory; nothing more reaches the file this run.
            EXPECT_EQ(store.GetInt("TotalCoins"), 0);
            EXPECT_EQ(store.GetInt("Bad"), 2);
            EXPECT_EQ(store.GetInt("Car2"), 3);
            // The return value tells whether the write was saved, not whether it was taken: it is
            // false here, yet the next read gives 3.
            EXPECT_FALSE(store.SetInt("Car5", 3));
            EXPECT_EQ(store.GetInt("Car5"), 3);
        }
        // The previous store has been destroyed by now, so this also checks that closing it did
        // not write the memory-only values out.
        PreferenceStore store(m_path); // the next start tries again, from the last saved state
        EXPECT_TRUE(store.saveError().empty());
        EXPECT_EQ(store.GetInt("TotalCoins"), 100);
        EXPECT_FALSE(store.KindOf("Bad").has_value());
        EXPECT_FALSE(store.KindOf("Car2").has_value());
        EXPECT_FALSE(store.KindOf("Car5").has_value());
    }
}

TEST_F(StoreTest, AGroupThatCannotStartRunsInMemory) {
    PreferenceStore store(m_path);
    store.SetInt("TotalCoins", 100);
    // Another process holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first write
    // and leave the store free to start its group.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    eng::LogCapture log;
    // The body must still run when the transaction can't begin, or the game would lose the change:
    // coins go from 100 to 50 in memory.
    store.Atomic([&] { store.SetInt("TotalCoins", 50); });
    EXPECT_FALSE(store.InAtomic());
    EXPECT_EQ(store.GetInt("TotalCoins"), 50);
    EXPECT_EQ(store.saveError(), "the save file is in use by another program");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A group that throws is still undone in memory.
    EXPECT_THROW(store.Atomic([&] {
        // There is no database transaction to roll back any more, so the undo has to come from the
        // store's own memory: 50 becomes 1 and then 50 again.
        store.SetInt("TotalCoins", 1);
        throw std::runtime_error("x");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.GetInt("TotalCoins"), 50);
}

TEST_F(StoreTest, AFullDiskTurnsSavingOffAndTheFileKeepsTheLastSavedState) {
    // Declared outside the inner scope so that it outlives the first store and is still in place
    // when the file is opened again.
    testing_store::ShimVfs vfs;
    {
        PreferenceStore store(m_path);
        ASSERT_TRUE(store.IsPersistent());
        // This group is committed while there is room and sets the state that the file must fall
        // back to: 700 coins and Car1.
        store.Atomic([&] {
            store.SetInt("TotalCoins", 700);
            store.SetInt("Car1", 3);
        });
        vfs.full = true;
        eng::LogCapture log;
        // A purchase as the disk fills: both values move together in memory, neither on disk.
        store.Atomic([&] {
            // Memory ends with 200 coins and Car2, the file with 700 and no Car2. A mix, such as
            // 200 coins without the car, would mean that the group was split.
            store.SetInt("TotalCoins", 200);
            store.SetInt("Car2", 3);
        });
        EXPECT_EQ(store.saveError(), "the disk is full");
        EXPECT_TRUE(log.Contains("the disk is full"));
        vfs.full = false; // room again: still off until the next start
        // Saving now could put Car3 in the file without the purchase before it, so the store keeps
        // refusing even though the disk has room.
        EXPECT_FALSE(store.SetInt("Car3", 3));
        EXPECT_EQ(store.GetInt("TotalCoins"), 200);
        EXPECT_EQ(store.GetInt("Car2"), 3);
    }
    PreferenceStore store(m_path);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.GetInt("TotalCoins"), 700);
    EXPECT_EQ(store.GetInt("Car1"), 3);
    EXPECT_FALSE(store.KindOf("Car2").has_value());
    EXPECT_FALSE(store.KindOf("Car3").has_value());
}

TEST_F(StoreTest, AReadOnlyStoreShowsItsValuesAndKeepsNewOnesInMemory) {
    // The reason is matched as a part of the error text. With both file and folder read-only, "the
    // save" accepts either wording. The file mode is unused when hasFile is false.
    struct Case {
        const char* name;
        mode_t fileMode, folderMode;
        bool hasFile;
        const char* reason;
    } cases[] = {
        {"read-only file", 0444, 0755, true, "the save file is read-only"},
        {"read-only folder", 0666, 0555, true, "the save folder can't be written"},
        {"read-only file in a read-only folder", 0444, 0555, true, "the save"},
        {"no file yet in a read-only folder", 0, 0555, false, "the save folder can't be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions are opened before removal, so each case starts from an empty folder whatever
        // modes the folder had before.
        fs::permissions(m_dir, fs::perms::all);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        if (c.hasFile) {
            PreferenceStore store(m_path);
            store.SetInt("TotalCoins", 1234);
            store.SetString("From", "Splash");
        }
        // SQLite removes the WAL when the last connection closes. With none left, the main file
        // holds all the values and comparing its bytes alone is enough.
        ASSERT_FALSE(fs::exists(m_path + "-wal")); // closed cleanly
        if (c.hasFile) fs::permissions(m_path, static_cast<fs::perms>(c.fileMode));
        fs::permissions(m_dir, static_cast<fs::perms>(c.folderMode));
        const std::string before = c.hasFile ? ReadFile(m_path) : "";
        {
            // Created before the store, so the store opens its files and starts any thread under
            // the restricted user, and destroyed after it, so closing is restricted too.
            AsAnotherUser user; // permissions bind root too
            eng::LogCapture log;
            PreferenceStore store(m_path);
            EXPECT_NE(store.saveError().find(c.reason), std::string::npos) << store.saveError();
            EXPECT_TRUE(log.Contains("saving is tried again at the next start"));
            EXPECT_FALSE(store.IsPersistent());
            // The default -1 tells an unreadable file from a read one: 1234 must show where a file
            // exists, and -1 where none does.
            EXPECT_EQ(store.GetInt("TotalCoins", -1), c.hasFile ? 1234 : -1);
            EXPECT_EQ(store.GetString("From"), c.hasFile ? "Splash" : "");
            EXPECT_FALSE(store.SetInt("TotalCoins", 99));
            store.Atomic([&] { store.SetInt("Car2", 3); });
            EXPECT_EQ(store.GetInt("TotalCoins"), 99);
            EXPECT_EQ(store.GetInt("Car2"), 3);
        }
        fs::permissions(m_dir, fs::perms::all);
        if (c.hasFile) {
            // Byte equality also rules out changes that no reader would notice, such as a
            // rewritten header.
            EXPECT_EQ(ReadFile(m_path), before);
            fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write);
        } else {
            EXPECT_FALSE(fs::exists(m_path));
        }
    }
}

TEST_F(StoreTest, AWalFileWithoutItsDatabaseIsKeptAside) {
    std::string wal;
    {
        PreferenceStore store(m_path);
        store.SetInt("TotalCoins", 5);
        // The log has to be copied while the store is open, because a clean close moves its
        // content into the database and deletes it.
        wal = ReadFile(m_path + "-wal");
    }
    ASSERT_FALSE(wal.empty());
    fs::remove(m_path);
    // Only the log is put back, which leaves it with no database to belong to. SQLite would not
    // recover its pages into a new file, so the store has to preserve it itself.
    WriteFile(m_path + "-wal", wal);
    eng::LogCapture log;
    PreferenceStore store(m_path);
    EXPECT_TRUE(log.Contains("was found without its database"));
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.IsPersistent());
    auto aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].string(), store.movedAsidePath());
    // The name keeps its "-wal" ending, which shows what kind of file was set aside.
    EXPECT_EQ(aside[0].string().substr(aside[0].string().size() - 4), "-wal");
    EXPECT_EQ(ReadFile(aside[0]), wal);
}

TEST_F(StoreTest, TheMainThreadNeverSyncsAndTheWalIsEmptiedInTheBackground) {
    testing_store::ShimVfs vfs;
    PreferenceStore::Options options;
    // Eight pages and five milliseconds make checkpoints frequent enough to reach 20 WAL resets
    // within the time limit.
    options.checkpointPages = 8;
    options.checkpointIntervalSeconds = 0.005;
    {
        PreferenceStore store(m_path, options);
        // Opening may sync on this thread, so that count is taken as the baseline and only later
        // syncs are judged.
        const int syncsAtOpen = vfs.syncsHere.load();
        using Clock = std::chrono::steady_clock;
        // Paced writes and groups, so checkpoints complete and the WAL is emptied and reused often.
        for (auto start = Clock::now();
             store.walResets() < 20 && Clock::now() - start < std::chrono::seconds(20);) {
            for (int i = 0; i < 20; ++i)
                store.SetInt("key" + std::to_string(i), i);
            store.Atomic([&] {
                store.SetInt("TotalCoins", store.GetInt("TotalCoins") + 1);
                store.SetInt("Car1", 3);
            });
            // The pause leaves the checkpoint thread moments without new frames, in which it can
            // finish and the WAL can start over.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(store.walResets(), 20);
        // The store's own counter is checked against what the file layer saw, so the limit on the
        // next line can rest on it.
        EXPECT_EQ(vfs.syncsHere.load() - syncsAtOpen, store.mainThreadSyncs());
        EXPECT_LE(store.mainThreadSyncs(), 2); // only when an emptying was refused
        EXPECT_GT(vfs.syncsElsewhere.load(), 0);
    }
    PreferenceStore store(m_path);
    EXPECT_EQ(store.GetInt("key19"), 19);
    EXPECT_GT(store.GetInt("TotalCoins"), 0);
}

TEST_F(StoreTest, AWriteDuringTheSyncOfTheEmptiedWalSurvivesAKill) {
    // The checkpoint thread zeroes the WAL's header and syncs it while the main thread writes on.
    // A write acknowledged during that sync must survive a kill at that moment: the files are
    // copied then, as a killed process would leave them, and opened again.
    testing_store::ShimVfs vfs;
    std::mutex mutex;
    std::condition_variable changed;
    bool syncing = false, release = false;
    // The WAL header is 32 bytes long. The size check comes first so that a missing or shorter
    // file doesn't count as emptied.
    auto headerIsZero = [&] {
        const std::string wal = ReadFile(m_path + "-wal");
        return wal.size() >= 32 && wal.substr(0, 32) == std::string(32, '\0');
    };
    // Runs on the syncing thread and holds it just before the sync. Other files, a header that
    // isn't zero and syncs after release pass straight through. Waiting gives up the mutex, which
    // lets the test thread take it and see the flag.
    vfs.beforeSyncElsewhere = [&](const std::string& name) {
        std::unique_lock lock(mutex);
        if (release || name != m_path + "-wal" || !headerIsZero()) return;
        syncing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    auto letGo = [&] {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    };
    PreferenceStore::Options options;
    options.checkpointPages = 4;
    options.checkpointIntervalSeconds = 0.005;
    const fs::path killed = m_dir / "killed";
    fs::create_directories(killed);
    {
        PreferenceStore store(m_path, options);
        for (int i = 0; i < 20; ++i)
            store.SetInt("key" + std::to_string(i), i);
        {
            std::unique_lock lock(mutex);
            // The wait has a limit, so a store that never empties its WAL fails the test instead
            // of hanging it.
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return syncing; });
        }
        // The assertion below leaves the function and destroys the store. Releasing first keeps a
        // late sync from being held in the hook with nobody left to let it go.
        if (!syncing) letGo();
        ASSERT_TRUE(syncing) << "the WAL was never emptied";
        EXPECT_TRUE(store.SetInt("during", 7));
        store.Atomic([&] { store.SetInt("group", 8); });
        EXPECT_FALSE(headerIsZero()); // the write put the header back
        // Both files are copied while the checkpoint thread is held and this thread writes
        // nothing, so they show one moment. The shared-memory index is left out because SQLite
        // rebuilds it from the WAL.
        for (const char* suffix : {"", "-wal"})
            fs::copy_file(m_path + suffix, (killed / "prefs.db").string() + suffix);
        // The thread must be let go before the scope closes the store, or it would stay blocked in
        // the hook.
        letGo();
    }
    PreferenceStore again((killed / "prefs.db").string());
    EXPECT_EQ(again.GetInt("during"), 7);
    EXPECT_EQ(again.GetInt("group"), 8);
    // An early key checks the other half: what the checkpoint had already moved out of the WAL
    // must be found in the copied database.
    EXPECT_EQ(again.GetInt("key19"), 19);
}

struct Damage {
    const char* name;
    bool validHeader; // true: a real database with a scribbled page; false: garbage from the start
};

TEST_F(StoreTest, ADamagedFileIsMovedAsideAndTheGameStartsEmpty) {
    for (Damage damage : {Damage{"garbage", false}, Damage{"scribbled page", true}}) {
        SCOPED_TRACE(damage.name);
        // Each kind of damage gets an empty folder, so the single moved-aside file expected below
        // belongs to this round.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        if (damage.validHeader) {
            {
                PreferenceStore store(m_path);
                // 300 values of 100 bytes come to at least 30,000 bytes, well past the 12,288 that
                // the scribbling below needs.
                for (int i = 0; i < 300; ++i)
                    store.SetString("key" + std::to_string(i), std::string(100, 'v'));
            }
            std::string bytes = ReadFile(m_path);
            ASSERT_GT(bytes.size(), 3 * 4096u);
            // Bytes 4104 to 12287 are overwritten and everything before them stays. The file still
            // begins as a valid SQLite database, so reading the header alone would not reveal the
            // damage.
            for (size_t i = 4096 + 8; i < 3 * 4096; ++i)
                bytes[i] = static_cast<char>(0xA5);
            WriteFile(m_path, bytes);
        } else {
            std::string garbage;
            // The bytes follow a fixed formula, so each run tests the same file. The first one is
            // 0, which already differs from the text that opens an SQLite database.
            for (int i = 0; i < 5000; ++i)
                garbage += static_cast<char>((i * 7919) & 0xff);
            WriteFile(m_path, garbage);
        }
        const std::string original = ReadFile(m_path);

        eng::LogCapture log;
        {
            PreferenceStore store(m_path);
            EXPECT_TRUE(log.Contains("is damaged")) << (log.lines().empty() ? "" : log.lines()[0]);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_EQ(store.size(), 0u);
            auto aside = MovedAside();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(aside[0].string(), store.movedAsidePath());
            EXPECT_TRUE(log.Contains(store.movedAsidePath()));
            EXPECT_EQ(ReadFile(aside[0]), original); // kept as it was
            EXPECT_TRUE(store.SetInt("TotalCoins", 5));
        }
        // The replacement file must open as a normal one: its value is there and the count of
        // moved-aside files stays at one.
        PreferenceStore store(m_path);
        EXPECT_EQ(store.GetInt("TotalCoins"), 5);
        EXPECT_EQ(MovedAside().size(), 1u);
    }
}

TEST_F(StoreTest, AFileThatCannotBeOpenedLeavesAWorkingMemoryStore) {
    // A folder can't be opened as a database, but it isn't a damaged file either, so it must be
    // neither moved aside nor removed.
    fs::create_directories(m_path); // a folder where the file should be
    eng::LogCapture log;
    PreferenceStore store(m_path);
    EXPECT_TRUE(log.Contains("can't open the file for writing"));
    EXPECT_FALSE(store.saveError().empty());
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(fs::is_directory(m_path)); // untouched
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_FALSE(store.SetInt("TotalCoins", 3));
    EXPECT_EQ(store.GetInt("TotalCoins"), 3);
    store.Atomic([&] { store.SetInt("Car1", 3); });
    EXPECT_EQ(store.GetInt("Car1"), 3);
}

TEST_F(StoreTest, TheBackgroundThreadKeepsTheWalSmall) {
    PreferenceStore::Options options;
    options.checkpointPages = 16;
    options.checkpointIntervalSeconds = 0.02;
    options.walReserveBytes = 0; // the file's own size shows the WAL
    PreferenceStore store(m_path, options);
    // Twenty bursts of 100 commits (every commit adds a WAL page). After each burst the background
    // thread is given time (up to 5 s, however busy the machine is) until its checkpoints have gone
    // quiet, so the last one saw every frame and the next burst reuses the WAL from its start.
    using Clock = std::chrono::steady_clock;
    for (int burst = 0; burst < 20; ++burst) {
        // Taken before the burst, so a checkpoint that runs during the writes also counts for it.
        const int before = store.backgroundCheckpoints();
        for (int i = 0; i < 100; ++i)
            store.SetInt("key" + std::to_string(i % 10), burst * 100 + i);
        int last = store.backgroundCheckpoints();
        auto quietSince = Clock::now();
        // Polls every 10 ms and stops once at least one checkpoint has run since the burst began
        // and none has been added for 200 ms. Five seconds is the upper limit.
        for (auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(5);) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int now = store.backgroundCheckpoints();
            if (now != last) {
                last = now;
                // Every new checkpoint restarts the quiet period, so the loop can't end between
                // two that follow each other closely.
                quietSince = Clock::now();
            } else if (now > before && Clock::now() - quietSince > std::chrono::milliseconds(200)) {
                break;
            }
        }
        ASSERT_GT(last, before) << "burst " << burst;
    }
    // Without checkpoints the WAL would hold 2000 pages (8 MB).
    EXPECT_LT(fs::file_size(m_path + "-wal"), 2u << 20);
}

TEST_F(StoreTest, WritesThatNeverPauseKeepTheWalBounded) {
    PreferenceStore::Options options;
    options.checkpointPages = 16;
    options.checkpointIntervalSeconds = 0.02;
    options.walLimitBytes = 256 << 10;
    // Held by pointer so that the test can close it at a chosen point, before the file is opened
    // again.
    auto store = std::make_unique<PreferenceStore>(m_path, options);
    // Back to back for up to 10 s: the checkpoint thread must empty the WAL while the writes go on.
    int written = 0, last[10] = {};
    int64_t largest = 0;
    for (auto start = std::chrono::steady_clock::now();
         store->heldResets() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10);) {
        for (int i = 0; i < 100; ++i, ++written) {
            store->SetInt("key" + std::to_string(written % 10), written);
            last[written % 10] = written;
        }
        // Sampled once per 100 writes while the writing goes on, so the bound below is about the
        // size under load and not after a rest.
        largest = std::max(largest, store->walBytes());
    }
    EXPECT_GE(store->heldResets(), 3) << written << " writes";
    // Each commit adds about a page (1 KiB); without the limit the WAL would hold them all.
    EXPECT_LT(largest, int64_t{16} << 20) << written << " writes";
    // Even when the WAL has to be emptied under constant writing, the sync must stay off the
    // thread that runs the game.
    EXPECT_EQ(store->mainThreadSyncs(), 0);
    store.reset();
    PreferenceStore again(m_path);
    // Comparing the newest value of each key shows that no write was lost or overtaken by an older
    // one while the WAL was being emptied.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(again.GetInt("key" + std::to_string(k)), last[k]) << k;
}

TEST_F(StoreTest, TheWalKeepsSpaceReservedAheadOfItsFrames) {
    PreferenceStore::Options options;
    options.walReserveBytes = 1 << 20;
    PreferenceStore store(m_path, options);
    // Fifty small commits come nowhere near 1 MiB of frames, so a file of that size can only come
    // from the reservation.
    for (int i = 0; i < 50; ++i)
        store.SetInt("key", i);
    // The checkpoint thread reserves at start and whenever less than half is left ahead.
    for (int i = 0; i < 200 && fs::file_size(m_path + "-wal") < (1u << 20); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(fs::file_size(m_path + "-wal"), 1u << 20);
    // The reserved space behind the frames must not disturb reading: the last of the values 0 to
    // 49 is still returned.
    EXPECT_EQ(store.GetInt("key"), 49);
}

TEST(PrefsFacade, WorksWithAndWithoutAnInstalledStore) {
    // The facade is shared by the whole process, so a store left by another test is taken out
    // first.
    eng::Prefs::Use(nullptr);
    ASSERT_FALSE(eng::Prefs::HasStore());
    EXPECT_EQ(eng::Prefs::GetInt("facade.coins", 7), 7);
    EXPECT_EQ(eng::Prefs::GetString("facade.from", "Splash"), "Splash");
    {
        eng::LogCapture log;
        eng::Prefs::SetInt("facade.coins", 1);
        eng::Prefs::SetFloat("facade.time", 2.f);
        // The bound is "at most one" because an earlier test in the same process may already have
        // caused the message.
        EXPECT_LE(log.Count("No preference store installed"), 1u); // once per process
        // Without a store the value is still kept for this process, so the earlier default 7 no
        // longer shows.
        EXPECT_EQ(eng::Prefs::GetInt("facade.coins", 7), 1);
    }

    PreferenceStore store{std::string()};
    eng::Prefs::Use(&store);
    EXPECT_TRUE(eng::Prefs::HasStore());
    EXPECT_EQ(eng::Prefs::GetInt("facade.coins", 7), 7); // the installed store is a different one
    eng::Prefs::SetString("From", "Home");
    // The exception must pass through the facade's group as well, undoing TotalCoins but not
    // "From", which was written before the group began.
    EXPECT_THROW(eng::Prefs::Atomic([] {
                     eng::Prefs::SetInt("TotalCoins", 10);
                     throw std::runtime_error("x");
                 }),
                 std::runtime_error);
    EXPECT_EQ(store.GetString("From"), "Home");
    EXPECT_FALSE(store.KindOf("TotalCoins").has_value());
    // The facade refers to a local store, so it has to let go before that store is destroyed at
    // the end of the test.
    eng::Prefs::Use(nullptr);
}

} // namespace

TEST_F(StoreTest, AStoreStillOpeningIsWaitedForByTheFirstPrefsCall) {
    std::unique_ptr<PreferenceStore> store;
    // The store is built on another thread while this one goes on, so the pointer may be read here
    // only after that thread has been joined.
    std::thread opener([&] {
        store = std::make_unique<PreferenceStore>(m_path);
        store->SetInt("TotalCoins", 42);
    });
    int waits = 0;
    // The callback joins the opener before it returns the pointer, so the first facade call sees a
    // finished store that already holds 42 coins.
    eng::Prefs::UseWhenOpen([&] {
        ++waits;
        opener.join();
        return store.get();
    });
    EXPECT_TRUE(eng::Prefs::HasStore());
    EXPECT_EQ(eng::Prefs::GetInt("TotalCoins"), 42);
    EXPECT_TRUE(eng::Prefs::SetInt("TotalCoins", 43));
    EXPECT_EQ(&eng::Prefs::Current(), store.get());
    // Five facade calls must share one wait. Running the callback again would join a thread that
    // is already joined, which throws.
    EXPECT_EQ(waits, 1);
    eng::Prefs::Use(nullptr);
    // Read from the store itself, this shows that the facade's write reached it and was not kept
    // elsewhere.
    EXPECT_EQ(store->GetInt("TotalCoins"), 43);
}
