/*
 * Encodes eight sample bytes as 16-bit stereo and checks the 44-byte header field by field, then
 * the samples behind it. The two readers take numbers lowest byte first, as RIFF files store them,
 * whatever the byte order of the machine.
 */
#include "formats/WavWriter.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // The top byte is made unsigned before the shift, as a value of 128 or more would reach the
    // sign bit of an int.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           std::uint32_t(bytes[offset + 3]) << 24;
}

std::uint16_t readU16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

TEST(WavWriter, WritesAPcmHeaderBeforeTheSamples) {
    const std::vector<std::uint8_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint8_t> wav = Formats::encodeWav({2, 44100, 16}, samples);
    // Stops the test on a wrong size, since the reads below use fixed offsets.
    ASSERT_EQ(wav.size(), 44u + samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36.
    EXPECT_EQ(readU32(wav, 4), 36u + samples.size());
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(readU32(wav, 16), 16u);
    EXPECT_EQ(readU16(wav, 20), 1u);       // PCM
    EXPECT_EQ(readU16(wav, 22), 2u);       // channels
    EXPECT_EQ(readU32(wav, 24), 44100u);   // sample rate
    EXPECT_EQ(readU32(wav, 28), 176400u);  // bytes per second
    EXPECT_EQ(readU16(wav, 32), 4u);       // bytes per frame
    EXPECT_EQ(readU16(wav, 34), 16u);      // bits per sample
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(readU32(wav, 40), samples.size());
    EXPECT_EQ(std::vector<std::uint8_t>(wav.begin() + 44, wav.end()), samples);
}
