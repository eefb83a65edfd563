// Killed at any moment, the game loses no write it had acknowledged and tears no group: the game
// runs headless on levels (and the splash scene's start-up group) with its store writes traced,
// is SIGKILLed after a random delay, and the store file is then opened as the next start opens it.
// STUNTCAR_KILLS=N sets the number of kills (a few hundred by default; thousands by hand).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/store/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {

/// The value of `key` in `store` as the trace writes it (JSON), or nothing when absent.
std::optional<std::string> Stored(const eng::PreferenceStore& store, const std::string& key) {
    auto kind = store.KindOf(key);
    if (!kind) return std::nullopt;
    const nlohmann::json all = store.Dump();
    return all.at(key).dump();
}

struct Write {
    std::string key, value;
};

/// Reads the trace: every acknowledged write, and the writes tried but not acknowledged when the
/// process died (one write or one group).
struct Trace {
    std::map<std::string, std::string> acked; ///< key -> last acknowledged value
    std::vector<Write> pending;               ///< tried after the last acknowledgement
    int acks = 0;

    void Read(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("store\t", 0) != 0) continue;
            std::vector<std::string> f;
            std::stringstream ls(line);
            for (std::string part; std::getline(ls, part, '\t');)
                f.push_back(part);
            if (f.size() < 2) continue;
            if (f[1] == "try" && f.size() == 4) {
                pending.push_back({f[2], f[3]});
            } else if (f[1] == "try-group") {
                pending.clear();
            } else if (f[1] == "ack" || f[1] == "ack-group") {
                for (const Write& w : pending)
                    acked[w.key] = w.value;
                acks += !pending.empty();
                pending.clear();
            }
        }
    }
};

std::string RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds after) {
    std::vector<char*> argv; // made before the fork: the child only calls what is safe there
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(out[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
    });
    std::this_thread::sleep_for(after);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    reader.join();
    close(out[0]);
    return text;
}

TEST(KillTest, EveryAcknowledgedWriteSurvivesAndNoGroupIsTorn) {
    const char* env = std::getenv("STUNTCAR_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 200;
    const fs::path dir = fs::path(::testing::TempDir()) / ("kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string store = (dir / "prefs.db").string();
    const std::string binary = std::string(STUNTCAR_BINARY_DIR) + "/stuntcar";

    std::mt19937 rng(12345);
    std::map<std::string, std::string> expected; // what the file held after the previous run
    int acks = 0, torn = 0, lost = 0;
    for (int k = 0; k < kills; ++k) {
        const int pick = static_cast<int>(rng() % 12);
        std::vector<std::string> args = {binary, "--headless", "--data-dir", dir.string(), "--store-trace"};
        if (pick < 10) {
            args.insert(args.end(), {"--scene", "BeginnerLevels", "--pref",
                                     "LevelID=int:" + std::to_string(pick), "--autopilot"});
        } else if (pick == 10) {
            args.insert(args.end(), {"--scene", "EndLess", "--autopilot"});
        } else {
            args.insert(args.end(), {"--scene", "Splash", "--frames", "60"});
        }
        const auto delay = std::chrono::microseconds(2000 + rng() % 400000);
        const std::string out = RunAndKill(args, delay);
        Trace trace;
        trace.Read(out);
        acks += trace.acks;

        eng::PreferenceStore file(store); // the next start
        ASSERT_TRUE(file.movedAsidePath().empty()) << "damaged after kill " << k;
        // Untouched keys keep their value; acknowledged ones have it; the writes in flight all
        // landed or none did.
        for (const auto& [key, value] : trace.acked)
            expected[key] = value;
        int newOnes = 0, oldOnes = 0;
        for (const Write& w : trace.pending) {
            auto now = Stored(file, w.key);
            auto before = expected.count(w.key) ? std::optional<std::string>(expected[w.key]) : std::nullopt;
            if (now == before && now == std::optional<std::string>(w.value)) continue; // no change
            if (now == std::optional<std::string>(w.value))
                ++newOnes;
            else if (now == before)
                ++oldOnes;
            else
                ADD_FAILURE() << "kill " << k << ": " << w.key << " holds neither its old nor its new value";
        }
        if (newOnes > 0 && oldOnes > 0) {
            ++torn;
            ADD_FAILURE() << "kill " << k << ": a group landed in part (" << newOnes << " new, " << oldOnes
                          << " old)";
        }
        for (const Write& w : trace.pending)
            if (auto now = Stored(file, w.key)) expected[w.key] = *now;
        for (const auto& [key, value] : expected) {
            auto now = Stored(file, key);
            if (now != std::optional<std::string>(value)) {
                ++lost;
                ADD_FAILURE() << "kill " << k << ": " << key << " lost its acknowledged value " << value;
            }
        }
        if (HasFailure()) break;
    }
    std::printf("kills %d, acknowledged writes and groups %d, torn groups %d, lost writes %d\n", kills, acks,
                torn, lost);
    EXPECT_GT(acks, kills / 4); // the kills fell among writes
    fs::remove_all(dir);
}

} // namespace
