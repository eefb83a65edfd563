/*
 * Sends each log line through one function, Write, which either keeps it in the calling thread's
 * Held or passes it to the terminal, the file and the listeners. One process-wide state holds the
 * open file, the terminal switches and the listeners, and its mutex keeps lines from different
 * threads whole and in one order. Listeners run after the mutex is released. A Held must stop
 * before it releases, or its lines would be kept again.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

namespace eng {
namespace {
struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    std::string path;
    long fileBytes = 0;
    bool toStdout = false;
    bool verbose = false;
    bool quiet = false;
    int nextId = 1;
    std::map<int, std::function<void(const std::string&)>> listeners;
};
LogState& State() {
    static LogState s;
    return s;
}

enum class Level { Info, Warning, Error, Record };

// Where this thread's lines go while a Held is active; null means they are written at once. Being
// per thread, it leaves other threads' logging alone.
thread_local std::vector<std::pair<int, std::string>>* t_held = nullptr;

/// Opens the log file, first moving a full one aside. Called with the lock held.
void OpenFile(LogState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileBytes = 0;
    if (s.path.empty()) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(s.path, ec);
    if (!ec && size >= static_cast<uintmax_t>(Log::kMaxFileBytes))
        std::filesystem::rename(s.path, s.path + ".1", ec); // replaces the older copy
    s.file = std::fopen(s.path.c_str(), "a");
    // `ec` is set when the file did not exist yet or could not be moved aside. The count then
    // starts at 0, so after a failed move the next attempt comes only once another kMaxFileBytes
    // have been written.
    if (s.file) s.fileBytes = ec ? 0 : static_cast<long>(std::filesystem::file_size(s.path, ec));
}

void Write(Level level, std::string_view text) {
    // The raw text is kept without its prefix, which is added when Release sends it through here
    // again. The level is stored as an int because Level is private to this file.
    if (t_held) {
        t_held->emplace_back(static_cast<int>(level), std::string(text));
        return;
    }
    const char* prefix = level == Level::Warning ? "warning: " : level == Level::Error ? "error: " : "";
    std::string line = std::string(prefix) + std::string(text);
    std::map<int, std::function<void(const std::string&)>> listeners;
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        const bool important = level == Level::Warning || level == Level::Error;
        if (!s.quiet && level != Level::Record && (important || s.verbose || s.toStdout)) {
            FILE* out = s.toStdout ? stdout : stderr;
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
        if (s.file) {
            // Checked before the write, so a line is never split between two files; the old file
            // may pass the limit by its last line.
            if (s.fileBytes >= Log::kMaxFileBytes) OpenFile(s);
        }
        // Tested again because OpenFile leaves `file` null when the reopening fails.
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            std::fputc('\n', s.file);
            std::fflush(s.file);
            s.fileBytes += static_cast<long>(line.size()) + 1;
        }
        // Copied so the callbacks run without the lock: the mutex is not recursive, and a listener
        // that logs or calls RemoveListener would otherwise deadlock.
        listeners = s.listeners;
    }
    for (auto& [id, fn] : listeners)
        fn(line);
}
} // namespace

void Log::Info(std::string_view line) {
    Write(Level::Info, line);
}
void Log::Warning(std::string_view line) {
    Write(Level::Warning, line);
}
void Log::Error(std::string_view line) {
    Write(Level::Error, line);
}
void Log::Record(std::string_view line) {
    Write(Level::Record, line);
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.path = path;
    OpenFile(s);
}
void Log::SetToStdout(bool on) {
    State().toStdout = on;
}
void Log::SetVerbose(bool on) {
    State().verbose = on;
}
void Log::SetQuiet(bool quiet) {
    State().quiet = quiet;
}

Log::Held::Held() {
    t_held = &m_lines;
}
Log::Held::~Held() {
    // Stop comes first; with t_held still set, Release would put the lines back into m_lines.
    Stop();
    Release();
}
void Log::Held::Stop() {
    // The comparison keeps a Held from clearing a pointer that now belongs to another one.
    if (m_holding && t_held == &m_lines) t_held = nullptr;
    m_holding = false;
}
void Log::Held::Release() {
    // Moved out first, so a second Release writes nothing twice and the loop does not walk a
    // vector that Write may be appending to.
    auto lines = std::move(m_lines);
    m_lines.clear();
    for (auto& [level, text] : lines)
        Write(static_cast<Level>(level), text);
}

int Log::AddListener(std::function<void(const std::string&)> fn) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners[id] = std::move(fn);
    return id;
}
void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

LogCapture::LogCapture() {
    // The callback holds `this`, so the destructor has to unregister it before m_lines is gone.
    m_id = Log::AddListener([this](const std::string& l) { m_lines.push_back(l); });
}
LogCapture::~LogCapture() {
    Log::RemoveListener(m_id);
}
bool LogCapture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}
size_t LogCapture::Count(std::string_view fragment) const {
    size_t n = 0;
    for (auto& l : m_lines)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace eng
