#pragma once
// The command line of `stuntcar`.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct PrefSetting {
    std::string key;
    std::string type; ///< "int", "float" or "string"
    std::string value;
};

struct Options {
    bool headless = false;
    std::string dataDir;
    std::string scene;             ///< start scene (default: build index 0)
    std::optional<long> frames;    ///< stop after this many frames
    std::optional<double> seconds; ///< stop after this much virtual (headless) or real time
    std::string script;
    std::vector<PrefSetting> prefs;
    bool dumpPrefs = false;
    bool logToStdout = false;
    bool verbose = false;    ///< every log line on the terminal, not only warnings and errors
    std::string servicesUrl; ///< the services' base URL for this run (empty: the build's)
    std::string trace;       ///< a file of one line per frame: the car's pose and the clock, hashed
    bool autopilot = false;
    bool storeTrace = false; ///< every store write traced to stdout (crash tests)
    std::string screenshot;
    int width = 1280;
    int height = 720;
    std::string antiAliasing; ///< "fxaa", "msaa" or "off" (empty: the default, FXAA)
    std::optional<bool> shadows;
    double fps = -1; ///< window runs: frame cap; 0 none, < 0 the display's refresh rate (or 60)
    bool help = false;
};

/// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* Usage();

} // namespace app
