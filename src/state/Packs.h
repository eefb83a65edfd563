#pragma once
// The level packs, in the order a player meets them: the scene of each, the global number of its
// level 0, the title of its result dialog, its best-time keys, and the scene its last level leads to.
#include <span>
#include <string>
#include <string_view>

namespace game::packs {

struct Pack {
    const char* scene;                       ///< the pack's level scene
    int base;                                ///< the global number g of its level 0 (g = base + "LevelID")
    const char* titlePrefix;                 ///< the result dialog's title before the level's number
    std::string (*bestMinutes)(int levelId); ///< best-time keys (keys::BMinutes, ...)
    std::string (*bestSeconds)(int levelId);
    const char* next; ///< the scene after its last level
};

/// Every timed pack, Beginner first.
std::span<const Pack> All();
/// The pack whose scene is `scene`; nullptr for any other scene ("EndLess", "Garage").
const Pack* Find(std::string_view scene);

/// Levels in each pack ("LevelID" 0..9).
inline constexpr int kLevelsPerPack = 10;

} // namespace game::packs
