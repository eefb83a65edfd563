// Every input a fuzzer ever crashed on (fuzz/regressions/<target>/) and every seed
// (fuzz/corpus/<target>/) runs through its target again: none may crash, and the sanitizer build
// checks them for memory and undefined-behaviour faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"
#include "core/CoreFixture.h"

namespace fs = std::filesystem;

namespace {

class FuzzRegressionTest : public testing_core::CoreTest {};

TEST_F(FuzzRegressionTest, SavedCrashesAndSeedsRunCleanThroughTheirTargets) {
    const fs::path root = fs::path(STUNTCAR_SOURCE_DIR) / "fuzz";
    int regressions = 0;
    for (const auto& target : fuzz::kTargets) {
        for (const char* kind : {"regressions", "corpus"}) {
            const fs::path dir = root / kind / target.name;
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
                target.run(bytes.data(), bytes.size());
                if (std::string_view(kind) == "regressions") ++regressions;
            }
        }
    }
    EXPECT_GT(regressions, 0); // the folder is found
}

} // namespace
