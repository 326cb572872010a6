#pragma once

#include "formats/WavWriter.h"
#include "sound/SoundSystem.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace SoundTesting {

// A second of 16-bit mono silence at 22,050 Hz.
inline const Formats::WavFormat toneFormat{1, 22050, 16};
inline constexpr std::size_t toneBytes = 44100;
inline const std::string tonePath = "sounds\\tone.wav";

// A working folder of its own with a "sounds" folder, and an initialised sound system on
// OpenAL's null output.
class SoundTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "sounds/<name>.wav" with the format and that many zero bytes of samples.
    void writeSound(const std::string& name, const Formats::WavFormat& format = toneFormat,
                    std::size_t sampleBytes = toneBytes);
    // Writes "sounds/<name>.wav" with exactly these bytes.
    void writeRawSound(const std::string& name, const std::vector<std::uint8_t>& bytes);

    Sound::SoundSource& makeSource(const std::string& key, const std::string& path = tonePath);

    std::unique_ptr<Sound::SoundSystem> system;

private:
    std::filesystem::path previousFolder_;
    std::filesystem::path folder_;
};

ALint sourceInt(const Sound::SoundSource& source, ALenum property);
ALfloat sourceFloat(const Sound::SoundSource& source, ALenum property);
std::array<ALfloat, 3> sourceVector(const Sound::SoundSource& source, ALenum property);

}  // namespace SoundTesting
