#pragma once
#include "app/CommandLine.h"

namespace app {

/// Exit codes of a run.
enum ExitCode : int {
    kExitOk = 0,
    kExitScriptFailed = 1, ///< a script step failed or timed out
    kExitUsage = 2,
    kExitBadData = 3, ///< bad scene data, a bad script, or a start scene that can't be loaded
};

/// Sets up the data folder, the store, the run, and plays until the end; returns the exit code.
int RunGame(const Options& options);

} // namespace app
