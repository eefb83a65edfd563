#pragma once
// AudioSource: plays an AudioClip through the run's mixer.
//
//   Play()     from the start; a paused source resumes where it was; a playing one restarts.
//   Pause()    holds the position (isPlaying() is false while paused); Play() or UnPause() resumes.
//   Stop()     ends playback; the next Play() starts from the beginning.
// Changes of volume, pitch, loop and mute reach a playing sound after LateUpdate of the same frame;
// giving a playing source another clip stops it. Playback runs in real time, not in scaled time.
// Disabling the component (or its object) stops it; enabling it plays the clip when playOnAwake is set.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

class AudioSystem;

class AudioSource : public Behaviour {
    COMPONENT(AudioSource)
  public:
    // Scene-set.
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;     ///< 0 .. 1 (clamped when played)
    float pitch = 1.0f;      ///< playback speed 0 .. 3: 2 = an octave up and half as long
    bool loop = false;       ///< start again at the end
    bool playOnAwake = true; ///< play when the component becomes enabled and active
    bool mute = false;       ///< plays on, silently

    void Fields(FieldVisitor& v) override;
    static void Operations(OperationTable<AudioSource>& ops);

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    /// True while the clip plays (false when paused, stopped or finished).
    bool isPlaying() const;
    bool isPaused() const;
    /// Seconds into the clip (0 when not playing or paused).
    float time() const;
    /// Moves a playing or paused sound to `seconds` into its clip (clamped to its length).
    void SetTime(float seconds);

    ~AudioSource() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioSystem;
    void Sync();
    Mixer* CurrentMixer() const;
    AudioSystem* m_system = nullptr; ///< set while tracked
    Mixer::VoiceId m_voice;
    const AudioClip* m_voiceClip = nullptr; ///< the clip the voice plays
    // What the last sync gave the voice, and the mixer's finish count before it: while neither
    // changed, the voice plays on with these and the sync has nothing to do.
    const Mixer* m_syncedMixer = nullptr; ///< null: sync in full
    uint64_t m_syncedFinishes = 0;
    float m_syncedVolume = 0, m_syncedPitch = 0;
    bool m_syncedLoop = false;
};

/// The ears of the scene: one per scene, usually on the camera. Sound is not placed in space; the
/// listener holds the global volume and pause.
class AudioListener : public Behaviour {
    COMPONENT(AudioListener)
  public:
    /// Global volume 0 .. 1 of every sound.
    static void SetVolume(float volume);
    static float volume();
    /// Pauses every sound at once (and resumes them).
    static void SetPause(bool paused);
};

} // namespace eng
