/*
 * Encodes PCM samples as a WAV file in memory, and can write the result to disk. Small helpers
 * append numbers low byte first, so the header comes out the same whatever the byte order of the
 * machine.
 */
#include "formats/WavWriter.h"

#include "core/base/Errors.h"

#include <fstream>

namespace Formats {

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The array holds four letters and the terminating zero, which is left out of the file.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> encodeWav(const WavFormat& format, std::span<const std::uint8_t> samples) {
    // Bits are rounded up to whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes, so a stereo frame
    // takes 4.
    const std::uint32_t frameBytes = format.channels * ((format.bitsPerSample + 7u) / 8u);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size());
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size());
    putTag(out, "RIFF");
    // This size leaves out the RIFF tag and the size field itself, 8 of the 44 header bytes: 1000
    // sample bytes give 1036.
    putU32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);  // PCM
    putU16(out, format.channels);
    putU32(out, format.sampleRate);
    putU32(out, format.sampleRate * frameBytes);
    putU16(out, frameBytes);
    putU16(out, format.bitsPerSample);
    putTag(out, "data");
    putU32(out, dataBytes);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

void writeWavFile(const std::string& path, const WavFormat& format,
                  std::span<const std::uint8_t> samples) {
    const std::vector<std::uint8_t> bytes = encodeWav(format, samples);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers opening and writing, because a file that did not open leaves the stream
    // failed and the write does not clear that.
    if (!file) throw Base::Errors::Simple("Cannot write \"" + path + "\"");
}

}  // namespace Formats
