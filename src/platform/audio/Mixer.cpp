/*
 * Resamples and sums a fixed array of voices into one stereo stream, and hands out ids that go
 * stale when a voice ends. The public calls and the mixing thread meet at m_lock, which must be
 * held around Find, Finish and Advance. A slot goes from Free to Playing or Paused, then to
 * Finished; ReleaseFinished frees it, or Start reuses it directly. Mixing only marks a voice
 * Finished, and the clip is let go on those two other paths, after the lock.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Log.h"

namespace eng {

namespace {
// std::clamp hands a NaN back unchanged, so the finite test comes first; one bad volume would
// otherwise stay in lastGain and spoil the whole sum.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
// Never negative, so positions only move forward; Advance and Mix test for the end of the clip and
// not for its start.
float ClampPitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.0f, Mixer::kMaxPitch) : 1.0f;
}

/// Soft limiter: straight up to the knee, then bends smoothly toward 1 (never beyond it).
float Limit(float x) {
    constexpr float knee = 0.9f;
    float a = std::fabs(x);
    if (a <= knee) return x;
    // tanh has slope 1 at zero, so the curve leaves the knee without a corner. An input of 1.0
    // gives 0.9 + 0.1 * tanh(1), about 0.976.
    float bent = knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee));
    return std::copysign(bent, x);
}
} // namespace

Mixer::Mixer(int outputRate) : m_rate(outputRate > 0 ? outputRate : 44100) {}

Mixer::Voice* Mixer::Find(VoiceId id) {
    if (id.slot < 0 || id.slot >= kMaxVoices) return nullptr;
    Voice& v = m_voices[static_cast<size_t>(id.slot)];
    // The generation exposes a reused slot: id {3, 7} finds nothing once slot 3 has moved on to
    // generation 8.
    if (v.generation != id.generation || v.state == Slot::Free || v.state == Slot::Finished) return nullptr;
    return &v;
}
const Mixer::Voice* Mixer::Find(VoiceId id) const {
    return const_cast<Mixer*>(this)->Find(id);
}

Mixer::VoiceId Mixer::Start(std::shared_ptr<const AudioClip> clip, double startSeconds, float volume,
                            float pitch, bool loop) {
    // An empty clip would leave the loop wrap dividing by zero and the interpolation without a
    // frame to read.
    if (!clip || clip->samples() <= 0) return {};
    // Locals are destroyed in reverse order, so this must be declared before the lock guard.
    std::shared_ptr<const AudioClip> old; // released after the lock
    std::lock_guard<std::mutex> hold(m_lock);
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = m_voices[static_cast<size_t>(i)];
        if (v.state != Slot::Free && v.state != Slot::Finished) continue;
        old = std::move(v.clip);
        v.clip = std::move(clip);
        v.data = v.clip->data().data();
        v.frames = v.clip->samples();
        v.channels = v.clip->channels();
        // A 22050 Hz clip on a 44100 Hz output gives 0.5: at pitch 1 each output frame moves half
        // a clip frame.
        v.rateRatio = static_cast<double>(v.clip->frequency()) / m_rate;
        double start = std::isfinite(startSeconds) ? startSeconds * v.clip->frequency() : 0.0;
        v.position = std::clamp(start, 0.0, static_cast<double>(v.frames));
        // lastGain is set too, so the first block does not ramp from the gain of the slot's
        // previous sound.
        v.volume = v.lastGain = Clamp01(volume);
        v.pitch = ClampPitch(pitch);
        v.loop = loop;
        v.state = Slot::Playing;
        ++v.generation;
        return {i, v.generation};
    }
    if (!m_warnedFull) {
        m_warnedFull = true;
        Log::Warning("Audio: all " + std::to_string(kMaxVoices) + " voices are busy; a sound was not played");
    }
    return {};
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (Voice* v = Find(id)) Finish(*v);
}

void Mixer::SetPaused(VoiceId id, bool paused) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (Voice* v = Find(id)) v->state = paused ? Slot::Paused : Slot::Playing;
}

// Only the target volume changes here; Mix ramps to it over its next block. One lock covers all
// three values, so no block sees half an update.
bool Mixer::SetParams(VoiceId id, float volume, float pitch, bool loop) {
    std::lock_guard<std::mutex> hold(m_lock);
    Voice* v = Find(id);
    if (!v) return false;
    v->volume = Clamp01(volume);
    v->pitch = ClampPitch(pitch);
    v->loop = loop;
    return true;
}

void Mixer::Seek(VoiceId id, double seconds) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (Voice* v = Find(id))
        v->position = std::clamp(std::isfinite(seconds) ? seconds * v->clip->frequency() : 0.0, 0.0,
                                 static_cast<double>(v->frames));
}

Mixer::VoiceState Mixer::State(VoiceId id) const {
    if (!id.valid()) return VoiceState::None; // a source that is not playing: no lock to take
    std::lock_guard<std::mutex> hold(m_lock);
    const Voice* v = Find(id);
    if (!v) return VoiceState::None;
    return v->state == Slot::Paused ? VoiceState::Paused : VoiceState::Playing;
}

double Mixer::Position(VoiceId id) const {
    if (!id.valid()) return 0.0;
    std::lock_guard<std::mutex> hold(m_lock);
    const Voice* v = Find(id);
    // Divides by the clip's own rate, so frame 11025 of a 22050 Hz clip is 0.5 s at any pitch.
    return v ? v->position / v->clip->frequency() : 0.0;
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_master = Clamp01(volume);
}
float Mixer::masterVolume() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_master;
}
// Voice states stay as they are: State still reports Playing, and voices paused one by one remain
// paused afterwards.
void Mixer::SetAllPaused(bool paused) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_allPaused = paused;
}

int Mixer::activeVoices() const {
    std::lock_guard<std::mutex> hold(m_lock);
    int n = 0;
    for (auto& v : m_voices)
        n += v.state == Slot::Playing || v.state == Slot::Paused;
    return n;
}

void Mixer::Finish(Voice& v) {
    // The clip is left in place because dropping the last reference here could free memory on the
    // audio thread.
    v.state = Slot::Finished;
    m_finishes.fetch_add(1, std::memory_order_release);
}

void Mixer::ReleaseFinished() {
    // Most frames no voice finished: the count says so without the lock the audio thread mixes under.
    // A voice finishing after the count is taken below is left for the next call.
    if (finishes() == m_released) return;
    // Freed after the lock; made only in a frame where a voice finished.
    std::optional<std::array<std::shared_ptr<const AudioClip>, kMaxVoices>> drop;
    std::lock_guard<std::mutex> hold(m_lock);
    // Relaxed is enough, since Finish counts under this same lock. Voices that Start has already
    // reused need no work, but their finishes are still caught up with here.
    m_released = m_finishes.load(std::memory_order_relaxed);
    for (size_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].state == Slot::Finished && m_voices[i].clip) {
            if (!drop) drop.emplace();
            (*drop)[i] = std::move(m_voices[i].clip);
            m_voices[i].data = nullptr;
            m_voices[i].state = Slot::Free;
        }
}

void Mixer::Advance(Voice& v, double frames) {
    v.position += frames * v.pitch * v.rateRatio;
    if (v.position < static_cast<double>(v.frames)) return;
    if (v.loop) {
        v.position = std::fmod(v.position, static_cast<double>(v.frames));
    } else {
        v.position = static_cast<double>(v.frames);
        Finish(v);
    }
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    // Cleared before the pause test, so a paused mixer outputs silence instead of whatever the
    // buffer held.
    if (out) std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_allPaused) return;
    for (auto& v : m_voices) {
        if (v.state != Slot::Playing) continue;
        if (!out) {
            Advance(v, frames);
            continue;
        }
        const double step = v.pitch * v.rateRatio;
        const float target = v.volume * m_master;
        // Spreads a volume change over the block to avoid a click: from 1.0 to 0.5 in 512 frames
        // is about -0.001 a frame.
        const float gainStep = (target - v.lastGain) / static_cast<float>(frames);
        float gain = v.lastGain;
        const int64_t n = v.frames;
        for (int i = 0; i < frames; ++i) {
            gain += gainStep;
            const auto i0 = static_cast<int64_t>(v.position);
            // Position 10.25 blends three quarters of frame 10 with one quarter of frame 11.
            const float frac = static_cast<float>(v.position - static_cast<double>(i0));
            int64_t i1 = i0 + 1;
            // The last frame has no successor: a loop blends into frame 0 to hide the seam, a
            // single play repeats the last frame.
            if (i1 >= n) i1 = v.loop ? 0 : n - 1;
            float l, r;
            if (v.channels == 1) {
                l = r = v.data[i0] + (v.data[i1] - v.data[i0]) * frac;
            } else {
                l = v.data[2 * i0] + (v.data[2 * i1] - v.data[2 * i0]) * frac;
                r = v.data[2 * i0 + 1] + (v.data[2 * i1 + 1] - v.data[2 * i0 + 1]) * frac;
            }
            out[2 * i] += l * gain;
            out[2 * i + 1] += r * gain;
            v.position += step;
            if (v.position >= static_cast<double>(n)) {
                if (v.loop) {
                    // fmod, not one subtraction, because a step can be longer than a very short
                    // clip.
                    v.position = std::fmod(v.position, static_cast<double>(n));
                } else {
                    v.position = static_cast<double>(n);
                    Finish(v);
                    // The rest of the block keeps only what the other voices add.
                    break;
                }
            }
        }
        // Stored exactly, so rounding from the repeated additions does not build up over blocks.
        v.lastGain = target;
    }
    // The limiter works on the finished sum, so it has to follow the voice loop.
    if (!out) return;
    for (int i = 0; i < frames * kChannels; ++i)
        out[i] = Limit(out[i]);
}

} // namespace eng
