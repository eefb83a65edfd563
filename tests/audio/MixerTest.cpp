// The mixer on its own: sums, gains, resampling, pause, loop and the limiter, checked sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"

using eng::AudioClip;
using eng::Mixer;

namespace {

constexpr int kRate = 1000; // output rate of these tests: one output frame = 1 ms

std::shared_ptr<AudioClip> Constant(float value, int frames, int rate = kRate) {
    return std::make_shared<AudioClip>("const", 1, rate,
                                       std::vector<float>(static_cast<size_t>(frames), value));
}

/// Sample i = i / 1000: a ramp, so the read position shows in the output.
std::shared_ptr<AudioClip> Ramp(int frames, int rate = kRate) {
    std::vector<float> d(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        d[static_cast<size_t>(i)] = static_cast<float>(i) / 1000.0f;
    return std::make_shared<AudioClip>("ramp", 1, rate, std::move(d));
}

std::vector<float> Mix(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    m.Mix(out.data(), frames);
    return out;
}

} // namespace

TEST(MixerTest, SumsVoicesWithTheirVolumesIntoBothChannels) {
    struct Case {
        float a, volA, b, volB, expected;
    };
    for (const Case& c : {Case{0.25f, 1, 0.5f, 1, 0.75f}, Case{0.25f, 0.5f, 0.5f, 1, 0.625f},
                          Case{0.5f, 0, 0.5f, 0.2f, 0.1f}, Case{-0.4f, 1, 0.4f, 1, 0.0f}}) {
        Mixer m(kRate);
        m.Start(Constant(c.a, 100), 0, c.volA, 1, false);
        m.Start(Constant(c.b, 100), 0, c.volB, 1, false);
        auto out = Mix(m, 50);
        for (float s : out)
            ASSERT_NEAR(s, c.expected, 1e-6) << c.a << "*" << c.volA << " + " << c.b << "*" << c.volB;
    }
}

TEST(MixerTest, StereoClipsKeepTheirChannels) {
    Mixer m(kRate);
    m.Start(std::make_shared<AudioClip>("lr", 2, kRate, std::vector<float>{0.1f, -0.3f, 0.1f, -0.3f}), 0, 1,
            1, false);
    auto out = Mix(m, 2);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[1], -0.3f);
}

TEST(MixerTest, PitchAndSampleRateResampleTheClip) {
    struct Case {
        float pitch;
        int clipRate;
        double step; ///< clip frames per output frame
    };
    for (const Case& c : {Case{1, kRate, 1}, Case{2, kRate, 2}, Case{0.5f, kRate, 0.5}, Case{1, 2 * kRate, 2},
                          Case{1.5f, 2 * kRate, 3}}) {
        Mixer m(kRate);
        auto id = m.Start(Ramp(400, c.clipRate), 0, 1, c.pitch, false);
        auto out = Mix(m, 40);
        for (int k = 0; k < 40; ++k) // linear interpolation between clip samples
            ASSERT_NEAR(out[2 * k], k * c.step / 1000.0, 1e-5) << "pitch " << c.pitch << " frame " << k;
        EXPECT_NEAR(m.Position(id), 40 * c.step / c.clipRate, 1e-9);
    }
}

TEST(MixerTest, PausedVoiceIsSilentAndResumesWhereItWas) {
    Mixer m(kRate);
    auto id = m.Start(Ramp(400), 0, 1, 1, false);
    Mix(m, 10);
    m.SetPaused(id, true);
    EXPECT_EQ(m.State(id), Mixer::VoiceState::Paused);
    for (float s : Mix(m, 20))
        ASSERT_EQ(s, 0.0f);
    m.SetPaused(id, false);
    auto out = Mix(m, 1);
    EXPECT_NEAR(out[0], 10 / 1000.0, 1e-6);
}

