#pragma once
// One function per fuzz target: the fuzzers (fuzz_<name>.cpp, libFuzzer) and the regression test
// (tests/fuzz) call the same code. Each takes any bytes and must neither crash nor hang; bad data is
// refused with a message or an exception the game catches.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

/// Picture decoding (PNG, JPEG, anything else refused).
void Image(const uint8_t* data, size_t size);
/// Scene or prefab data (the first byte picks which).
void Scene(const uint8_t* data, size_t size);
/// A headless play script.
void Script(const uint8_t* data, size_t size);
/// The ad configuration answer.
void AdConfig(const uint8_t* data, size_t size);
/// The cross-promotion feed answer.
void Feed(const uint8_t* data, size_t size);
/// The reward server's answers: reward range, rates, withdrawal.
void Reward(const uint8_t* data, size_t size);

using Target = void (*)(const uint8_t*, size_t);
struct Named {
    std::string_view name; ///< also the folder of its seeds and regressions under fuzz/
    Target run;
};
inline constexpr Named kTargets[] = {{"image", &Image},        {"scene", &Scene}, {"script", &Script},
                                     {"ad_config", &AdConfig}, {"feed", &Feed},   {"reward", &Reward}};

} // namespace fuzz
