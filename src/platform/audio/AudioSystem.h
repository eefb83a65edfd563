#pragma once
// AudioSystem: the run's mixer and where its output goes.
//
//   - Window runs open an SDL audio device (44.1 kHz stereo float, 512-frame blocks) and SDL's audio
//     thread pulls from the mixer. SDL_AUDIODRIVER=dummy gives a device pulled at real-time rate.
//     The device is opened at the start of the second frame, once the first is on screen: finding it
//     (sound servers, ALSA's configuration) takes tens of ms that the window's first picture does not
//     wait for. Sounds started in the first frame wait for the device and start with it.
//   - Headless runs, and machines where no device opens (logged once), use the silent backend: at
//     frame step 1 the mixer is advanced by Time::unscaledDeltaTime() without producing sound, so
//     playback, isPlaying and clip length keep the same timing as with a device. Sound plays in real
//     time: the time scale (a pause menu's 0) does not slow it.
// After LateUpdate (frame step 7) every playing AudioSource hands its volume, pitch and loop to its voice.
#include <memory>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/core/Runtime.h"
#include "platform/core/SafeList.h"

namespace eng {

class AudioSource;

class AudioSystem : public Subsystem {
  public:
    static constexpr int kOutputRate = 44100; ///< Hz, asked of the device and used by the silent backend

    /// The audio system of the current run, or null.
    static AudioSystem* Current() { return s_current; }

    explicit AudioSystem(Runtime& rt);
    ~AudioSystem() override;
    const char* name() const override { return "Audio"; }
    void BeginFrame() override;
    void AfterLateUpdate() override;

    Mixer& mixer() { return *m_mixer; }
    /// True when sound goes to a device; false with the silent backend.
    bool hasDevice() const { return m_device != 0; }

    // AudioSource bookkeeping (sources with a voice are synced each frame).
    void Track(AudioSource& s);
    void Untrack(AudioSource& s);

  private:
    static void Callback(void* self, uint8_t* stream, int len);
    void OpenDevice();

    static inline AudioSystem* s_current = nullptr;
    std::unique_ptr<Mixer> m_mixer;
    uint32_t m_device = 0;
    bool m_sdlAudio = false;
    bool m_devicePending = false; ///< a window run before its second frame: no device asked for yet
    int m_framesBegun = 0;
    double m_carry = 0;              ///< silent backend: output frames owed to the clock
    SafeList<AudioSource> m_tracked; ///< sources synced after LateUpdate
};

} // namespace eng
