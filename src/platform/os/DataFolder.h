#pragma once
// The app's persistent data folder and the file calls game code uses inside it.
//
// The folder is $XDG_DATA_HOME/NAME, else ~/.local/share/NAME (on a phone: the app's own files
// folder), NAME being the product's data folder name (Product; the game's build: "stuntcar"). Tests and
// scripted runs point it elsewhere with DataFolder::Set. It is created on first use.
//
// Paths passed to Files are relative to the data folder, or absolute paths inside it. A path that
// leaves the folder (through "..") or points elsewhere is refused: the call logs an error and fails.
// Writes go to a temporary file in the same folder, are flushed to disk and renamed into place, so a
// reader sees the old file or the new one, never half of one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class DataFolder {
  public:
    /// The data folder (absolute), created when missing.
    static std::filesystem::path Path();
    /// The same as a string with no trailing slash, for composing names as in `PathString() + "/texture0"`.
    static std::string PathString();
    /// Uses `folder` from now on (made absolute); an empty path goes back to the default.
    static void Set(const std::filesystem::path& folder);
    /// The default folder from the environment (not created).
    static std::filesystem::path Default();
    /// The absolute file `path` names inside the data folder, or nothing (logged) when it names a
    /// place outside it or the folder itself.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);
};

class Files {
  public:
    /// True when `path` is an existing regular file inside the data folder.
    static bool Exists(std::string_view path);
    /// The whole file, or nothing when it is missing, unreadable or outside the folder.
    static std::optional<std::vector<uint8_t>> ReadAllBytes(std::string_view path);
    static std::optional<std::string> ReadAllText(std::string_view path);
    /// Replaces the file with `bytes` (folders on the way are created). False (logged) on failure;
    /// the old file is then left as it was.
    static bool WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes);
    static bool WriteAllText(std::string_view path, std::string_view text);
    /// The same durable replace for a file anywhere (a path the player named, such as a screenshot):
    /// a temporary file beside it, flushed, renamed into place, the folder synced. Folders on the way
    /// are created. False with `error` set on failure; the old file is then left as it was.
    static bool WriteDurably(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                             std::string& error);
    /// Gives the existing `file` disk space up to `size` bytes (it grows to that size; the new bytes
    /// read as zero), so later writes inside it allocate nothing. Any thread. False when the file is
    /// missing or its file system can't reserve space; the file is then left as it was.
    static bool Reserve(const std::filesystem::path& file, int64_t size);
};

} // namespace eng
