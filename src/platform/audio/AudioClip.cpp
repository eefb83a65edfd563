/*
 * Turns WAV or Ogg Vorbis bytes into clips of interleaved float samples and shares them by path. A
 * load takes the cache lock, looks for a live clip, and otherwise reads the file and hands its
 * bytes to FromBytes, which picks a decoder from the first four. Both decoders keep the file's
 * sample rate, deliver at most two channels, and refuse empty or overlong sound. They report
 * failure as null with a message in `error`, whereas the constructor throws, so they check layout
 * and length before building a clip.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/core/Assets.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace eng {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : m_name(std::move(name)), m_channels(channels), m_frequency(frequency), m_data(std::move(samples)) {
    // The name has been moved into m_name, so the messages read the member. This test must precede
    // the remainder below, which would divide by zero with no channels.
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("AudioClip '" + m_name + "': channels must be 1 or 2");
    if (frequency < 1000 || frequency > 192000)
        throw std::invalid_argument("AudioClip '" + m_name + "': sample rate out of range");
    if (m_data.size() % static_cast<size_t>(channels) != 0)
        throw std::invalid_argument("AudioClip '" + m_name +
                                    "': sample count is not a whole number of frames");
}

namespace {

std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, const std::string& name,
                                     std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The 1 makes SDL close the stream itself, on failure too, so no path here closes `rw`.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        error = std::string("not a readable WAV file: ") + SDL_GetError();
        return nullptr;
    }
    // Releases SDL's buffer on every return below, including the error ones.
    struct Free {
        Uint8* p;
        ~Free() { SDL_FreeWAV(p); }
    } freeBuf{buf};
    if (spec.channels < 1 || spec.freq < 1000 || spec.freq > 192000) {
        error = "unsupported WAV layout (" + std::to_string(spec.channels) + " channels, " +
                std::to_string(spec.freq) + " Hz)";
        return nullptr;
    }
    const int outChannels = spec.channels >= 2 ? 2 : 1;
    const int64_t inFrameBytes = static_cast<int64_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    // Checked before the work buffer is allocated. For example, 16-bit stereo has 4-byte frames,
    // so the limit of 28,800,000 frames is reached at 115,200,000 bytes.
    if (inFrameBytes <= 0 || len / inFrameBytes > AudioClip::kMaxFrames) {
        error = "WAV file too long (limit " + std::to_string(AudioClip::kMaxFrames) + " frames)";
        return nullptr;
    }
    SDL_AudioCVT cvt;
    // Input and output rates are equal, so only the sample format and channel count change.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                          static_cast<Uint8>(outChannels), spec.freq) < 0) {
        error = std::string("WAV conversion failed: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len times
    // len_mult, and not just for the input.
    std::vector<uint8_t> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult) + 16);
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("WAV conversion failed: ") + SDL_GetError();
        return nullptr;
    }
    // When no conversion is needed the bytes are already floats in the wanted layout, so the input
    // length counts.
    size_t outBytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    size_t count = outBytes / sizeof(float);
    // Drops a trailing partial frame, which the constructor would reject: 7 stereo floats become
    // 6.
    count -= count % static_cast<size_t>(outChannels);
    if (count == 0) {
        error = "WAV file has no samples";
        return nullptr;
    }
    std::vector<float> samples(count);
    std::memcpy(samples.data(), work.data(), count * sizeof(float));
    return std::make_shared<AudioClip>(name, outChannels, spec.freq, std::move(samples));
}

std::shared_ptr<AudioClip> DecodeOgg(std::span<const uint8_t> bytes, const std::string& name,
                                     std::string& error) {
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr);
    if (!v) {
        error = "not a readable Ogg Vorbis file (stb_vorbis error " + std::to_string(err) + ")";
        return nullptr;
    }
    struct Close {
        stb_vorbis* v;
        ~Close() { stb_vorbis_close(v); }
    } closer{v};
    stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.sample_rate < 1000 || info.sample_rate > 192000) {
        error = "unsupported Ogg layout";
        return nullptr;
    }
    const int outChannels = info.channels >= 2 ? 2 : 1;
    std::vector<float> samples;
    std::vector<float> chunk(4096 * 2);
    for (;;) {
        // The result counts frames, not floats: the 8192-float chunk holds up to 4096 stereo or
        // 8192 mono frames, hence the multiplication by outChannels below.
        int got = stb_vorbis_get_samples_float_interleaved(v, outChannels, chunk.data(),
                                                           static_cast<int>(chunk.size()));
        if (got <= 0) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * outChannels);
        // Tested after each chunk, so an overlong stream is abandoned within one chunk of the
        // limit instead of being decoded whole.
        if (static_cast<int64_t>(samples.size() / static_cast<size_t>(outChannels)) > AudioClip::kMaxFrames) {
            error = "Ogg file too long (limit " + std::to_string(AudioClip::kMaxFrames) + " frames)";
            return nullptr;
        }
    }
    // The constructor would accept an empty vector, so silence of zero length has to be refused
    // here.
    if (samples.empty()) {
        error = "Ogg file has no samples";
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, outChannels, static_cast<int>(info.sample_rate),
                                       std::move(samples));
}

} // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::span<const uint8_t> bytes, const std::string& name,
                                                std::string& error) {
    // The lower bound keeps the four-byte comparisons inside the data; the upper one, 1 GiB, keeps
    // the size within the int that the decoders cast it to.
    if (bytes.size() < 12 || bytes.size() > (1u << 30)) {
        error = "not a sound file (size " + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    if (std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(bytes, name, error);
    if (std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, name, error);
    error = "unknown sound format (WAV and Ogg Vorbis are read)";
    return nullptr;
}

namespace detail {
std::shared_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::string& path, std::string& error) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<AudioClip>> cache;
    // Held through reading and decoding, so two threads asking for one path cannot both decode it;
    // in exchange, loads run one at a time.
    std::lock_guard<std::mutex> hold(lock);
    // Entries are weak, so the cache keeps no clip alive. An expired entry falls through and is
    // replaced by the newly decoded clip.
    if (auto it = cache.find(path); it != cache.end())
        if (auto c = it->second.lock()) return c;
    auto bytes = Assets::ReadBytes(path);
    if (!bytes) {
        error = "no such file under " + Assets::Root();
        return nullptr;
    }
    auto clip = AudioClip::FromBytes(*bytes, path, error);
    // Failures are not stored, so a later call tries the file again.
    if (clip) cache[path] = clip;
    return clip;
}
} // namespace detail

} // namespace eng
