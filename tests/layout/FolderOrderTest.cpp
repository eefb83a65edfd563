// The source folders build on each other in one direction: a folder includes only from itself and
// from the folders before it in kOrder. A screen that needs something of a folder above it asks
// through a small interface of its own folder (a hook the upper folder sets), never by including it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Bottom first: the engine, the key catalogue, then the game folders in the order they build on
/// each other.
const std::vector<std::string> kOrder = {"platform", "state",  "ads",   "flow",      "vehicle",
                                         "garage",   "online", "level", "autopilot", "app"};

long Rank(const std::string& folder) {
    auto at = std::find(kOrder.begin(), kOrder.end(), folder);
    return at == kOrder.end() ? -1 : at - kOrder.begin();
}

} // namespace

TEST(FolderOrderTest, EveryFolderIncludesOnlyFromItselfAndTheFoldersBelowIt) {
    const fs::path src = fs::path(STUNTCAR_SOURCE_DIR) / "src";
    std::vector<std::string> found;
    for (const auto& dir : fs::directory_iterator(src)) {
        if (!dir.is_directory()) continue;
        const std::string folder = dir.path().filename().string();
        ASSERT_GE(Rank(folder), 0) << "src/" << folder << " is not in the folder order of this test";
    }
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        const std::string folder = fs::relative(entry.path(), src).begin()->string();
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string mark = "#include \"";
            if (line.rfind(mark, 0) != 0) continue;
            const size_t slash = line.find('/', mark.size());
            if (slash == std::string::npos) continue;
            const std::string target = line.substr(mark.size(), slash - mark.size());
            const long rank = Rank(target);
            if (rank > Rank(folder))
                found.push_back("src/" + fs::relative(entry.path(), src).string() + ":" +
                                std::to_string(number) + ": " + line + " (" + target + " is above " + folder +
                                ")");
        }
    }
    EXPECT_GT(files, 100u);
    for (const std::string& f : found)
        ADD_FAILURE() << f;
}
