#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Formats {

struct WavFormat {
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
};

// A PCM RIFF/WAVE file: the 44-byte header for the format, then the sample bytes as given
// (little-endian, channels interleaved).
std::vector<std::uint8_t> encodeWav(const WavFormat& format, std::span<const std::uint8_t> samples);

// Writes encodeWav's bytes to the path; throws Base::Errors::Simple when the file cannot be written.
void writeWavFile(const std::string& path, const WavFormat& format,
                  std::span<const std::uint8_t> samples);

}  // namespace Formats
