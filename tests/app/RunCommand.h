#pragma once
// Running the real binaries from a test: a shell command, its standard output collected to the end.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_app {

/// The game binary of this build.
inline std::string GameBinary() {
    return std::string(STUNTCAR_BINARY_DIR) + "/stuntcar";
}

struct CommandResult {
    int status = -1; ///< as the shell returned it (WIFEXITED / WEXITSTATUS); -1 when it did not start
    std::string out; ///< everything the command wrote to its standard output
    /// The exit code, or -1 when the command did not exit by itself.
    int exitCode() const { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

/// Runs `cmd` through the shell and waits for it to end.
inline CommandResult RunCommand(const std::string& cmd) {
    CommandResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

} // namespace testing_app
