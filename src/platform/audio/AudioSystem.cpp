#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/os/SoundLibraryErrors.h"

namespace eng {

namespace {
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::Audio, [](Runtime& rt) { return std::make_unique<AudioSystem>(rt); });
}

AudioSystem::AudioSystem(Runtime& rt) {
    m_tracked.Reserve(64); // a sound starting during play takes nothing from the heap
    m_mixer = std::make_unique<Mixer>(kOutputRate);
    s_current = this;
    if (!rt.headless()) {
        RouteSoundLibraryErrorsToLog();
        m_devicePending = true; // opened once the first frame is on screen (BeginFrame)
    }
}

void AudioSystem::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no sound (SDL audio failed to start: ") + SDL_GetError() +
                     "); carrying on silently");
        return;
    }
    m_sdlAudio = true;
    // The mixer runs at its own rate from the start: a device at another rate is converted to by SDL.
    SDL_AudioSpec want{}, have{};
    want.freq = m_mixer->outputRate();
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = 512;
    want.callback = &AudioSystem::Callback;
    want.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (m_device == 0) {
        Log::Warning(std::string("Audio: no sound device (") + SDL_GetError() + "); carrying on silently");
        return;
    }
    Log::Info("Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
              " at " + std::to_string(have.freq) + " Hz");
    SDL_PauseAudioDevice(m_device, 0);
}

AudioSystem::~AudioSystem() {
    if (m_device) SDL_CloseAudioDevice(m_device); // waits for the callback to finish
    m_device = 0;
    for (AudioSource* s : m_tracked.items())
        if (s) {
            s->m_system = nullptr;
            s->m_syncedMixer = nullptr; // a later mixer may come at the same address
        }
    m_tracked.Clear();
    if (s_current == this) s_current = nullptr;
    if (m_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::Callback(void* self, uint8_t* stream, int len) {
    auto* sys = static_cast<AudioSystem*>(self);
    const int frames = len / static_cast<int>(sizeof(float) * Mixer::kChannels);
    sys->m_mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

void AudioSystem::BeginFrame() {
    if (m_devicePending) {
        // Frame 1 waits for nothing the player does not see; its sounds start with the device.
        if (++m_framesBegun < 2) return;
        m_devicePending = false;
        OpenDevice();
    }
    if (!m_device) {
        double want = static_cast<double>(Time::unscaledDeltaTime()) * m_mixer->outputRate() + m_carry;
        double whole = std::floor(want);
        m_carry = want - whole;
        if (whole > 0) m_mixer->Mix(nullptr, static_cast<int>(std::min(whole, 1e9)));
    }
    m_mixer->ReleaseFinished();
}

void AudioSystem::AfterLateUpdate() {
    // A sync may finish a source and untrack it (or start another): the list is walked safely.
    m_tracked.ForEach([](AudioSource& s) { Guarded("AudioSource", "Sync", [&] { s.Sync(); }); });
}

void AudioSystem::Track(AudioSource& s) {
    m_tracked.Add(&s);
}

void AudioSystem::Untrack(AudioSource& s) {
    m_tracked.Remove(&s);
}

} // namespace eng
