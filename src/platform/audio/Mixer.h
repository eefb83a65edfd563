#pragma once
// Mixer: a fixed set of voices mixed into interleaved stereo float frames.
//
// Threads: the main thread starts, stops and changes voices (each call holds the lock briefly); Mix runs
// on SDL's audio thread (or, with the silent backend, on the main thread from the virtual clock) and
// holds the same lock for one block. Mix never allocates and never drops the last reference to a
// clip: voices keep their clip until the main thread reuses the voice or calls ReleaseFinished.
//
// Voices play a clip from a position at a pitch (resampled with linear interpolation: pitch 2 plays an
// octave up in half the time), at a volume, once or looping. The sum goes through a soft limiter, so
// the output stays within -1 .. 1 however many voices play at full volume.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioClip.h"

namespace eng {

class Mixer {
  public:
    static constexpr int kMaxVoices = 48;
    static constexpr int kChannels = 2; ///< output is interleaved stereo
    static constexpr float kMaxPitch = 3.0f;

    /// Identifies one playback; stale once the voice has finished or been reused.
    struct VoiceId {
        int slot = -1;
        uint32_t generation = 0;
        bool valid() const { return slot >= 0; }
    };
    enum class VoiceState {
        None,    ///< not playing (never started, stopped, finished, or a stale id)
        Playing, ///< producing sound (pitch 0 stands still but still plays)
        Paused,  ///< holding its position
    };

    explicit Mixer(int outputRate = 44100);
    int outputRate() const { return m_rate; }

    /// Starts `clip` at `startSeconds`. `volume` 0..1, `pitch` 0..kMaxPitch (clamped). Returns an
    /// invalid id when the clip is empty or all voices are busy.
    VoiceId Start(std::shared_ptr<const AudioClip> clip, double startSeconds, float volume, float pitch,
                  bool loop);
    void Stop(VoiceId id);
    void SetPaused(VoiceId id, bool paused);
    /// False when the voice is gone (finished, stopped or reused): nothing is set then.
    bool SetParams(VoiceId id, float volume, float pitch, bool loop);
    void Seek(VoiceId id, double seconds);
    VoiceState State(VoiceId id) const;
    /// Seconds into the clip (0 for a stale id).
    double Position(VoiceId id) const;
    /// Global gain 0..1 and pause (AudioListener).
    void SetMasterVolume(float volume);
    float masterVolume() const;
    void SetAllPaused(bool paused);
    int activeVoices() const;
    /// Main thread: drops the clips of finished voices (takes no lock while none has finished).
    void ReleaseFinished();
    /// Voices finished so far (played out or stopped). A voice can end or be reused only by
    /// finishing, so a voice found while this read n is still there while it reads n.
    uint64_t finishes() const { return m_finishes.load(std::memory_order_acquire); }

    /// Mixes `frames` stereo frames into `out` (overwritten), advancing every playing voice. With
    /// `out` null only advances (the silent backend). Never allocates.
    void Mix(float* out, int frames);

  private:
    enum class Slot { Free, Playing, Paused, Finished };
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        const float* data = nullptr;
        int64_t frames = 0;
        int channels = 1;
        double rateRatio = 1; ///< clip rate / output rate
        double position = 0;  ///< clip frames
        float volume = 1;
        float lastGain = 1; ///< gain at the end of the last block (volume changes ramp over a block)
        float pitch = 1;
        bool loop = false;
        Slot state = Slot::Free;
        uint32_t generation = 0;
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    /// Under the lock: the voice has stopped producing sound; its clip waits for ReleaseFinished.
    void Finish(Voice& v);
    void Advance(Voice& v, double frames);

    int m_rate;
    mutable std::mutex m_lock;
    std::array<Voice, kMaxVoices> m_voices;
    float m_master = 1;
    bool m_allPaused = false;
    bool m_warnedFull = false;
    /// Counted under the lock, read before it.
    std::atomic<uint64_t> m_finishes{0};
    uint64_t m_released = 0; ///< main thread: m_finishes when ReleaseFinished last looked
};

} // namespace eng
