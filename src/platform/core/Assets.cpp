/*
 * Resolves asset paths against one root folder, reads whole files from it and loads prefabs. Reads
 * go through FullPath, ReadBytes builds on ReadText, and the prefab loader adds a cache on top. A
 * file that cannot be opened comes back as an empty optional, which the loader turns into an error
 * text.
 */
#include "platform/core/Assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "platform/core/GameObject.h"
#include "platform/core/SceneLoader.h"

#ifndef STUNTCAR_ASSET_DIR
#define STUNTCAR_ASSET_DIR "assets"
#endif

namespace eng {

namespace {
std::string& RootRef() {
    // Runs once, on first use: the environment variable wins over the built-in folder, and later
    // changes to it are not seen.
    static std::string root = [] {
        if (const char* env = std::getenv("STUNTCAR_ASSETS")) return std::string(env);
        return std::string(STUNTCAR_ASSET_DIR);
    }();
    return root;
}
} // namespace

const std::string& Assets::Root() {
    return RootRef();
}
void Assets::SetRoot(std::string root) {
    RootRef() = std::move(root);
}

std::string Assets::FullPath(const std::string& relative) {
    std::filesystem::path p(relative);
    // Absolute paths bypass the root; with root "assets", "a/b.txt" becomes "assets/a/b.txt".
    if (p.is_absolute()) return relative;
    return (std::filesystem::path(Root()) / p).string();
}

bool Assets::Exists(const std::string& relative) {
    // With an error code the check answers false on a file system error instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(FullPath(relative), ec);
}

std::optional<Assets::FileStamp> Assets::Stamp(const std::string& relative) {
    struct stat st {};
    // Directories and other non-regular files count as missing.
    if (::stat(FullPath(relative).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp s;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<uint64_t>(st.st_size);
    // Widened before multiplying; 2 s and 5 ns become 2000000005.
    s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::optional<std::string> Assets::ReadText(const std::string& relative) {
    std::ifstream in(FullPath(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file gives an empty string, not nullopt.
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::vector<uint8_t>> Assets::ReadBytes(const std::string& relative) {
    auto text = ReadText(relative);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

Prefab::Prefab(std::string path, std::unique_ptr<GameObject> root)
    : m_path(std::move(path)), m_root(std::move(root)) {}
// Defined here, where GameObject is complete, as unique_ptr needs to delete it.
Prefab::~Prefab() = default;

namespace detail {
std::shared_ptr<Prefab> AssetLoader<Prefab>::Load(const std::string& path, std::string& error) {
    // Weak references: the cache keeps no prefab alive, and an expired entry is loaded again and
    // replaced.
    static std::map<std::string, std::weak_ptr<Prefab>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto p = it->second.lock()) return p;
    auto text = Assets::ReadText(path);
    if (!text) {
        error = "no such file under " + Assets::Root();
        return nullptr;
    }
    try {
        auto p = std::make_shared<Prefab>(path, SceneLoader::LoadPrefab(*text, path));
        // Reached only after a successful load, so a failed path is tried afresh next time.
        cache[path] = p;
        return p;
    } catch (const SceneDataError& e) {
        error = e.what();
        return nullptr;
    }
}
} // namespace detail

} // namespace eng
