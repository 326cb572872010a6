#pragma once

#include "platform/AsfMovieWriter.h"
#include "platform/WMVReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace MovieFixtures {

// The sample game's logo movie: 75 frames of 320 x 240 and a 440 Hz tone, each frame showing its
// number in 8 black or white cells across the top half, the highest bit on the left.
inline const std::string logoPath = std::string(SAMPLE_GAME_FOLDER) + "/movies/logo.wmv";
constexpr int32_t logoFrames = 75;
constexpr int32_t logoWidth = 320;
constexpr int32_t logoHeight = 240;

// The number a sample movie frame shows; brightness(x, y) counts y from the top row.
inline int32_t frameNumber(const std::function<int(int32_t x, int32_t y)>& brightness) {
    int32_t number = 0;
    for (int32_t cell = 0; cell < 8; ++cell)
        number = number * 2 + (brightness(cell * 40 + 20, 60) > 128 ? 1 : 0);
    return number;
}

// The number in the reader's current frame, converted as the movie texture takes it; -1 when it
// cannot be converted.
inline int32_t readerFrameNumber(WMVReader& reader) {
    std::vector<uint32_t> words(size_t(logoWidth) * logoHeight);
    if (!reader.copyVideoFrame(reinterpret_cast<uint8_t*>(words.data()), logoWidth * 4)) return -1;
    return frameNumber([&words](int32_t x, int32_t y) {
        return int(words[size_t(y) * logoWidth + size_t(x)] >> 8 & 0xff);
    });
}

// A small movie of grey frames with, unless soundSeconds is 0, a tone of that length.
inline void writeTestMovie(const std::string& path, int32_t frames, double soundSeconds,
                           double hertz = 440.0) {
    Platform::AsfMovieFormat format{32, 32, 25, soundSeconds > 0};
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Platform::AsfMovieWriter writer;
    ASSERT_TRUE(writer.open(path, format)) << writer.lastError();
    const std::vector<uint8_t> grey(32 * 32 * 3, 128);
    for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(writer.writeVideoFrame(grey.data(), 32 * 3));
    std::vector<int16_t> samples;
    const auto count = size_t(soundSeconds * Platform::AsfMovieWriter::audioRate);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / Platform::AsfMovieWriter::audioRate;
        const auto value =
            int16_t(std::lround(12000.0 * std::sin(2 * std::numbers::pi * hertz * t)));
        samples.insert(samples.end(), {value, value});
    }
    if (count > 0) {
        ASSERT_TRUE(writer.writeAudio(samples.data(), count));
    }
    ASSERT_TRUE(writer.close()) << writer.lastError();
}

// A millisecond clock that the test moves by hand; it starts away from 0.
struct FakeTicks {
    uint32_t now = 1000;
    std::function<uint32_t()> source() {
        return [this] { return now; };
    }
};

}  // namespace MovieFixtures
