/*
 * Ties a component's clip and settings to one mixer voice. Play starts the voice and has the audio
 * system track the source; Sync then passes on changed settings, and calls Stop when the clip was
 * swapped or the voice has ended. Stop clears the voice and the tracking together, and disabling
 * and destroying both go through it.
 */
#include "platform/audio/AudioSource.h"

#include <bit>
#include <cstdint>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace eng {

REGISTER_COMPONENT(AudioSource)
REGISTER_COMPONENT(AudioListener)

void AudioSource::Fields(FieldVisitor& v) {
    v(FIELD(clip));
    v(FIELD(volume));
    v(FIELD(pitch));
    v(FIELD(loop));
    v(FIELD(playOnAwake));
    v(FIELD(mute));
}

void AudioSource::Operations(OperationTable<AudioSource>& ops) {
    ops.Add("Play", &AudioSource::Play);
    ops.Add("Pause", &AudioSource::Pause);
    ops.Add("UnPause", &AudioSource::UnPause);
    ops.Add("Stop", &AudioSource::Stop);
}

AudioSource::~AudioSource() {
    // m_system is set while the system tracks this source, and that tracking must end before the
    // object does.
    if (m_system) {
        if (Mixer* m = CurrentMixer()) m->Stop(m_voice);
        m_system->Untrack(*this);
    }
}

Mixer* AudioSource::CurrentMixer() const {
    // Prefers the system the voice was started in, so a tracked source keeps addressing that mixer
    // even if another system becomes current.
    AudioSystem* sys = m_system ? m_system : AudioSystem::Current();
    return sys ? &sys->mixer() : nullptr;
}

void AudioSource::Play() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys) return;
    Mixer& m = sys->mixer();
    // Resumes only if the paused voice belongs to the clip now assigned; after a swap, the code
    // falls through and starts the new clip.
    if (m.State(m_voice) == Mixer::VoiceState::Paused && m_voiceClip == clip.get()) {
        m.SetPaused(m_voice, false);
        return;
    }
    m.Stop(m_voice);
    m_voice = {};
    m_voiceClip = nullptr;
    // The remembered values belong to the old voice, so null makes the next Sync push everything.
    m_syncedMixer = nullptr;
    if (!clip) return;
    m_voice = m.Start(clip, 0.0, mute ? 0.0f : volume, pitch, loop);
    if (!m_voice.valid()) return;
    m_voiceClip = clip.get();
    m_system = sys;
    sys->Track(*this);
}

void AudioSource::Pause() {
    if (Mixer* m = CurrentMixer()) m->SetPaused(m_voice, true);
}

void AudioSource::UnPause() {
    if (Mixer* m = CurrentMixer(); m && m->State(m_voice) == Mixer::VoiceState::Paused)
        m->SetPaused(m_voice, false);
}

void AudioSource::Stop() {
    if (Mixer* m = CurrentMixer()) m->Stop(m_voice);
    m_voice = {};
    m_voiceClip = nullptr;
    m_syncedMixer = nullptr;
    // Must follow the mixer call above, because CurrentMixer looks at m_system first.
    if (m_system) m_system->Untrack(*this);
    m_system = nullptr;
}

bool AudioSource::isPlaying() const {
    Mixer* m = CurrentMixer();
    return m && m->State(m_voice) == Mixer::VoiceState::Playing;
}

bool AudioSource::isPaused() const {
    Mixer* m = CurrentMixer();
    return m && m->State(m_voice) == Mixer::VoiceState::Paused;
}

float AudioSource::time() const {
    Mixer* m = CurrentMixer();
    return m ? static_cast<float>(m->Position(m_voice)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (Mixer* m = CurrentMixer()) m->Seek(m_voice, seconds);
}

void AudioSource::Sync() {
    // At most one call to the mixer a frame (each takes the lock the audio thread mixes under), and
    // none while the voice is known to play on with the values it has.
    Mixer* m = CurrentMixer();
    const float v = mute ? 0.0f : volume;
    if (!m || clip.get() != m_voiceClip) {
        Stop(); // no sound any more, or another clip was set on a playing source
        return;
    }
    // Read before SetParams: if the voice finishes just after that call, the count differs next
    // frame and the end is noticed. Read afterwards, it could already include that finish and hide
    // it.
    const uint64_t finishes = m->finishes();
    // Floats are compared by their bits so that an unchanged NaN counts as equal and does not
    // cause a mixer call every frame. Muting at volume 0.8 makes v 0, which differs from the
    // stored 0.8 and goes through.
    if (m == m_syncedMixer && finishes == m_syncedFinishes &&
        std::bit_cast<uint32_t>(v) == std::bit_cast<uint32_t>(m_syncedVolume) &&
        std::bit_cast<uint32_t>(pitch) == std::bit_cast<uint32_t>(m_syncedPitch) && loop == m_syncedLoop)
        return;
    if (!m->SetParams(m_voice, v, pitch, loop)) {
        Stop(); // finished: forget the voice
        return;
    }
    m_syncedMixer = m;
    m_syncedFinishes = finishes;
    m_syncedVolume = v;
    m_syncedPitch = pitch;
    m_syncedLoop = loop;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioListener::SetVolume(float v) {
    if (auto* s = AudioSystem::Current()) s->mixer().SetMasterVolume(v);
}
float AudioListener::volume() {
    auto* s = AudioSystem::Current();
    // Reports full volume when there is no audio system; the setters drop their value in that
    // case.
    return s ? s->mixer().masterVolume() : 1.0f;
}
void AudioListener::SetPause(bool paused) {
    if (auto* s = AudioSystem::Current()) s->mixer().SetAllPaused(paused);
}

} // namespace eng
