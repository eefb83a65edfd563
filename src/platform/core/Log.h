#pragma once
// The log: plain lines to stderr and to a log file in the data folder. Tests capture lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
  public:
    /// Writes one line (no trailing newline needed).
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);

    /// Also append every line to `path` (the data folder's log file). Empty closes it.
    static void SetFile(const std::string& path);
    /// Lines go to stdout instead of stderr (headless `--log-to-stdout`).
    static void SetToStdout(bool on);
    /// Silences stderr/stdout output (lines still reach the file and the capture).
    static void SetQuiet(bool quiet);

    /// Listeners see every line; returns an id for RemoveListener. Used by tests and scripts.
    static int AddListener(std::function<void(const std::string&)> fn);
    static void RemoveListener(int id);
};

/// Captures every log line while it lives (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return m_lines; }
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear() { m_lines.clear(); }

  private:
    std::vector<std::string> m_lines;
    int m_id;
};

} // namespace eng
