#pragma once
// An SQLite VFS over the default one that can make every write fail as on a full disk, and counts the
// syncs made by each thread. Installed as the default VFS for the life of the object, so a store
// opened meanwhile (and its background connections) goes through it onto the real file.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace testing_store {

class ShimVfs {
  public:
    ShimVfs() {
        s_self = this;
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "stuntcar-test-shim";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = &Open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~ShimVfs() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
        s_self = nullptr;
    }
    ShimVfs(const ShimVfs&) = delete;
    ShimVfs& operator=(const ShimVfs&) = delete;

    /// While true, every write to any file fails with SQLITE_FULL.
    std::atomic<bool> full{false};
    /// Syncs made on the thread that created the shim, and on any other thread.
    std::atomic<int> syncsHere{0}, syncsElsewhere{0};
    /// Called with the file's path before each sync made on another thread (set it before any
    /// store opens; it may block that thread).
    std::function<void(const std::string&)> beforeSyncElsewhere;

  private:
    struct File {
        sqlite3_file base;
        const char* name;   // SQLite keeps it for the life of the file
        sqlite3_file* real; // right after this struct, in the same allocation
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->name = name ? name : "";
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        std::memset(file->real, 0, static_cast<size_t>(s_self->m_real->szOsFile));
        int rc = s_self->m_real->xOpen(s_self->m_real, name, file->real, flags, outFlags);
        file->base.pMethods = (rc == SQLITE_OK && file->real->pMethods) ? &s_methods : nullptr;
        return rc;
    }

    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return Real(f)->pMethods->xRead(Real(f), p, n, at);
    }
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (s_self->full.load()) return SQLITE_FULL;
        return Real(f)->pMethods->xWrite(Real(f), p, n, at);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) {
        const bool here = std::this_thread::get_id() == s_self->m_thread;
        (here ? s_self->syncsHere : s_self->syncsElsewhere)++;
        if (!here && s_self->beforeSyncElsewhere)
            s_self->beforeSyncElsewhere(reinterpret_cast<File*>(f)->name);
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
        return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
    }
    static int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), at, n, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
        return Real(f)->pMethods->xUnfetch(Real(f), at, p);
    }

    static inline ShimVfs* s_self = nullptr;
    static inline const sqlite3_io_methods s_methods = {3,
                                                        &Close,
                                                        &Read,
                                                        &Write,
                                                        &Truncate,
                                                        &Sync,
                                                        &FileSize,
                                                        &Lock,
                                                        &Unlock,
                                                        &CheckReservedLock,
                                                        &FileControl,
                                                        &SectorSize,
                                                        &DeviceCharacteristics,
                                                        &ShmMap,
                                                        &ShmLock,
                                                        &ShmBarrier,
                                                        &ShmUnmap,
                                                        &Fetch,
                                                        &Unfetch};

    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    std::thread::id m_thread = std::this_thread::get_id();
};

} // namespace testing_store
