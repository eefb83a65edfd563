#pragma once
// A display for window-mode tests and benchmarks: the one in DISPLAY if set, otherwise an Xvfb server
// of our own (started here, stopped by the destructor), otherwise SDL's "offscreen" driver (EGL,
// no X server). `ok()` is false only when none of them can be had; `why()` then says why.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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

  private:
    /// Can SDL open a GL window here?
    bool Works() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_error = SDL_GetError();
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
        if (!ok) m_error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return ok;
    }

    bool StartXvfb(int width, int height) {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
        for (int n = 90 + static_cast<int>(getpid() % 100); n < 400; n += 7) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            std::string disp = ":" + std::to_string(n);
            std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const char* argv[] = {"/usr/bin/Xvfb", disp.c_str(), "-screen", "0",
                                  screen.c_str(),  "-nolisten",  "tcp",     nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ);
            posix_spawn_file_actions_destroy(&fa);
            if (rc != 0) return false;
            m_xvfb = pid;
            for (int i = 0; i < 100; ++i) { // up to 5 s
                if (std::filesystem::exists(socket)) {
                    setenv("DISPLAY", disp.c_str(), 1);
                    unsetenv("SDL_VIDEODRIVER");
                    m_kind = "Xvfb " + disp;
                    return true;
                }
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) { // exited: display taken, try the next
                    m_xvfb = 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            StopXvfb();
        }
        return false;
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
