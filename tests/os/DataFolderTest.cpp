// The data folder and its file calls, on a real temporary folder.
#include "platform/os/DataFolder.h"
#include "platform/core/Log.h"
#include "platform/os/Product.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using eng::DataFolder;
using eng::Files;

namespace {

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/stuntcar-data-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_folder = m_root / "data"; // not created yet: the first use creates it
        DataFolder::Set(m_folder);
    }
    void TearDown() override {
        DataFolder::Set({});
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    fs::path m_root;
    fs::path m_folder;
};

TEST_F(DataFolderTest, WritesAndReadsFilesInsideTheFolder) {
    EXPECT_EQ(DataFolder::Path(), m_folder);
    EXPECT_TRUE(fs::is_directory(m_folder));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0, 0xff, 0x0a};
    EXPECT_FALSE(Files::Exists("icon_texture0"));
    EXPECT_FALSE(Files::ReadAllBytes("icon_texture0").has_value());
    ASSERT_TRUE(Files::WriteAllBytes("icon_texture0", png));
    EXPECT_TRUE(Files::Exists("icon_texture0"));
    EXPECT_EQ(Files::ReadAllBytes("icon_texture0"), png);

    // Absolute paths inside the folder, as composed from the folder's own path.
    std::string abs = DataFolder::PathString() + "/texture3";
    ASSERT_TRUE(Files::WriteAllText(abs, "first"));
    ASSERT_TRUE(Files::WriteAllText(abs, "second")); // replaced, not appended
    EXPECT_EQ(Files::ReadAllText("texture3"), "second");
    EXPECT_EQ(Files::ReadAllText("sub/../texture3"), "second"); // ".." that stays inside is fine

    // Folders on the way are created; an empty file is a file.
    ASSERT_TRUE(Files::WriteAllBytes("cache/a/b.bin", {}));
    EXPECT_TRUE(Files::Exists("cache/a/b.bin"));
    EXPECT_EQ(Files::ReadAllBytes("cache/a/b.bin"), std::vector<uint8_t>{});
    EXPECT_FALSE(Files::Exists("cache")); // a folder is not a file

    // No temporary files are left behind.
    for (auto& e : fs::recursive_directory_iterator(m_folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(DataFolderTest, RefusesPathsOutsideTheFolder) {
    fs::create_directories(m_root / "data2");
    const std::string sibling = (m_root / "data2" / "x").string(); // shares the folder's name as a prefix
    for (std::string path : {std::string("../escape"), std::string("a/../../escape"),
                             std::string("/etc/passwd"), sibling, m_folder.string(), std::string("")}) {
        SCOPED_TRACE(path);
        eng::LogCapture log;
        EXPECT_FALSE(Files::WriteAllText(path, "x"));
        EXPECT_FALSE(Files::Exists(path));
        EXPECT_FALSE(Files::ReadAllBytes(path).has_value());
        EXPECT_TRUE(log.Contains("Refused")) << path;
    }
    EXPECT_FALSE(fs::exists(m_root / "escape"));
    EXPECT_FALSE(fs::exists(sibling));
}

TEST_F(DataFolderTest, TheDefaultFollowsTheEnvironment) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    // The folder is named after the product (the app sets the build setting, "stuntcar").
    const eng::ProductInfo product = eng::Product::Get();
    eng::ProductInfo renamed = product;
    renamed.dataFolderName = "anygame";
    eng::Product::Set(renamed);

    setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
    EXPECT_EQ(DataFolder::Default(), m_root / "xdg" / "anygame");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (m_root / "home").c_str(), 1);
    EXPECT_EQ(DataFolder::Default(), m_root / "home" / ".local" / "share" / "anygame");
    DataFolder::Set({});
    EXPECT_EQ(DataFolder::Path(), m_root / "home" / ".local" / "share" / "anygame");
    EXPECT_TRUE(fs::is_directory(m_root / "home" / ".local" / "share" / "anygame"));

    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
    eng::Product::Set(product);
}

} // namespace
