#pragma once
// Scripts: a JSON list of timed steps that drive a run from outside (tests, benchmarks, people).
// The format is documented in docs/scripts.md.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace app {

class Script {
  public:
    /// Parses a script; throws std::runtime_error with the reason on bad text or an unknown step.
    static Script Parse(const std::string& text, const std::string& file);

    /// Runs the steps that are due, before each frame. Returns false once the script has ended
    /// (all steps done, or a step failed: see failed()).
    bool Tick();
    /// The run has ended: the checks in progress give their verdict now, as if their time was up.
    void Finish();
    bool finished() const { return m_next >= m_steps.size(); }
    bool failed() const { return !m_failure.empty(); }
    const std::string& failure() const { return m_failure; }

  private:
    enum class Status { Done, Wait, Fail };
    Status Run(const nlohmann::json& step);
    Status Fail(const std::string& why);
    /// A check's outcome: done when `ok`; else waiting while its "timeout" (s) runs, failing with
    /// why() once it has run out, at once without a timeout, and at the end of the run.
    Status Check(bool ok, const nlohmann::json& step, double waited, const std::function<std::string()>& why);
    std::string Describe(size_t index) const;

    std::string m_file;
    nlohmann::json m_steps;
    size_t m_next = 0;
    // State of the step in progress.
    bool m_started = false;
    double m_startRealtime = 0;
    uint64_t m_startFrame = 0;
    std::string m_pendingKeyUp;
    std::string m_failure;
    bool m_ending = false; ///< Finish() is running
    std::shared_ptr<eng::LogCapture> m_log = std::make_shared<eng::LogCapture>();
};

} // namespace app
