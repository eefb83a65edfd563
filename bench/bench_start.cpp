// Window start: runs the game (build/stuntcar) in a window a few times and prints how long after the
// start the first frame is on screen (the game logs it) and the peak resident memory, for the splash
// scene and for a level. Needs a display: run it under xvfb-run when there is none.
//
//   bench_start [RUNS [BINARY]]   RUNS default 3 (the median start and the largest peak are reported);
//                                 BINARY default the build's stuntcar
//
// Goals: first splash frame within 200 ms of the start, the splash under 120 MB resident.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kStartGoalMs = 200;
constexpr double kSplashGoalMb = 120;

struct Run {
    double firstFrameMs = -1;
    double peakMb = 0;
};

/// Runs the game with `args`; reads the first-frame time from its log.
Run RunGame(const std::string& binary, const std::vector<std::string>& args) {
    Run r;
    const auto dir = std::filesystem::temp_directory_path() / ("bench_start_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> all = {binary, "--data-dir", dir.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::fflush(stdout); // the child must not print what this process has not flushed yet
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return r;
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kB on Linux
    std::ifstream log(dir / "stuntcar.log");
    std::string line;
    const std::string mark = "first frame on screen ";
    while (std::getline(log, line))
        if (auto at = line.find(mark); at != std::string::npos)
            r.firstFrameMs = std::atof(line.c_str() + at + mark.size());
    std::filesystem::remove_all(dir);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("bench_start: needs a display (try: xvfb-run -a -s \"-screen 0 1280x720x24\" %s)\n",
                    argv[0]);
        return 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string binary = argc > 2 ? argv[2] : STUNTCAR_BINARY_DIR "/stuntcar";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool goals;
    } cases[] = {
        {"splash", {"--frames", "30"}, true},
        {"BeginnerLevels level 0",
         {"--scene", "BeginnerLevels", "--pref", "LevelID=int:0", "--frames", "30"},
         false},
    };
    bool missed = false;
    for (const Case& c : cases) {
        std::vector<double> starts;
        double peak = 0;
        for (int i = 0; i < runs; ++i) {
            const Run r = RunGame(binary, c.args);
            if (r.firstFrameMs >= 0) starts.push_back(r.firstFrameMs);
            peak = std::max(peak, r.peakMb);
        }
        if (starts.empty()) {
            std::printf("%s: no frame on screen (no window?)\n", c.what);
            missed = true;
            continue;
        }
        std::sort(starts.begin(), starts.end());
        const double start = starts[starts.size() / 2];
        std::printf(
            "%s: first frame %.0f ms after the start (median of %zu; %.0f..%.0f), peak %.0f MB resident",
            c.what, start, starts.size(), starts.front(), starts.back(), peak);
        if (c.goals) {
            const bool met = start <= kStartGoalMs && peak < kSplashGoalMb;
            missed |= !met;
            std::printf(" (goals: <= %.0f ms, < %.0f MB: %s)", kStartGoalMs, kSplashGoalMb,
                        met ? "met" : "missed");
        }
        std::printf("\n");
    }
    return missed ? 2 : 0;
}
