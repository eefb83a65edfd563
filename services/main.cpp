// stuntcar-services: the local services on loopback.
//   stuntcar-services [--port N] [--data DIR] [--records DIR]
// Defaults: port 8777, data folder "services/data" (relative to the working directory); withdrawals
// are recorded in the records folder (default: the data folder).
#include "ServicesServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <string>

int main(int argc, char** argv) {
    int port = 8777;
    std::string dataDir = "services/data";
    std::string recordsDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long p = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || p < 0 || p > 65535) {
                std::fprintf(stderr, "stuntcar-services: bad port '%s'\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(p);
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--records" && i + 1 < argc) {
            recordsDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: stuntcar-services [--port N] [--data DIR] [--records DIR]\n");
            return 0;
        } else {
            std::fprintf(stderr, "stuntcar-services: unknown argument '%s' (try --help)\n", arg.c_str());
            return 2;
        }
    }

    // A folder without the answers would serve an error to every request: refuse to start instead.
    for (const char* file : {"ad_config.json", "feed.json", "reward.json", "converter.json"}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(dataDir) / file, ec)) {
            std::fprintf(stderr,
                         "stuntcar-services: the data folder '%s' has no %s (give the folder with --data; "
                         "the default is services/data under the working directory)\n",
                         dataDir.c_str(), file);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    services::ServicesServer server(dataDir);
    if (!recordsDir.empty()) server.SetRecordsDir(recordsDir);
    int bound = server.Start(port);
    if (bound < 0) {
        std::fprintf(stderr, "stuntcar-services: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("stuntcar-services: listening on http://127.0.0.1:%d (data %s)\n", bound, dataDir.c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::printf("stuntcar-services: stopping (signal %d)\n", sig);
    std::fflush(stdout);
    server.Stop();
    return 0;
}
