#pragma once
// A headless run on a real preference store: a SQLite file in a temporary folder of the test's own,
// installed with Prefs::Use before the Runtime starts. Teardown runs the other way: the Runtime
// first, then the store, then the folder.
#include "core/CoreFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"

namespace testing_core {

/// The whole text of the file at `path`; throws when it can't be read (a missing fixture fails the
/// test at once rather than loading as an empty scene).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A store file in a fresh temporary folder named after the running test (and the process, so two
/// runs side by side don't share it). Open() installs it as the game's store; Close() takes it out
/// and removes the folder.
class TempStore {
  public:
    void Open() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = std::filesystem::path(::testing::TempDir()) /
              ("store_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        store = std::make_unique<eng::PreferenceStore>((dir / "prefs.db").string());
        eng::Prefs::Use(store.get());
    }
    void Close() {
        eng::Prefs::Use(nullptr);
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::unique_ptr<eng::PreferenceStore> store;
};

/// CoreTest on a TempStore. Fixtures that set more up around the Runtime call OpenStore() and
/// CloseStore() themselves around CoreTest::SetUp() and CoreTest::TearDown().
class StoreTest : public CoreTest {
  protected:
    void SetUp() override {
        OpenStore();
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        CloseStore();
    }
    void OpenStore() { tempStore.Open(); }
    void CloseStore() { tempStore.Close(); }

    TempStore tempStore;
};

} // namespace testing_core
