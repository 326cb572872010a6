#pragma once

#include "formats/OggVorbisWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace SoundTesting {

// A quiet 440 Hz tone of that many seconds, every channel alike.
inline std::vector<std::int16_t> toneSamples(int channels, long rate, double seconds) {
    const auto frames = static_cast<std::size_t>(std::lround(rate * seconds));
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double value = 8000.0 * std::sin(2.0 * M_PI * 440.0 * double(frame) / double(rate));
        for (int channel = 0; channel < channels; ++channel) {
            samples[frame * channels + channel] = static_cast<std::int16_t>(value);
        }
    }
    return samples;
}

// Writes an Ogg Vorbis tone at the host path, making its folder.
inline void writeOggTone(const std::string& path, int channels, long rate, double seconds) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Formats::writeOggVorbisFile(path, {channels, rate, 0.1f}, toneSamples(channels, rate, seconds));
}

}  // namespace SoundTesting
