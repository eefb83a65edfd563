// Preference store speed: committed writes and in-memory reads on a real SQLite file.
//   bench_store [folder]   (default: a new folder under /tmp; pass a folder on the real disk to
//                           measure the device the game's data folder lives on)
#include "platform/store/PreferenceStore.h"
#include "state/Keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void Print(const char* what, const Figures& f) {
    std::printf("%-44s median %7.1f us   p99 %7.1f us   max %8.1f us\n", what, f.median, f.p99, f.max);
}

} // namespace

int main(int argc, char** argv) {
    fs::path dir;
    if (argc > 1) {
        dir = fs::path(argv[1]) / "bench_store";
        fs::create_directories(dir);
    } else {
        char tmpl[] = "/tmp/stuntcar-bench-store-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    const std::string path = (dir / "prefs.db").string();
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");

    constexpr int kKeys = 200;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(game::keys::CarRing(i % 20, i / 20));

    double writeP99 = 0, readAvg = 0;
    {
        eng::PreferenceStore store(path);
        if (!store.IsPersistent()) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }

        // 1. A burst of 20k committed writes, back to back.
        constexpr int kWrites = 20000;
        std::vector<double> us;
        us.reserve(kWrites);
        for (int i = 0; i < kWrites; ++i) {
            auto t0 = Clock::now();
            store.SetInt(keys[i % kKeys], i);
            us.push_back(Micros(t0, Clock::now()));
        }
        Figures burst = Summarise(us);
        Print("write, 20k back to back", burst);

        // 2. Game-like: 10 writes a frame, 2000 frames of 1 ms; checkpoints run between them.
        us.clear();
        for (int frame = 0; frame < 2000; ++frame) {
            for (int i = 0; i < 10; ++i) {
                auto t0 = Clock::now();
                store.SetInt(keys[(frame * 10 + i) % kKeys], frame);
                us.push_back(Micros(t0, Clock::now()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Figures paced = Summarise(us);
        Print("write, 10 a frame over 2000 frames", paced);
        writeP99 = std::max(burst.p99, paced.p99);

        // 3. A purchase: coins and the item in one group.
        us.clear();
        for (int i = 0; i < 5000; ++i) {
            auto t0 = Clock::now();
            store.Atomic([&] {
                store.SetInt(game::keys::TotalCoins, i);
                store.SetInt(keys[i % kKeys], 3);
            });
            us.push_back(Micros(t0, Clock::now()));
        }
        Print("group of 2 writes (Atomic)", Summarise(us));

        std::error_code ec;
        // The WAL file keeps its high-water mark (set by the back-to-back burst, which never lets a
        // checkpoint finish); it is reused from its start after each complete checkpoint and removed
        // when the store closes.
        std::printf("background checkpoints: %d, WAL file %.1f MB (high-water mark)\n",
                    store.backgroundCheckpoints(),
                    static_cast<double>(fs::file_size(path + "-wal", ec)) / (1 << 20));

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

    std::printf("\ngoals: write p99 < 1000 us (%s, worst p99 %.1f us); read < 0.1 us (%s, %.3f us)\n",
                writeP99 < 1000 ? "met" : "MISSED", writeP99, readAvg < 0.1 ? "met" : "MISSED", readAvg);
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}
