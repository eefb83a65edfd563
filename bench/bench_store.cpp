// Preference store speed: committed writes and in-memory reads on a real SQLite file.
//   bench_store [folder]   (default: a new folder inside the game's data folder, so the figures are
//                           those of the file system the game saves to; the file system is printed)
// Goals, every main-thread write (single writes and groups): p99 <= 100 us and max <= 1 ms.
// A write over 1 ms is told apart by what held it: the checkpoint thread emptying the WAL (the store
// counts those), a wait for the disk or a lock, or other programs on a busy machine preempting it
// (the kernel's counts of the thread's context switches; the store can't help those).
#include "BuildSettings.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Product.h"
#include "platform/store/PreferenceStore.h"
#include "state/Keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double median, p99, max; // µs
};

Figures Summarise(std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
    return {at(0.5), at(0.99), us.back()};
}

/// Context switches of the calling thread so far: voluntary (it waited) and involuntary (preempted).
struct Switches {
    long waited = 0, preempted = 0;
    static Switches Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {u.ru_nvcsw, u.ru_nivcsw};
    }
};

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void Print(const char* what, const Figures& f) {
    std::printf("%-44s median %7.1f us   p99 %7.1f us   max %8.1f us\n", what, f.median, f.p99, f.max);
}

} // namespace

