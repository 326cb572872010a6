#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Formats {

struct OggVorbisFormat {
    int channels = 2;
    long sampleRate = 44100;
    float quality = 0.3f;  // libvorbisenc's VBR quality, -0.1 to 1.0
};

// An Ogg Vorbis stream of 16-bit samples (channels interleaved). The bitstream serial number is
// fixed, so the same samples always give the same bytes. Throws Base::Errors::Simple when the
// encoder refuses the format or the sample count is not a whole number of frames.
std::vector<std::uint8_t> encodeOggVorbis(const OggVorbisFormat& format,
                                          std::span<const std::int16_t> samples);

// Writes encodeOggVorbis's bytes to the path; throws Base::Errors::Simple when it cannot.
void writeOggVorbisFile(const std::string& path, const OggVorbisFormat& format,
                        std::span<const std::int16_t> samples);

}  // namespace Formats
