#pragma once
// The tests that drive whole levels drive every level, or a sample of them in the slower sanitizer
// run: STUNTCAR_LEVELS_PER_PACK=N keeps N levels of each pack, spread from its first to its last,
// and leaves out the long EndLess ride (its save points are covered by the level tests in-process).
#include <cstdlib>
#include <optional>
#include <string>

namespace testing_levels {

/// Why level `level` of a pack of `levels` is left out of this run; nothing when it is driven.
inline std::optional<std::string> LeftOut(int level, int levels) {
    const char* setting = std::getenv("STUNTCAR_LEVELS_PER_PACK");
    const int n = setting ? std::atoi(setting) : 0;
    if (n <= 0 || (n >= levels && levels > 1)) return std::nullopt;
    const std::string why = "STUNTCAR_LEVELS_PER_PACK=" + std::to_string(n) + ": ";
    if (levels <= 1) return why + "the long ride is left out of the sample";
    for (int i = 0; i < n; ++i) {
        const int kept = n == 1 ? levels - 1 : (i * (levels - 1) + (n - 1) / 2) / (n - 1);
        if (kept == level) return std::nullopt;
    }
    return why + "not in the sample";
}

} // namespace testing_levels
