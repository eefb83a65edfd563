#pragma once
// The bloom's blur along one axis as a single pass. The look was set by rounds of a 9-tap Gaussian
// (5 filtered fetches, taps 1.38 and 3.23 steps out, a step `spread` texels), each round a horizontal
// and a vertical pass; a software rasteriser pays a large fixed cost for every pass, so the rounds of
// one axis are folded here into one kernel: the texel weights those rounds give, read back as the
// centre texel and pairs of neighbouring texels, each pair one filtered fetch placed between its two
// texels by their weights (the same sum, exactly, where both weights are positive).
#include <array>

namespace eng {

struct BloomBlurTaps {
    static constexpr int kMaxPairs = 24; ///< fetches each side of the centre; 48 texels reach
    float centre = 1.0f;                 ///< weight of the centre texel
    int pairs = 0;                       ///< fetches used on each side, 0..kMaxPairs
    /// Fetch i: taps[2i] its distance from the centre in texels (on both sides), taps[2i + 1] its weight.
    std::array<float, 2 * kMaxPairs> taps{};
};

/// The fetches for `iterations` rounds (clamped to 1..4) at `spread` texels a step (clamped to
/// 0.5..4; not a number counts as 0.5). Tails that add up to less than a thousandth on a side are left out,
/// past 48 texels too; the weights sum to 1.
BloomBlurTaps MakeBloomBlurTaps(float spread, int iterations);

} // namespace eng
