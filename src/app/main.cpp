// stuntcar: the game in a window, or headless on a virtual clock for tests and scripts.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/App.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "stuntcar: %s\n%s", error.c_str(), app::Usage());
        return 2;
    }
    if (options->help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    return app::RunGame(*options);
}
