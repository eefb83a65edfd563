#pragma once
// The preference store as game code sees it: static calls on the store the app installed.
//
//     int coins = eng::Prefs::GetInt(game::keys::TotalCoins);
//     eng::Prefs::Atomic([&] { Prefs::SetInt(keys::TotalCoins, coins - price); Prefs::SetInt(keys::Car(c),
//     3); });
//
// The app (and each store test) installs its store with Use(). Without one, reads and writes go to
// a process-local memory store (a warning is logged once): nothing is kept, nothing crashes.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class PreferenceStore;

class Prefs {
  public:
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0.f);
    static std::string GetString(std::string_view key, std::string_view def = {});
    /// Writes are committed at once; false when the file could not be written (logged).
    static bool SetInt(std::string_view key, int value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    /// All writes made inside `fn` are applied together or not at all (see PreferenceStore::Atomic).
    static void Atomic(const std::function<void()>& fn);

    /// Installs the current store (not owned; nullptr uninstalls it). The caller keeps it alive
    /// until it installs another or nullptr.
    static void Use(PreferenceStore* store);
    /// Installs a store that is still opening: the first call that needs the store calls `wait`
    /// (on the main thread), which returns it once it is open.
    static void UseWhenOpen(std::function<PreferenceStore*()> wait);
    static bool HasStore();
    /// The installed store, or the process-local memory store when none is installed.
    static PreferenceStore& Current();
};

} // namespace eng
