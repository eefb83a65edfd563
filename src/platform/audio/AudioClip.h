#pragma once
// AudioClip: a sound held in memory as float samples (-1 .. 1), mono or stereo, at its own sample rate
// (the mixer resamples). Loaded from WAV (any format SDL reads: 8/16/24/32-bit PCM, float, ADPCM...) or
// Ogg Vorbis files under the asset folder; scene fields `std::shared_ptr<AudioClip>` load
// "sounds/x.wav". Loaded clips are shared: the same path gives the same clip while one is alive.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace eng {

class AudioClip {
  public:
    /// Longest clip a file may decode to (seconds at 48 kHz stereo); longer files are refused.
    static constexpr int64_t kMaxFrames = 48000ll * 60 * 10;

    /// A clip from samples (interleaved when stereo). `channels` 1 or 2, `frequency` 1000..192000 Hz.
    /// Throws std::invalid_argument on other values or a sample count that is not a whole frame count.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    /// Decodes WAV or Ogg Vorbis bytes. Null with `error` set on bad, empty or oversized data.
    static std::shared_ptr<AudioClip> FromBytes(std::span<const uint8_t> bytes, const std::string& name,
                                                std::string& error);

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }                                        ///< Hz
    int64_t samples() const { return static_cast<int64_t>(m_data.size()) / m_channels; } ///< frames
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(static_cast<double>(samples()) / m_frequency); }
    const std::vector<float>& data() const { return m_data; }

  private:
    std::string m_name;
    int m_channels;
    int m_frequency;
    std::vector<float> m_data;
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

namespace detail {
template <>
struct AssetLoader<AudioClip> {
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);
    static std::string PathOf(const AudioClip& c) { return c.name(); }
};
} // namespace detail

} // namespace eng
