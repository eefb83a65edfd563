#pragma once
// A display for window-mode tests and benchmarks: the one in DISPLAY if set, otherwise an Xvfb server
// of our own (started here, stopped by the destructor), otherwise SDL's "offscreen" driver (EGL,
// no X server). `ok()` is false only when none of them can be had; `why()` then says why.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>

extern char** environ;

namespace testing_render {

class DisplayForTests {
  public:
    DisplayForTests(int width = 1280, int height = 720) {
        if (const char* d = std::getenv("DISPLAY"); d && *d && Works()) {
            m_kind = std::string("DISPLAY ") + d;
            return;
        }
        if (StartXvfb(width, height) && Works()) return;
        StopXvfb();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("DISPLAY");
        if (Works()) {
            m_kind = "SDL offscreen driver";
            return;
        }
        unsetenv("SDL_VIDEODRIVER");
        m_ok = false;
    }
    ~DisplayForTests() { StopXvfb(); }
    DisplayForTests(const DisplayForTests&) = delete;
    DisplayForTests& operator=(const DisplayForTests&) = delete;

    bool ok() const { return m_ok; }
    const std::string& kind() const { return m_kind; }
    std::string why() const {
        return "no display: DISPLAY unset or unusable, Xvfb would not start, and SDL's offscreen driver gave "
               "no GL window (" +
               m_error + ")";
    }

    /// Can SDL's offscreen driver (EGL, no X server) open a GL window here? The environment is left as
    /// it was.
    static bool OffscreenWorks() {
        const char* d = std::getenv("DISPLAY");
        const char* v = std::getenv("SDL_VIDEODRIVER");
        const std::string display = d ? d : "", driver = v ? v : "";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("DISPLAY");
        std::string error;
        const bool ok = Probe(error);
        if (d) setenv("DISPLAY", display.c_str(), 1);
        if (v)
            setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        return ok;
    }

  private:
    /// Can SDL open a GL window here?
    bool Works() { return Probe(m_error); }
    static bool Probe(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        bool ok = false;
        if (w) {
            if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
                ok = true;
                SDL_GL_DeleteContext(c);
            }
            SDL_DestroyWindow(w);
        }
        if (!ok) error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return ok;
    }

    /// Starts an Xvfb of our own on a display number it picks itself (-displayfd): tests run side by
    /// side, and a number chosen here from the free-looking sockets could be another test's server,
    /// which that test then stops under this one.
    bool StartXvfb(int width, int height) {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        // The server writes its display number to fd 3; keep the pipe's own ends clear of it.
        for (int& fd : fds)
            if (fd <= 3) {
                const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
                close(fd);
                fd = moved;
            }
        if (fds[0] < 0 || fds[1] < 0) {
            for (int fd : fds)
                if (fd >= 0) close(fd);
            return false;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen", "0",
                              screen.c_str(),  "-nolisten",  "tcp", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3); // the copy loses close-on-exec
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        m_xvfb = pid;
        // The number comes once the server takes connections (up to 10 s on a busy machine).
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break; // the server ended without a display
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        const size_t digits = number.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || number[digits] != '\n') {
            StopXvfb();
            return false;
        }
        const std::string disp = ":" + number.substr(0, digits);
        setenv("DISPLAY", disp.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        m_kind = "Xvfb " + disp;
        return true;
    }
    void StopXvfb() {
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            int status = 0;
            waitpid(m_xvfb, &status, 0);
            m_xvfb = 0;
            unsetenv("DISPLAY");
        }
    }

    bool m_ok = true;
    pid_t m_xvfb = 0;
    std::string m_kind;
    std::string m_error;
};

} // namespace testing_render
