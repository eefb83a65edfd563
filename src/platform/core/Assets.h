#pragma once
// Assets: files under the asset folder (scenes, prefabs, pictures, sounds), read through one file
// layer that an Android build can point into the APK. Typed assets (textures, sounds, prefabs) are
// loaded once and shared; a module registers the loader of its type by specialising
// eng::detail::AssetLoader<T> (see Fields.h), with Load(path, error) and PathOf(asset).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace eng {

class GameObject;

class Assets {
  public:
    /// Root folder of the assets (default: the source tree's assets/ folder).
    static const std::string& Root();
    static void SetRoot(std::string root);
    static std::string FullPath(const std::string& relative);
    static std::optional<std::string> ReadText(const std::string& relative);
    static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& relative);
    static bool Exists(const std::string& relative);

    /// What tells one version of a file from another without reading it.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    /// The stamp of a file, or nothing when it is missing.
    static std::optional<FileStamp> Stamp(const std::string& relative);
};

/// A prefab: a template tree, never live, copied by Instantiate.
class Prefab {
  public:
    Prefab(std::string path, std::unique_ptr<GameObject> root);
    ~Prefab();
    const std::string& path() const { return m_path; }
    GameObject& root() const { return *m_root; }

  private:
    std::string m_path;
    std::unique_ptr<GameObject> m_root;
};
using PrefabPtr = std::shared_ptr<Prefab>;

namespace detail {
template <>
struct AssetLoader<Prefab> {
    static std::shared_ptr<Prefab> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Prefab& p) { return p.path(); }
};
} // namespace detail

} // namespace eng
