#include "platform/os/SoundLibraryErrors.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace eng {

#if defined(__linux__) && !defined(__ANDROID__)
namespace {
// The signature of ALSA's snd_lib_error_handler_t.
void ToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Log::Record(std::string("ALSA: ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
                (function ? function : "?") + ") " + text +
                (err ? " (error " + std::to_string(err) + ")" : ""));
}
} // namespace

void RouteSoundLibraryErrorsToLog() {
    static bool done = false;
    if (done) return;
    done = true;
    // SDL loads the library itself when it opens an ALSA device; loading it first here sets the
    // handler in the same, shared copy. The library stays loaded for the run.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&ToLog);
}
#else
void RouteSoundLibraryErrorsToLog() {}
#endif

} // namespace eng
