/*
 * Turns the program's argument strings into an Options value, or into an error sentence for the
 * user. ParseCommandLine walks the list once, left to right: flags set a field, options with a
 * value take the next string, and numbers go through ParseNumber, which accepts only text that is
 * a number to its end. The first bad argument ends the walk, and the options read so far are
 * dropped. Usage is independent of parsing and gives the help text with the build's services
 * address filled in.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "BuildSettings.h"

namespace app {

namespace {
// T picks the conversion: double uses stod, anything else stol. Both throw on empty text, on text
// that doesn't start with a number and on overflow, and the catch turns each throw into false. Use
// `out` only after true, since "12x" stores 12 before it is refused.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    try {
        size_t used = 0;
        if constexpr (std::is_same_v<T, double>)
            out = std::stod(s, &used);
        else
            out = std::stol(s, &used);
        // `used` counts the characters converted. For "12x" it is 2 against a size of 3, so
        // trailing text makes the whole argument invalid.
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// The %SERVICES% mark must stay in this text: Usage looks it up and replaces it without testing
// that it was found, and replace throws when given npos.
constexpr const char* kUsage =
    "usage: stuntcar [options]\n"
    "  --headless             no window, no sound, a virtual clock of 1/60 s a frame\n"
    "  --data-dir DIR         the data folder (store, log, downloads); without it a run, headless\n"
    "                         or not, uses the player's own data folder and its progress\n"
    "  --scene NAME           start in scene NAME instead of build index 0\n"
    "  --frames N             stop after N frames\n"
    "  --seconds S            stop after S seconds (virtual when headless)\n"
    "  --script FILE          run a JSON script of timed steps (see docs/scripts.md)\n"
    "  --pref KEY=TYPE:VALUE  set a stored value before start (TYPE int, float or string); "
    "repeatable\n"
    "  --dump-prefs           print every stored value as sorted JSON on exit\n"
    "  --log-to-stdout        every log line goes to stdout (scripts)\n"
    "  --verbose              every log line goes to the terminal; without it, and without\n"
    "                         --log-to-stdout, only warnings and errors (all are in the log file)\n"
    "  --services-url URL     the online services' base URL (default: the build's, %SERVICES%)\n"
    "  --autopilot            a driver plays the level through the player's controls\n"
    "  --trace FILE           write a line per frame: a hash of the car's pose and the clock\n"
    "  --store-trace          print every preference write, before and once committed (crash tests)\n"
    "  --screenshot FILE      with --frames N: write a PNG of frame N and exit (window runs)\n"
    "  --size WxH             window size (default 1280x720)\n"
    "  --aa fxaa|msaa|off     edge smoothing (default fxaa)\n"
    "  --shadows on|off       the sun's shadows (default on)\n"
    "  --fps N                window runs: at most N frames a second when the display does not\n"
    "                         pace them (default: the display's refresh rate, or 60; 0: no cap)\n"
    "  --help                 this text\n";

} // namespace

const char* Usage() {
    // Built on the first call and kept for the rest of the run, so the pointer returned below
    // stays valid for callers.
    static const std::string text = [] {
        std::string t = kUsage;
        const std::string mark = "%SERVICES%";
        t.replace(t.find(mark), mark.size(), build::kServicesUrl);
        return t;
    }();
    return text.c_str();
}

// `args` must not include the program's name, because the loop starts at 0 and refuses unknown
// strings. Pass `error` in empty: the numeric options write their own message only if it is still
// empty. A repeated option overwrites its earlier value, except --pref, which adds up.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` past it, so the loop doesn't read it as an option.
        // The string is taken whatever it looks like: "--scene --headless" asks for a scene called
        // "--headless". `a` still refers to the option itself, which is why later messages can
        // name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--dump-prefs")
            o.dumpPrefs = true;
        else if (a == "--log-to-stdout")
            o.logToStdout = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--autopilot")
            o.autopilot = true;
        else if (a == "--store-trace")
            o.storeTrace = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--services-url") {
            if (!value(o.servicesUrl)) return std::nullopt;
            // rfind with position 0 can match only at the start, so this is a prefix test, and it
            // is case-sensitive.
            if (o.servicesUrl.rfind("http://", 0) != 0 && o.servicesUrl.rfind("https://", 0) != 0) {
                error = "--services-url takes an http:// or https:// address, got '" + o.servicesUrl + "'";
                return std::nullopt;
            }
            while (o.servicesUrl.size() > 8 && o.servicesUrl.back() == '/')
                o.servicesUrl.pop_back();
        } else if (a == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0) {
                // When the value was missing, `value` has already set "needs a value", and that
                // message is kept.
                if (error.empty()) error = "--frames takes a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseNumber(v, s) || s < 0) {
                if (error.empty()) error = "--seconds takes a number, got '" + v + "'";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--fps") {
            long n = 0;
            // 0 is allowed and means no cap. The "display's rate" default of -1 can't be typed,
            // since negatives are refused; it applies only when the option is absent.
            if (!value(v) || !ParseNumber(v, n) || n < 0 || n > 1000) {
                if (error.empty()) error = "--fps takes a whole number from 0 to 1000, got '" + v + "'";
                return std::nullopt;
            }
            o.fps = static_cast<double>(n);
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // Splits at the first 'x': "1280x720" gives 1280 and 720. In "800x600x2" the second
            // part is "600x2", which ParseNumber refuses. Each side must be at least 64.
            auto x = v.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64) {
                error = "--size takes WxH, got '" + v + "'";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--aa") {
            if (!value(v)) return std::nullopt;
            if (v != "fxaa" && v != "msaa" && v != "off") {
                error = "--aa takes fxaa, msaa or off, got '" + v + "'";
                return std::nullopt;
            }
            o.antiAliasing = v;
        } else if (a == "--shadows") {
            if (!value(v)) return std::nullopt;
            if (v != "on" && v != "off") {
                error = "--shadows takes on or off, got '" + v + "'";
                return std::nullopt;
            }
            // The field is set only here, so an unset value still means that the user made no
            // choice.
            o.shadows = v == "on";
        } else if (a == "--pref") {
            if (!value(v)) return std::nullopt;
            auto eq = v.find('=');
            // The colon is searched from the '=' on, so a key may contain colons and a value may
            // contain both signs. "coins=int:12" has '=' at 5 and ':' at 9, giving "coins", "int"
            // and "12"; "a:b=string:x:y" gives the key "a:b" and the value "x:y".
            auto colon = eq == std::string::npos ? std::string::npos : v.find(':', eq);
            // An empty key is refused, but an empty value passes here; only the int and float
            // checks below reject it.
            if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
                error = "--pref takes KEY=TYPE:VALUE, got '" + v + "'";
                return std::nullopt;
            }
            PrefSetting p{v.substr(0, eq), v.substr(eq + 1, colon - eq - 1), v.substr(colon + 1)};
            if (p.type != "int" && p.type != "float" && p.type != "string") {
                error = "--pref type must be int, float or string, got '" + p.type + "'";
                return std::nullopt;
            }
            // The store keeps 32-bit ints and floats: a value it can't hold is refused, never cut.
            if (p.type == "int") {
                long n = 0;
                // Where long has 64 bits, 2147483648 parses and is stopped by this range test;
                // where it has 32, stol has already thrown.
                if (!ParseNumber(p.value, n) || n < std::numeric_limits<int>::min() ||
                    n > std::numeric_limits<int>::max()) {
                    error = "--pref " + p.key + ": '" + p.value + "' is not an int from " +
                            std::to_string(std::numeric_limits<int>::min()) + " to " +
                            std::to_string(std::numeric_limits<int>::max());
                    return std::nullopt;
                }
            } else if (p.type == "float") {
                double d = 0;
                // stod also reads "inf" and "nan", hence the isfinite test. "1e39" is a fine
                // double but exceeds the largest float, so the last test refuses it.
                if (!ParseNumber(p.value, d) || !std::isfinite(d) ||
                    std::fabs(d) > std::numeric_limits<float>::max()) {
                    error = "--pref " + p.key + ": '" + p.value + "' is not a float (a finite number up to " +
                            "3.4e38 in size)";
                    return std::nullopt;
                }
            }
            // The value is stored as text, in command-line order, and a key given twice is kept
            // twice.
            o.prefs.push_back(std::move(p));
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace app
