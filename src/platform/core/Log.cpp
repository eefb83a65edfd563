#include "platform/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace eng {
namespace {
struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    bool toStdout = false;
    bool quiet = false;
    int nextId = 1;
    std::map<int, std::function<void(const std::string&)>> listeners;
};
LogState& State() {
    static LogState s;
    return s;
}

void Write(const char* prefix, std::string_view text) {
    std::string line = std::string(prefix) + std::string(text);
    std::map<int, std::function<void(const std::string&)>> listeners;
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.quiet) {
            FILE* out = s.toStdout ? stdout : stderr;
            std::fwrite(line.data(), 1, line.size(), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            std::fputc('\n', s.file);
            std::fflush(s.file);
        }
        listeners = s.listeners;
    }
    for (auto& [id, fn] : listeners)
        fn(line);
}
} // namespace

void Log::Info(std::string_view line) {
    Write("", line);
}
void Log::Warning(std::string_view line) {
    Write("warning: ", line);
}
void Log::Error(std::string_view line) {
    Write("error: ", line);
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}
void Log::SetToStdout(bool on) {
    State().toStdout = on;
}
void Log::SetQuiet(bool quiet) {
    State().quiet = quiet;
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
