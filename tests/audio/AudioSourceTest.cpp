// AudioSource in a headless run: the silent backend plays clips on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CoreFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Assets.h"
#include "platform/core/Time.h"

using namespace eng;

namespace {

// Checks how sounds play by counting frames of the virtual clock, 60 to a second, so a test never
// waits in real time. Playback tests start a source with a known clip, change something while
// frames run, then count the frames until it falls silent; that count shows whether the change
// took effect. The clip tests work without the runtime fixture: they decode WAV bytes built by
// hand, feed in broken data and load the shipped sounds. The last test goes from scene data to
// playing sources.
class AudioSourceTest : public testing_core::CoreTest {
  protected:
    AudioSource& Source() {
        auto& scene = runtime->NewScene("A");
        auto& go = scene.AddRoot(std::make_unique<GameObject>("Speaker"));
        go.RefreshActivity();
        auto& s = go.AddComponent<AudioSource>();
        // 22050 mono samples at 22050 Hz make exactly one second, which is 60 frames at pitch 1.
        s.clip = std::make_shared<AudioClip>("one-second", 1, 22050, std::vector<float>(22050, 0.1f));
        return s;
    }
    /// Frames until the source stops playing (at most `limit`).
    int FramesUntilSilent(AudioSource& s, int limit = 1000) {
        int n = 0;
        // The source is asked before each frame, so one that is already silent gives 0. The limit
        // turns a sound that never ends into a failed count instead of a hang.
        while (s.isPlaying() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(AudioSourceTest, PlaysForTheClipLengthDividedByPitch) {
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        auto& s = Source();
        ASSERT_FLOAT_EQ(s.clip->length(), 1.0f);
        s.pitch = pitch;
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        // The pitches 1, 2 and 0.5 should give 60, 30 and 120 frames.
        int frames = FramesUntilSilent(s);
        EXPECT_NEAR(frames, 60 / pitch, 1) << "pitch " << pitch; // 60 virtual frames a second
    }
}

TEST_F(AudioSourceTest, APitchChangedAfterUnchangedFramesReachesTheVoice) {
    // Frames that change nothing leave the voice alone; the first change must still get through,
    // also when another source's sound ended in between.
    struct Case {
        float later;
        bool otherEnds;
        int framesLeft; ///< after 30 frames at pitch 1 (half the clip)
    };
    // 30 frames at pitch 1 use up half a second of the clip. The other half second lasts 0.5 / 2 =
    // 0.25 s or 15 frames at pitch 2, 60 frames at pitch 0.5 and 30 at pitch 1.
    for (const Case& c : {Case{2.0f, false, 15}, Case{0.5f, true, 60}, Case{1.0f, true, 30}}) {
        auto& s = Source();
        auto& other = s.gameObject().AddComponent<AudioSource>();
        // 2205 samples last 0.1 s, about 6 frames, so this sound is over well before the 30 frames
        // below have run.
        other.clip = std::make_shared<AudioClip>("short", 1, 22050, std::vector<float>(2205, 0.1f));
        s.Play();
        if (c.otherEnds) other.Play();
        Frames(30);
        EXPECT_FALSE(other.isPlaying());
        s.pitch = c.later;
        EXPECT_NEAR(FramesUntilSilent(s), c.framesLeft, 1) << "pitch " << c.later;
    }
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndPlayResumesIt) {
    auto& s = Source();
    s.Play();
    Frames(30);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    const float at = s.time();
    EXPECT_NEAR(at, 0.5f, 0.02f);
    // Two seconds is longer than the whole clip, so a pause that let the position creep on could
    // not go unnoticed.
    Frames(120);
    EXPECT_FLOAT_EQ(s.time(), at);
    s.Play(); // un-pauses
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(FramesUntilSilent(s), 30, 1);
}

TEST_F(AudioSourceTest, StopRestartAndTimeScaleZero) {
    auto& s = Source();
    s.Play();
    // After 40 frames only 20 would be left, so the full 60 counted below also prove the restart.
    Frames(40);
    s.Play(); // playing: restarts from the start
    EXPECT_NEAR(s.time(), 0.0f, 1e-6);
    Time::SetTimeScale(0); // a pause menu: sound runs on in real time
    // If sound followed the scaled time it would stand still here and the count would run to its
    // limit of 1000.
    EXPECT_NEAR(FramesUntilSilent(s), 60, 1);
    Time::SetTimeScale(1);

    s.Play();
    Frames(10);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.isPaused());
    s.Pause(); // nothing to pause
    // Starts from 0 because Stop dropped the position and the Pause after it must not bring one
    // back to resume.
    s.Play();
    EXPECT_NEAR(s.time(), 0.0f, 1e-6);
}

TEST_F(AudioSourceTest, LoopPlaysOnAndDisablingStops) {
    auto& s = Source();
    s.loop = true;
    s.Play();
    // 150 frames are 2.5 s: two full passes of the clip and half of a third, hence the position of
    // 0.5 s.
    Frames(150);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 0.02f);
    s.loop = false; // reaches the voice after LateUpdate
    Frames(1);
    // Half the clip, 30 frames, was left when the loop was switched off, and one of them has just
    // run.
    EXPECT_NEAR(FramesUntilSilent(s), 29, 1);

