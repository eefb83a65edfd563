#pragma once
// The log: plain lines to a log file in the data folder, warnings and errors also to the terminal.
// Tests capture lines.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class Log {
  public:
    /// Writes one line (no trailing newline needed). Every line goes to the log file and to the
    /// listeners; the terminal shows warnings and errors only, unless SetVerbose or SetToStdout.
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    /// A line for the log file and the listeners only, never the terminal (a result the caller
    /// prints itself).
    static void Record(std::string_view line);

    /// Also append every line to `path` (the data folder's log file). Empty closes it. A file that
    /// has grown past kMaxFileBytes is moved to `path`.1 (one old copy is kept) and a new one begun,
    /// at start and while the run writes.
    static void SetFile(const std::string& path);
    static constexpr long kMaxFileBytes = 1024 * 1024;
    /// Every line goes to stdout, not only warnings and errors to stderr (headless `--log-to-stdout`).
    static void SetToStdout(bool on);
    /// Every line goes to stderr (`--verbose`).
    static void SetVerbose(bool on);
    /// Silences the terminal (lines still reach the file and the capture).
    static void SetQuiet(bool quiet);

    /// Lines written on the calling thread while a Held lives are kept, not written; Release()
    /// writes them, in order, on the thread that calls it (work done on a helper thread whose lines
    /// must reach the listeners, which belong to the main thread).
    class Held {
      public:
        Held();
        ~Held(); ///< lines not released yet are released
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        /// Stops holding this thread's lines (call it on the thread that made the Held).
        void Stop();
        /// Writes the kept lines on the calling thread.
        void Release();

      private:
        std::vector<std::pair<int, std::string>> m_lines;
        bool m_holding = true;
    };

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