int main(int argc, char** argv) {
    eng::Product::Set({build::kProductName, build::kWindowTitle, build::kDataFolderName, build::kUserAgent,
                       build::kAdvertiser});
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) { // an option, not a folder to write into
        std::fprintf(stderr, "usage: bench_store [folder]\n");
        return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) ? 0 : 2;
    }
    const fs::path dir = (argc > 1 ? fs::path(argv[1]) : eng::DataFolder::Default()) / "bench_store";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    {
        // The file system, as the mount table names it (the longest mount point holding the folder).
        std::string best, type;
        if (FILE* m = std::fopen("/proc/self/mounts", "r")) {
            char dev[512], point[512], fstype[64];
            const std::string where = fs::weakly_canonical(dir).string();
            while (std::fscanf(m, "%511s %511s %63s %*[^\n]", dev, point, fstype) == 3)
                if (where.rfind(point, 0) == 0 && std::strlen(point) >= best.size()) {
                    best = point;
                    type = fstype;
                }
            std::fclose(m);
        }
        std::printf("store folder %s (file system %s on %s)\n\n", dir.c_str(), type.c_str(), best.c_str());
    }
    const std::string path = (dir / "prefs.db").string();
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");

    constexpr int kKeys = 200;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(game::keys::CarRing(i % 20, i / 20));

    double writeP99 = 0, writeMax = 0, readAvg = 0;
    int slow = 0, writes = 0, slowWaited = 0, slowPreempted = 0, slowHeld = 0;
    double walMax = 0; // MB, the WAL in use (sampled)
    auto account = [&](const Figures& f, const std::vector<double>& us) {
        writeP99 = std::max(writeP99, f.p99);
        writeMax = std::max(writeMax, f.max);
        for (double u : us)
            slow += u > 1000.0;
        writes += static_cast<int>(us.size());
    };
    // Times one main-thread write (or group); a slow one is classified by its context switches.
    const eng::PreferenceStore* measured = nullptr;
    auto timed = [&](std::vector<double>& us, const auto& write) {
        const int held0 = measured ? measured->writesHeld() : 0;
        const Switches s0 = Switches::Now();
        const auto t0 = Clock::now();
        write();
        const double u = Micros(t0, Clock::now());
        us.push_back(u);
        if (u > 1000.0) {
            const Switches s1 = Switches::Now();
            if (measured && measured->writesHeld() > held0)
                ++slowHeld;
            else if (s1.waited > s0.waited)
                ++slowWaited;
            else if (s1.preempted > s0.preempted)
                ++slowPreempted;
        }
    };
    {
        eng::PreferenceStore store(path);
        if (!store.IsPersistent()) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        measured = &store;

        // 1. A burst of 20k committed writes, back to back.
        constexpr int kWrites = 20000;
        std::vector<double> us;
        us.reserve(kWrites);
        for (int i = 0; i < kWrites; ++i) {
            timed(us, [&] { store.SetInt(keys[i % kKeys], i); });
            if (i % 64 == 0) walMax = std::max(walMax, static_cast<double>(store.walBytes()) / (1 << 20));
        }
        Figures burst = Summarise(us);
        Print("write, 20k back to back", burst);
        account(burst, us);

        // 2. Game-like: 10 writes a frame, 2000 frames of 1 ms; checkpoints run between them.
        us.clear();
        for (int frame = 0; frame < 2000; ++frame) {
            for (int i = 0; i < 10; ++i)
                timed(us, [&] { store.SetInt(keys[(frame * 10 + i) % kKeys], frame); });
            walMax = std::max(walMax, static_cast<double>(store.walBytes()) / (1 << 20));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Figures paced = Summarise(us);
        Print("write, 10 a frame over 2000 frames", paced);
        account(paced, us);

        // 3. A purchase: coins and the item in one group.
        us.clear();
        for (int i = 0; i < 5000; ++i) {
            timed(us, [&] {
                store.Atomic([&] {
                    store.SetInt(game::keys::TotalCoins, i);
                    store.SetInt(keys[i % kKeys], 3);
                });
            });
            if (i % 64 == 0) walMax = std::max(walMax, static_cast<double>(store.walBytes()) / (1 << 20));
        }
        Figures groups = Summarise(us);
        Print("group of 2 writes (Atomic)", groups);
        account(groups, us);

        // The background thread empties the WAL after its checkpoints; it is removed when the store
        // closes.
        std::printf("background checkpoints: %d, WAL emptied %d times (%d holding a write off), "
                    "main-thread writes with a sync %d\n",
                    store.backgroundCheckpoints(), store.walResets(), store.heldResets(),
                    store.mainThreadSyncs());
        std::printf(
            "WAL in use: largest %.1f MB, now %.1f MB; WAL file now %.1f MB (with its reserved space)\n",
            walMax, static_cast<double>(store.walBytes()) / (1 << 20),
            static_cast<double>(fs::file_size(path + "-wal", ec)) / (1 << 20));

        // Once the writes pause, the WAL is checkpointed and emptied in the background.
        for (int i = 0; i < 40 && store.walBytes() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("after a pause of up to 2 s: WAL emptied %d times, WAL in use %.1f MB\n",
                    store.walResets(), static_cast<double>(store.walBytes()) / (1 << 20));

        // 4. Reads from the in-memory copy, by a key the caller already holds.
        constexpr int kReads = 5'000'000;
        long long sum = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < kReads; ++i)
            sum += store.GetInt(keys[i % kKeys], 0);
        readAvg = Micros(t0, Clock::now()) / kReads;
        std::printf("%-44s average %6.3f us   (checksum %lld)\n", "read GetInt, key held", readAvg, sum);

        // 5. Reads as call sites do them: the composed key is built for each read.
        constexpr int kComposed = 1'000'000;
        t0 = Clock::now();
        for (int i = 0; i < kComposed; ++i)
            sum += store.GetInt(game::keys::CarRing(i % 20, i % 10), 0);
        std::printf("%-44s average %6.3f us   (checksum %lld)\n", "read GetInt, key composed at the call",
                    Micros(t0, Clock::now()) / kComposed, sum);
    }

    std::printf("\ngoals, over %d main-thread writes:\n", writes);
    std::printf("  write p99 <= 100 us: %s (worst p99 %.1f us)\n", writeP99 <= 100 ? "met" : "missed",
                writeP99);
    std::printf(
        "  write max <= 1 ms:   %s (max %.1f us, %d writes over 1 ms: %d held by the checkpoint thread "
        "emptying the WAL, %d waited for the disk or a lock, %d preempted by other programs, %d "
        "neither)\n",
        writeMax <= 1000 ? "met" : "missed", writeMax, slow, slowHeld, slowWaited, slowPreempted,
        slow - slowHeld - slowWaited - slowPreempted);
    std::printf("  read < 0.1 us:       %s (%.3f us)\n", readAvg < 0.1 ? "met" : "missed", readAvg);
    fs::remove_all(dir, ec);
    return 0;
}