    s.Play();
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.playOnAwake = true;
    s.SetEnabled(true); // enabling plays a play-on-awake source
    EXPECT_TRUE(s.isPlaying());
    s.clip = std::make_shared<AudioClip>("other", 1, 22050, std::vector<float>(100, 0.0f));
    Frames(1); // another clip on a playing source stops it
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioClipTest, DecodesWavAndRefusesBadData) {
    // A 16-bit mono 8 kHz WAV with samples 0, 16384, -32768, 32767.
    const int16_t pcm[] = {0, 16384, -32768, 32767};
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto le16 = [](std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows its own field: 4 bytes for WAVE, 24 for the fmt chunk with
    // its header and 8 for the data chunk's header, 36 in all, plus 8 bytes of samples.
    le32(w, 36 + sizeof pcm);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(w, 16);
    le16(w, 1);
    le16(w, 1);
    le32(w, 8000);
    // Bytes per second: 8000 frames of one 2-byte sample. It has to agree with the rate before it
    // and the frame size and bit depth after it.
    le32(w, 16000);
    le16(w, 2);
    le16(w, 16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    le32(w, sizeof pcm);
    for (int16_t s : pcm)
        le16(w, static_cast<uint16_t>(s));

    std::string error;
    auto clip = AudioClip::FromBytes(w, "t.wav", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 8000);
    ASSERT_EQ(clip->samples(), 4);
    EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000);
    // Samples are scaled by 1/32768: 16384 becomes 0.5 and -32768 becomes exactly -1.
    EXPECT_FLOAT_EQ(clip->data()[1], 0.5f);
    EXPECT_FLOAT_EQ(clip->data()[2], -1.0f);

    std::vector<uint8_t> cut(w.begin(), w.begin() + 30); // header cut short
    EXPECT_FALSE(AudioClip::FromBytes(cut, "cut.wav", error));
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> junk(64, 0x5a);
    EXPECT_FALSE(AudioClip::FromBytes(junk, "junk.wav", error));
    // Starts with the mark of an Ogg page but is too short to hold even a page header, so
    // recognising the format is not enough to accept the data.
    std::vector<uint8_t> fakeOgg{'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_FALSE(AudioClip::FromBytes(fakeOgg, "fake.ogg", error));
    EXPECT_FALSE(detail::AssetLoader<AudioClip>::Load("sounds/no-such-sound.wav", error));
}

TEST(AudioClipTest, EveryShippedSoundLoadsAsAShortMonoClip) {
    struct Case {
        const char* path;
        float minSeconds, maxSeconds;
    };
    for (const Case& c :
         {Case{"sounds/engine_loop.wav", 0.5f, 3}, Case{"sounds/engine_start.wav", 0.5f, 3},
          Case{"sounds/acceleration.wav", 0.5f, 3}, Case{"sounds/tyre_screech.wav", 0.5f, 3},
          Case{"sounds/gear_shift.wav", 0.05f, 1}, Case{"sounds/button_click.wav", 0.02f, 0.5f},
          Case{"sounds/ambient.wav", 3, 15}, Case{"sounds/level_music.wav", 20, 30}}) {
        std::string error;
        auto clip = detail::AssetLoader<AudioClip>::Load(c.path, error);
        ASSERT_TRUE(clip) << c.path << ": " << error;
        EXPECT_EQ(clip->channels(), 1) << c.path;
        EXPECT_EQ(clip->frequency(), 22050) << c.path;
        EXPECT_GE(clip->length(), c.minSeconds) << c.path;
        EXPECT_LE(clip->length(), c.maxSeconds) << c.path;
        float peak = 0;
        for (float s : clip->data())
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.2f) << c.path << " is nearly silent";
        // This compares pointers, not samples: a second load must return the very same clip
        // object.
        EXPECT_EQ(detail::AssetLoader<AudioClip>::Load(c.path, error), clip) << "loaded clips are shared";
    }
}

TEST_F(AudioSourceTest, SceneDataSetsTheClipAndPlayOnAwakeStartsIt) {
    Load("Music", R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/level_music.wav", "loop": true,
                                    "volume": 0.4}]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "sounds/button_click.wav",
                                    "playOnAwake": false}]}]})");
    Frames(1);
    auto music = Obj("Music").GetComponent<AudioSource>();
    auto click = Obj("Click").GetComponent<AudioSource>();
    ASSERT_TRUE(music && click);
    // The scene data leaves playOnAwake out for Music, so this also pins that such a source starts
    // by itself; Click turns it off and stays silent until Play.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    EXPECT_FALSE(click->isPlaying());
    click->Play();
    EXPECT_NEAR(FramesUntilSilent(*click), click->clip->length() * 60, 1);
    EXPECT_TRUE(music->isPlaying());
}
