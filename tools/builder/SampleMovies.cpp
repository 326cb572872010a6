#include "builder/SampleMovies.h"

#include "core/base/Errors.h"
#include "platform/AsfMovieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

namespace Builder {

namespace {

struct SampleMovie {
    const char* file;  // below movies/
    int32_t seconds;
    uint8_t blue, green, red;  // below the cells
    double toneHertz;
};

constexpr int32_t cellCount = 8;

// Rows top first, blue, green, red.
std::vector<uint8_t> picture(const SampleMovie& movie, const Platform::AsfMovieFormat& format,
                             int32_t number) {
    std::vector<uint8_t> pixels(size_t(format.width) * size_t(format.height) * 3);
    const int32_t cellWidth = format.width / cellCount;
    for (int32_t y = 0; y < format.height; ++y) {
        for (int32_t x = 0; x < format.width; ++x) {
            uint8_t* pixel = &pixels[(size_t(y) * size_t(format.width) + size_t(x)) * 3];
            if (y < format.height / 2) {
                const int32_t bit = cellCount - 1 - std::min(x / cellWidth, cellCount - 1);
                const uint8_t level = (number >> bit) & 1 ? 255 : 0;
                pixel[0] = pixel[1] = pixel[2] = level;
            } else {
                pixel[0] = movie.blue;
                pixel[1] = movie.green;
                pixel[2] = movie.red;
            }
        }
    }
    return pixels;
}

// The tone for the samples [from, to) of the movie's time, as 16-bit stereo.
std::vector<int16_t> tone(const SampleMovie& movie, int64_t from, int64_t to) {
    std::vector<int16_t> samples;
    samples.reserve(size_t(to - from) * 2);
    for (int64_t i = from; i < to; ++i) {
        const double t = double(i) / Platform::AsfMovieWriter::audioRate;
        const double wave = std::sin(2 * std::numbers::pi * movie.toneHertz * t);
        const auto value = int16_t(std::lround(16000.0 * wave));
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

void writeMovie(const std::filesystem::path& path, const SampleMovie& movie) {
    const Platform::AsfMovieFormat format;
    Platform::AsfMovieWriter writer;
    const auto fail = [&] {
        throw Base::Errors::Simple("Cannot write the movie: " + writer.lastError());
    };
    if (!writer.open(path.string(), format)) fail();
    // The decoder drops the encoder's first codec frame: one frame of silence goes first, so that
    // the tone that comes out covers the whole movie.
    const std::vector<int16_t> silence(size_t(writer.audioFrameSize()) * 2, 0);
    if (!writer.writeAudio(silence.data(), size_t(writer.audioFrameSize()))) fail();
    const int32_t frames = movie.seconds * format.framesPerSecond;
    int64_t written = 0;
    for (int32_t number = 0; number < frames; ++number) {
        const std::vector<uint8_t> pixels = picture(movie, format, number);
        if (!writer.writeVideoFrame(pixels.data(), format.width * 3)) fail();
        const int64_t due = int64_t(number + 1) * Platform::AsfMovieWriter::audioRate /
                            format.framesPerSecond;
        const std::vector<int16_t> samples = tone(movie, written, due);
        if (!writer.writeAudio(samples.data(), samples.size() / 2)) fail();
        written = due;
    }
    if (!writer.close()) fail();
}

}  // namespace

void writeSampleMovies(const std::string& folder) {
    const SampleMovie movies[] = {
        {"logo.wmv", 3, 160, 64, 32, 440.0},
        {"about.wmv", 2, 48, 144, 48, 330.0},
        {"intro.wmv", 2, 40, 40, 176, 550.0},
    };
    const std::filesystem::path directory = std::filesystem::path(folder) / "movies";
    std::filesystem::create_directories(directory);
    for (const SampleMovie& movie : movies) writeMovie(directory / movie.file, movie);
}

}  // namespace Builder
