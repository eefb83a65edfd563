/*
 * Turns a blur spread and a number of rounds into the filtered fetches of one pass. One round is
 * laid out as a row of texel weights and convolved with itself for each further round; then the
 * faint tails are cut and neighbouring texels merged in pairs.
 */
#include "platform/render/BloomBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {

namespace {

/// Texel weights of one round: each of the 9-tap Gaussian's filtered fetches split between the two
/// texels it falls between. Index i is texel i - centre.
std::vector<double> OneRound(double spread) {
    constexpr double kOffset[3] = {0.0, 1.3846154, 3.2307692};
    constexpr double kWeight[3] = {0.2270270, 0.3162162, 0.0702703};
    // At spread 1.5 the outer tap lies 4.85 texels out, so reach is 5 and the row has 11 weights.
    const int reach = static_cast<int>(std::ceil(kOffset[2] * spread));
    std::vector<double> k(2 * reach + 1, 0.0);
    for (int t = 0; t < 3; ++t)
        for (int side : {1, -1}) {
            if (t == 0 && side < 0) continue; // one centre tap
            const double at = side * kOffset[t] * spread;
            const double below = std::floor(at), f = at - below;
            const int i = static_cast<int>(below) + reach;
            k[i] += kWeight[t] * (1.0 - f);
            // When the outermost tap lands exactly on the last texel, f is 0 and i + 1 would be
            // past the end.
            if (f > 0.0) k[i + 1] += kWeight[t] * f;
        }
    return k;
}

std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

} // namespace

BloomBlurTaps MakeBloomBlurTaps(float spread, int iterations) {
    const double s = std::isfinite(spread) ? std::clamp(static_cast<double>(spread), 0.5, 4.0) : 0.5;
    const std::vector<double> round = OneRound(s);
    std::vector<double> k = round;
    for (int it = 1; it < std::clamp(iterations, 1, 4); ++it)
        k = Convolve(k, round);
    // Symmetric about the middle; side[d] is the weight d texels out.
    const int reach = static_cast<int>(k.size() / 2);
    std::vector<double> side(k.begin() + reach, k.end());
    double total = 0;
    for (double w : k)
        total += w;
    int last = reach;
    double dropped = 0;
    while (last > 0 && dropped + side[last] < 1e-3 * total)
        dropped += side[last--];
    // Pairs start at d = 1, so 48 texels fill exactly the 24 slots.
    last = std::min(last, 2 * BloomBlurTaps::kMaxPairs);
    // Dividing by the kept sum, not by total, makes the weights add up to 1 after the cut.
    double kept = side[0];
    for (int d = 1; d <= last; ++d)
        kept += 2.0 * side[d];

    BloomBlurTaps out;
    out.centre = static_cast<float>(side[0] / kept);
    for (int d = 1; d <= last; d += 2) {
        const double a = side[d], b = d + 1 <= last ? side[d + 1] : 0.0;
        if (a + b <= 0.0) continue;
        // Weights 0.3 at d = 1 and 0.1 at d = 2 become one fetch at 1.25.
        out.taps[2 * out.pairs] = static_cast<float>(d + b / (a + b));
        out.taps[2 * out.pairs + 1] = static_cast<float>((a + b) / kept);
        ++out.pairs;
    }
    return out;
}

} // namespace eng
