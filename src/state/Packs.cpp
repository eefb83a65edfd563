/*
 * Holds the fixed table of timed packs and looks a pack up by its scene name.
 */
#include "state/Packs.h"

#include "state/Keys.h"

namespace game::packs {

namespace {
// Bases step by kLevelsPerPack, so level 3 of "Stunt" is global 40 + 3 = 43; each next names the
// following row's scene, and the last leads to "EndLess".
constexpr Pack kPacks[] = {
    {"BeginnerLevels", 0, "Beginner Level ", keys::BMinutes, keys::BSeconds, "IntermediateLevels"},
    {"IntermediateLevels", 10, "Intermediate Level ", keys::IMinutes, keys::ISeconds, "ExpertLevels"},
    {"ExpertLevels", 20, "Expert Level ", keys::EMinutes, keys::ESeconds, "AdvanceLevels"},
    {"AdvanceLevels", 30, "Advance Level ", keys::AMinutes, keys::ASeconds, "Stunt"},
    {"Stunt", 40, "Stunt Level ", keys::SMinutes, keys::SSeconds, "EndLess"},
};
} // namespace

std::span<const Pack> All() {
    return kPacks;
}

// Compares the text exactly, case included; the pointer refers to the static table, so it stays
// valid.
const Pack* Find(std::string_view scene) {
    for (const Pack& p : kPacks)
        if (scene == p.scene) return &p;
    return nullptr;
}

} // namespace game::packs