TEST(MixerTest, OneShotEndsAtTheClipEndAndLoopWraps) {
    Mixer m(kRate);
    auto once = m.Start(Constant(0.5f, 30), 0, 1, 1, false);
    auto looped = m.Start(Ramp(30), 0, 1, 1, true);
    auto out = Mix(m, 40);
    EXPECT_EQ(m.State(once), Mixer::VoiceState::None);
    EXPECT_EQ(m.State(looped), Mixer::VoiceState::Playing);
    EXPECT_NEAR(out[2 * 29], 0.5f + 0.029f, 1e-6); // last frame of the one-shot
    EXPECT_NEAR(out[2 * 35], 0.005f, 1e-6);        // the loop wrapped, the one-shot is silent
    EXPECT_NEAR(m.Position(looped), 10 / 1000.0, 1e-9);

    // Advancing without output (the silent backend) keeps the same timing.
    Mixer quiet(kRate);
    auto q = quiet.Start(Constant(0.5f, 30), 0, 1, 2, false);
    quiet.Mix(nullptr, 14);
    EXPECT_EQ(quiet.State(q), Mixer::VoiceState::Playing);
    quiet.Mix(nullptr, 1);
    EXPECT_EQ(quiet.State(q), Mixer::VoiceState::None);
}

TEST(MixerTest, LimiterKeepsLoudSumsInsideFullScaleAndLeavesQuietOnesAlone) {
    Mixer m(kRate);
    for (int i = 0; i < 6; ++i)
        m.Start(Constant(0.9f, 10), 0, 1, 1, false);
    for (float s : Mix(m, 10)) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.9f);
    }
    Mixer q(kRate);
    q.Start(Constant(-0.8f, 10), 0, 1, 1, false);
    EXPECT_FLOAT_EQ(Mix(q, 1)[0], -0.8f);
}

TEST(MixerTest, StaleIdsAndBadValuesAreHarmless) {
    Mixer m(kRate);
    auto id = m.Start(Constant(0.5f, 5), 0, 7.0f, NAN, false); // volume clamps to 1, a NaN pitch to 1
    EXPECT_NEAR(Mix(m, 1)[0], 0.5f, 1e-6);
    m.Stop(id);
    m.ReleaseFinished();
    auto other = m.Start(Constant(0.25f, 5), 0, 1, 1, false); // reuses the slot
    EXPECT_EQ(other.slot, id.slot);
    m.Stop(id); // the old id no longer reaches the voice
    EXPECT_EQ(m.State(other), Mixer::VoiceState::Playing);
    EXPECT_EQ(m.State(id), Mixer::VoiceState::None);
    EXPECT_FALSE(m.Start(nullptr, 0, 1, 1, false).valid());
    EXPECT_FALSE(m.Start(Constant(0.5f, 0), 0, 1, 1, false).valid());
}

TEST(MixerTest, ReleaseFinishedDropsTheClipsOfVoicesThatEndedEveryWay) {
    // Each way a voice ends (played out while mixing or advancing silently, stopped) must reach the
    // next ReleaseFinished, also after an earlier call found nothing to drop.
    struct Case {
        const char* how;
        void (*end)(Mixer&, Mixer::VoiceId);
    };
    const Case cases[] = {
        {"played out", [](Mixer& m, Mixer::VoiceId) { Mix(m, 10); }},
        {"advanced out", [](Mixer& m, Mixer::VoiceId) { m.Mix(nullptr, 10); }},
        {"stopped", [](Mixer& m, Mixer::VoiceId id) { m.Stop(id); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Mixer m(kRate);
        auto keep = Constant(0.5f, 1000);
        m.Start(keep, 0, 1, 1, true);
        std::weak_ptr<AudioClip> clip;
        Mixer::VoiceId id;
        {
            auto c5 = Constant(0.25f, 5);
            clip = c5;
            id = m.Start(std::move(c5), 0, 1, 1, false);
        }
        m.ReleaseFinished(); // nothing has finished yet
        EXPECT_FALSE(clip.expired());
        c.end(m, id);
        EXPECT_FALSE(clip.expired()); // the mixer never drops a clip itself
        m.ReleaseFinished();
        EXPECT_TRUE(clip.expired());
        EXPECT_EQ(m.State(id), Mixer::VoiceState::None);
        EXPECT_EQ(keep.use_count(), 2); // the looping voice keeps its clip
    }
}
