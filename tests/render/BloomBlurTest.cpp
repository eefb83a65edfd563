// The bloom's one-pass-per-axis blur gives the picture the rounds of the 9-tap Gaussian gave: both are
// run here over a row of texels the way the GPU reads them (filtered fetches, clamped at the ends).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/BloomBlur.h"

using namespace eng;

namespace {

/// A linearly filtered fetch `at` texels from texel `x`, clamped to the row.
double Fetch(const std::vector<double>& row, int x, double at) {
    const double p = x + at, below = std::floor(p), f = p - below;
    const int last = static_cast<int>(row.size()) - 1;
    const int i = std::clamp(static_cast<int>(below), 0, last),
              j = std::clamp(static_cast<int>(below) + 1, 0, last);
    return row[i] * (1.0 - f) + row[j] * f;
}

/// The blur as it was drawn: `rounds` passes of 5 fetches, taps 1.38 and 3.23 steps out.
std::vector<double> RoundsOfNineTaps(std::vector<double> row, double spread, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> out(row.size());
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            out[x] = Fetch(row, x, 0) * 0.2270270 +
                     (Fetch(row, x, 1.3846154 * spread) + Fetch(row, x, -1.3846154 * spread)) * 0.3162162 +
                     (Fetch(row, x, 3.2307692 * spread) + Fetch(row, x, -3.2307692 * spread)) * 0.0702703;
        row = out;
    }
    return row;
}

std::vector<double> OnePass(const std::vector<double>& row, const BloomBlurTaps& k) {
    std::vector<double> out(row.size());
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        double c = row[x] * k.centre;
        for (int i = 0; i < k.pairs; ++i)
            c += (Fetch(row, x, k.taps[2 * i]) + Fetch(row, x, -k.taps[2 * i])) * k.taps[2 * i + 1];
        out[x] = c;
    }
    return out;
}

TEST(BloomBlurTest, OnePassMatchesTheRoundsOfNineTapsItReplaces) {
    // A lamp (one bright texel), a wide glowing panel and a thin bright line, away from the row's ends.
    std::vector<double> row(400, 0.0);
    row[120] = 1.0;
    for (int x = 200; x < 230; ++x)
        row[x] = 0.6;
    row[300] = row[301] = 0.9;
    struct Case {
        float spread;
        int rounds;
    } cases[] = {{1.5f, 2}, {0.5f, 1}, {1.0f, 1}, {1.0f, 4}, {2.7f, 3}, {4.0f, 2}, {4.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spread " << c.spread << ", rounds " << c.rounds);
        const BloomBlurTaps k = MakeBloomBlurTaps(c.spread, c.rounds);
        ASSERT_GE(k.pairs, 1);
        ASSERT_LE(k.pairs, BloomBlurTaps::kMaxPairs);
        double sum = k.centre;
        for (int i = 0; i < k.pairs; ++i) {
            EXPECT_GT(k.taps[2 * i + 1], 0.0f);
            sum += 2.0 * k.taps[2 * i + 1];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5) << "the glow neither gains nor loses light";
        const std::vector<double> was = RoundsOfNineTaps(row, c.spread, c.rounds), now = OnePass(row, k);
        double worst = 0, peak = 0;
        for (size_t x = 0; x < row.size(); ++x) {
            worst = std::max(worst, std::abs(now[x] - was[x]));
            peak = std::max(peak, was[x]);
        }
        // Well under one step of an 8-bit channel at the brightest glow.
        EXPECT_LT(worst, 0.002 * std::max(peak, 1.0)) << "peak " << peak;
    }
}

TEST(BloomBlurTest, SpreadAndRoundsOutsideTheirRangesAreClamped) {
    const BloomBlurTaps lo = MakeBloomBlurTaps(0.5f, 1), hi = MakeBloomBlurTaps(4.0f, 4);
    const BloomBlurTaps below = MakeBloomBlurTaps(-3.0f, 0), above = MakeBloomBlurTaps(100.0f, 99);
    const BloomBlurTaps nan = MakeBloomBlurTaps(std::nanf(""), 1);
    EXPECT_EQ(nan.taps, lo.taps);
    EXPECT_EQ(below.pairs, lo.pairs);
    EXPECT_EQ(below.taps, lo.taps);
    EXPECT_EQ(above.pairs, hi.pairs);
    EXPECT_EQ(above.taps, hi.taps);
}

} // namespace
