#pragma once

#include "platform/AsfMovieWriter.h"
#include "platform/WMVReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace MovieFixtures {

// A movie that counts its frames: 75 frames of 320 x 240 and a 440 Hz tone, each frame showing
// its number in 8 black or white cells across the top half, the highest bit on the left, over
// blue below.
constexpr int32_t counterFrames = 75;
constexpr int32_t counterWidth = 320;
constexpr int32_t counterHeight = 240;
constexpr uint32_t counterBlue = 0x2040a0;  // 0xRRGGBB below the cells

// The number a counting movie's frame shows; brightness(x, y) counts y from the top row.
inline int32_t frameNumber(const std::function<int(int32_t x, int32_t y)>& brightness) {
    constexpr int32_t cellWidth = counterWidth / 8;
    int32_t number = 0;
    for (int32_t cell = 0; cell < 8; ++cell)
        number = number * 2 +
                 (brightness(cell * cellWidth + cellWidth / 2, counterHeight / 4) > 128 ? 1 : 0);
    return number;
}

// The number in the reader's current frame, converted as the movie texture takes it; -1 when it
// cannot be converted.
inline int32_t readerFrameNumber(WMVReader& reader) {
    std::vector<uint32_t> words(size_t(counterWidth) * counterHeight);
    if (!reader.copyVideoFrame(reinterpret_cast<uint8_t*>(words.data()), counterWidth * 4))
        return -1;
    return frameNumber([&words](int32_t x, int32_t y) {
        return int(words[size_t(y) * counterWidth + size_t(x)] >> 8 & 0xff);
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

// Writes the counting movie. Its sound starts with one codec frame of silence, which the decoder
// drops, so that the tone that comes out covers the whole movie.
inline void writeCounterMovie(const std::string& path) {
    const Platform::AsfMovieFormat format{counterWidth, counterHeight, 25, true};
    Platform::AsfMovieWriter writer;
    const auto check = [&](bool done) {
        if (!done) throw std::runtime_error("The counting movie: " + writer.lastError());
    };
    check(writer.open(path, format));
    const std::vector<int16_t> silence(size_t(writer.audioFrameSize()) * 2, 0);
    check(writer.writeAudio(silence.data(), size_t(writer.audioFrameSize())));
    std::vector<uint8_t> pixels(size_t(counterWidth) * counterHeight * 3);
    int64_t written = 0;
    for (int32_t number = 0; number < counterFrames; ++number) {
        for (int32_t y = 0; y < counterHeight; ++y)
            for (int32_t x = 0; x < counterWidth; ++x) {
                uint8_t* pixel = &pixels[(size_t(y) * counterWidth + size_t(x)) * 3];
                const bool white = (number >> (7 - x * 8 / counterWidth)) & 1;
                const uint32_t colour = y >= counterHeight / 2 ? counterBlue
                                        : white                ? 0xffffffu
                                                               : 0u;
                pixel[0] = uint8_t(colour);
                pixel[1] = uint8_t(colour >> 8);
                pixel[2] = uint8_t(colour >> 16);
            }
        check(writer.writeVideoFrame(pixels.data(), counterWidth * 3));
        const int64_t due = int64_t(number + 1) * Platform::AsfMovieWriter::audioRate / 25;
        std::vector<int16_t> samples;
        for (int64_t i = written; i < due; ++i) {
            const double t = double(i) / Platform::AsfMovieWriter::audioRate;
            const auto value =
                int16_t(std::lround(16000.0 * std::sin(2 * std::numbers::pi * 440.0 * t)));
            samples.insert(samples.end(), {value, value});
        }
        check(writer.writeAudio(samples.data(), samples.size() / 2));
        written = due;
    }
    check(writer.close());
}

// The counting movie, written once for the test process into a temporary folder that goes with
// it.
inline const std::string& counterMovie() {
    static const TempFolder folder;
    static const std::string path = [] {
        const std::string written = folder / "counter.wmv";
        writeCounterMovie(written);
        return written;
    }();
    return path;
}

// A millisecond clock that the test moves by hand; it starts away from 0.
struct FakeTicks {
    uint32_t now = 1000;
    std::function<uint32_t()> source() {
        return [this] { return now; };
    }
};

}  // namespace MovieFixtures
