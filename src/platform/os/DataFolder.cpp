/*
 * Finds the data folder, confines game file paths to it and replaces files atomically. Reads and
 * writes by game path go through DataFolder::Resolve, which turns the path into a normal absolute
 * one and refuses it unless it lies below the folder. Writes then end in Files::WriteDurably,
 * which, like Files::Reserve, takes a file path as it is and does no such check. The chosen folder
 * is the state shared between threads, held under one mutex.
 */
#include "platform/os/DataFolder.h"

#include "platform/core/Log.h"
#include "platform/os/Product.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {
namespace fs = std::filesystem;

std::mutex g_mutex;
fs::path g_folder; // empty: the default; guarded by g_mutex

fs::path Normal(const fs::path& p) {
    fs::path n = p.lexically_normal();
    // "a/b/" normalises to "a/b/" (empty last element); drop it so prefixes compare by component.
    if (!n.empty() && n.filename().empty()) n = n.parent_path();
    return n;
}

/// True when `inner` is `outer` or lies below it (both normal and absolute).
bool IsInside(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, not characters: "/data/app2" is not inside "/data/app",
    // though its text starts the same way.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

std::string ErrnoText() {
    return std::strerror(errno);
}

bool WriteFully(int fd, const uint8_t* data, size_t size) {
    // One write may take only part of the data, so the loop moves on by what was accepted; a call
    // interrupted by a signal is repeated.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

fs::path DataFolder::Default() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string& name = Product::Get().dataFolderName;
    // A relative or empty XDG_DATA_HOME is ignored and HOME is tried next; the temporary folder is
    // the last resort.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return Normal(fs::path(xdg) / name);
    const char* home = std::getenv("HOME");
    if (home && *home) return Normal(fs::path(home) / ".local" / "share" / name);
    return Normal(fs::temp_directory_path() / name);
}

fs::path DataFolder::Path() {
    fs::path folder;
    {
        // Only the choice of folder needs the lock. The disk work below uses the local copy, so a
        // slow disk doesn't hold up other threads here.
        std::lock_guard lock(g_mutex);
        folder = g_folder.empty() ? Default() : g_folder;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        // A failure is only logged: the path is returned all the same, and the caller's own file
        // call then fails.
        if (ec) Log::Error("Cannot create the data folder " + folder.string() + ": " + ec.message());
    }
    return folder;
}

std::string DataFolder::PathString() {
    return Path().string();
}

void DataFolder::Set(const fs::path& folder) {
    std::error_code ec;
    // Made absolute now, so a later change of the working directory doesn't move the data folder.
    fs::path abs = folder.empty() ? fs::path() : fs::absolute(folder, ec);
    std::lock_guard lock(g_mutex);
    g_folder = abs.empty() ? fs::path() : Normal(abs);
}

std::optional<fs::path> DataFolder::Resolve(std::string_view path) {
    if (path.empty()) {
        Log::Error("Refused an empty file path");
        return std::nullopt;
    }
    fs::path folder = Path();
    fs::path p(path);
    // ".." must be folded away before the inside test: with the folder "/d/app", "../x" becomes
    // "/d/x" and is refused, while "a/../b" becomes "/d/app/b" and passes.
    fs::path full = Normal(p.is_absolute() ? p : folder / p);
    if (!IsInside(full, folder) || full == folder) {
        Log::Error("Refused file path \"" + std::string(path) + "\": it is outside the data folder " +
                   folder.string());
        return std::nullopt;
    }
    return full;
}

bool Files::Exists(std::string_view path) {
    auto full = DataFolder::Resolve(path);
    std::error_code ec;
    return full && fs::is_regular_file(*full, ec);
}

std::optional<std::vector<uint8_t>> Files::ReadAllBytes(std::string_view path) {
    auto full = DataFolder::Resolve(path);
    if (!full) return std::nullopt;
    std::error_code ec;
    // A missing file gives nothing without a log line, unlike one that exists but can't be opened.
    if (!fs::is_regular_file(*full, ec)) return std::nullopt;
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        Log::Warning("Cannot read " + full->string());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char buf[64 * 1024];
    // The last, short block sets the stream's fail state but still carries data, hence the gcount
    // test. A 100 KiB file arrives as 64 KiB, then 36 KiB, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(buf),
                     reinterpret_cast<uint8_t*>(buf) + in.gcount());
    if (in.bad()) {
        Log::Warning("Cannot read " + full->string());
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> Files::ReadAllText(std::string_view path) {
    auto bytes = ReadAllBytes(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Files::WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes) {
    auto full = DataFolder::Resolve(path);
    if (!full) return false;
    std::string error;
    if (!WriteDurably(*full, bytes, error)) {
        Log::Error("Cannot write " + full->string() + ": " + error);
        return false;
    }
    return true;
}

bool Files::WriteDurably(const fs::path& file, std::span<const uint8_t> bytes, std::string& error) {
    std::error_code ec;
    // A bare name such as "shot.png" has an empty parent path; made absolute, it gives a real
    // folder for the temporary file and the final sync.
    const fs::path full = file.is_absolute() ? file : fs::absolute(file, ec);
    fs::path dir = full.parent_path();
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    if (fs::is_directory(full, ec)) {
        error = "it is a folder";
        return false;
    }

    // Process id plus counter keep the temporary names of concurrent writers apart, and O_EXCL
    // makes the open fail rather than reuse an existing file. It sits in the target's folder
    // because rename can't cross file systems.
    static std::atomic<unsigned> counter{0};
    fs::path tmp = dir / ("." + full.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter.fetch_add(1)));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText();
        return false;
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the new name
    // on incomplete contents.
    bool ok = WriteFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // The reason is taken before close, which may overwrite errno.
    std::string why = ok ? "" : ErrnoText();
    // A close error counts as a failed write, but doesn't replace an earlier reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = ErrnoText();
    }
    if (ok && ::rename(tmp.c_str(), full.c_str()) != 0) {
        ok = false;
        why = ErrnoText();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = why;
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool Files::WriteAllText(std::string_view path, std::string_view text) {
    return WriteAllBytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool Files::Reserve(const fs::path& file, int64_t size) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC); // never creates the file
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // A file already at least `size` bytes long is left alone and counts as success; it is never
    // shrunk.
    if (ok && size > st.st_size) {
        int rc;
        do {
            // Reserves only from the current end: growing 1000 bytes to 4096 asks for 3096 at
            // offset 1000, so existing contents stay untouched.
            rc = ::fallocate(fd, 0, st.st_size, static_cast<off_t>(size - st.st_size));
        } while (rc != 0 && errno == EINTR);
        ok = rc == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace eng
