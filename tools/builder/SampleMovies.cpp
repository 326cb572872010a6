#include "builder/SampleMovies.h"

#include "builder/CityPlan.h"
#include "builder/CityView.h"
#include "builder/MovieFrame.h"
#include "builder/SampleFonts.h"
#include "core/base/Errors.h"
#include "platform/AsfMovieWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

namespace Builder {

namespace {

constexpr int32_t frameWidth = 512, frameHeight = 384, framesPerSecond = 25;
const char16_t* const gameName = u"City Taxi";
// The project and the libraries it is made with.
const char16_t* const libraries[] = {
    u"SDL2", u"OpenGL · Mesa", u"FFmpeg", u"ODE", u"OpenAL Soft", u"ALUT",
    u"libogg · libvorbis", u"zlib", u"Boost", u"OpenJPEG", u"FreeType", u"DejaVu fonts"};

using Chord = std::array<double, 3>;  // Hz
using Painter = std::function<void(MovieFrame& frame, float seconds)>;

struct SampleMovie {
    const char* file;  // below movies/
    int32_t frames;
    Chord chord;
    Painter paint;
};

// 0 before `from`, 1 after `to`, easing in and out between.
float ease(float t, float from, float to) {
    const float x = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// A chord that swells in and dies away over the movie, as 16-bit stereo for the samples
// [from, to) of `total`.
std::vector<int16_t> chordSound(const Chord& chord, int64_t from, int64_t to, int64_t total) {
    const double rate = Platform::AsfMovieWriter::audioRate;
    std::vector<int16_t> samples;
    samples.reserve(size_t(to - from) * 2);
    for (int64_t i = from; i < to; ++i) {
        const double t = double(i) / rate;
        const double left = double(total - i) / rate;
        const double envelope = std::min({1.0, t / 0.6, left / 0.8});
        double wave = 0;
        for (double hertz : chord)
            wave += std::sin(2 * std::numbers::pi * hertz * t) +
                    0.3 * std::sin(4 * std::numbers::pi * hertz * t);
        const auto value = int16_t(std::lround(4000.0 * envelope * wave));
        samples.insert(samples.end(), {value, int16_t(value * 9 / 10)});
    }
    return samples;
}

void writeMovie(const std::filesystem::path& path, const SampleMovie& movie) {
    const Platform::AsfMovieFormat format{frameWidth, frameHeight, framesPerSecond, true};
    Platform::AsfMovieWriter writer;
    const auto fail = [&] {
        throw Base::Errors::Simple("Cannot write the movie: " + writer.lastError());
    };
    if (!writer.open(path.string(), format)) fail();
    // The decoder drops the encoder's first codec frame: one frame of silence goes first, so that
    // the sound that comes out covers the whole movie.
    const std::vector<int16_t> silence(size_t(writer.audioFrameSize()) * 2, 0);
    if (!writer.writeAudio(silence.data(), size_t(writer.audioFrameSize()))) fail();
    const int64_t total = int64_t(movie.frames) * Platform::AsfMovieWriter::audioRate /
                          framesPerSecond;
    int64_t written = 0;
    MovieFrame frame(format.width, format.height);
    for (int32_t number = 0; number < movie.frames; ++number) {
        movie.paint(frame, float(number) / framesPerSecond);
        const std::vector<uint8_t> pixels = frame.bgr();
        if (!writer.writeVideoFrame(pixels.data(), format.width * 3)) fail();
        const int64_t due = int64_t(number + 1) * Platform::AsfMovieWriter::audioRate /
                            framesPerSecond;
        const std::vector<int16_t> samples = chordSound(movie.chord, written, due, total);
        if (!writer.writeAudio(samples.data(), samples.size() / 2)) fail();
        written = due;
    }
    if (!writer.close()) fail();
}

int32_t centred(const MovieFrame& frame, const TextImage& text) {
    return (frame.width() - text.width) / 2;
}

// The text with a soft dark shadow under it.
void drawShadowed(MovieFrame& frame, const TextImage& text, int32_t x, int32_t y,
                  const Rgb& colour, float opacity) {
    frame.drawText(text, x + 2, y + 3, Rgb{}, 0.6f * opacity);
    frame.drawText(text, x, y, colour, opacity);
}

// The city at dusk from the south-west, its windows lighting up: the game's name comes in over
// it with a band of taxi chequers.
Painter logo(const CityView& city) {
    const TextImage title = renderText(gameName, 72, 10000);
    return [&city, title](MovieFrame& frame, float t) {
        const Vector3 eye{-420 + 30 * t, 150 - 6 * t, -760};
        city.draw(frame, eye, {-40, 10, 0}, 0.8f, CityLight::dusk(0.05f + 0.4f * ease(t, 0, 3)));
        const float shown = ease(t, 0.3f, 1.3f);
        const int32_t titleY = 60 + int32_t(std::lround(12 * (1 - shown)));
        drawShadowed(frame, title, centred(frame, title), titleY, Rgb::of(0xfff2c8), shown);
        // Two rows of chequers under the name, running in from the left.
        constexpr int32_t square = 12;
        const int32_t bandY = titleY + title.height + 8;
        const auto reach = int32_t(float(frame.width()) * ease(t, 0, 1.2f));
        for (int32_t x = 0; x < reach; x += square)
            for (int32_t row = 0; row < 2; ++row) {
                const bool yellow = (x / square + row) % 2 == 0;
                frame.fillRect(x, bandY + row * square, std::min(x + square, reach),
                               bandY + (row + 1) * square,
                               Rgb::of(yellow ? 0xffc81e : 0x141414), 0.95f);
            }
    };
}

// The credits rising over the city at night.
Painter about(const CityView& city, int32_t frames) {
    MovieFrame backdrop(frameWidth, frameHeight);
    city.draw(backdrop, {520, 90, -520}, {0, 20, 0}, 0.9f, CityLight::dusk(0.5f));
    backdrop.darken(0.35f);
    struct Line {
        TextImage text;
        Rgb colour;
        int32_t y;  // of its top in the column
    };
    std::vector<Line> column;
    int32_t height = 0;
    const auto add = [&](const char16_t* text, int32_t size, uint32_t colour, int32_t gapBefore) {
        height += gapBefore;
        column.push_back({renderText(text, size, 480), Rgb::of(colour), height});
        height += column.back().text.height;
    };
    add(gameName, 56, 0xfff2c8, 0);
    add(u"Made with", 22, 0xffc81e, 40);
    for (const char16_t* library : libraries) add(library, 28, 0xffffff, 10);
    const float seconds = float(frames) / framesPerSecond;
    return [backdrop, column, height, seconds](MovieFrame& frame, float t) {
        frame = backdrop;
        // From the name just under the middle to the last library just over it.
        const float start = float(frame.height()) * 0.55f;
        const float travel = float(height) - float(frame.height()) * 0.1f;
        const float top = start - travel * t / (seconds - 1);
        for (const Line& line : column) {
            const auto y = int32_t(std::lround(top + float(line.y)));
            const float middle = float(y) + float(line.text.height) / 2;
            const float edge = std::min(middle, float(frame.height()) - middle);
            const float opacity = std::clamp(edge / 50.0f, 0.0f, 1.0f);
            if (opacity > 0)
                drawShadowed(frame, line.text, centred(frame, line.text), y, line.colour, opacity);
        }
        frame.darken(std::min(ease(t, 0, 0.4f), 1 - ease(t, seconds - 0.5f, seconds)));
    };
}

// A flight in the day round the city's south-west, closing in on its middle.
Painter intro(const CityView& city, int32_t frames) {
    const float seconds = float(frames) / framesPerSecond;
    return [&city, seconds](MovieFrame& frame, float t) {
        const float share = t / seconds;
        const float angle = float(std::numbers::pi) * (1.15f + 0.3f * share);
        const float radius = 560 - 220 * share;
        const Vector3 eye{radius * std::cos(angle), 130 - 60 * share, radius * std::sin(angle)};
        city.draw(frame, eye, {0, 15, 0}, 0.9f, CityLight::day());
        frame.darken(std::min(ease(t, 0, 0.4f), 1 - ease(t, seconds - 0.6f, seconds)));
    };
}

}  // namespace

void writeSampleMovies(const std::string& folder) {
    const CityView city(CityPlan::chosen());
    constexpr int32_t logoFrames = 3 * framesPerSecond, aboutFrames = 8 * framesPerSecond,
                      introFrames = 6 * framesPerSecond;
    const SampleMovie movies[] = {
        {"logo.wmv", logoFrames, {261.63, 329.63, 392.0}, logo(city)},
        {"about.wmv", aboutFrames, {220.0, 261.63, 329.63}, about(city, aboutFrames)},
        {"intro.wmv", introFrames, {174.61, 220.0, 261.63}, intro(city, introFrames)},
    };
    const std::filesystem::path directory = std::filesystem::path(folder) / "movies";
    std::filesystem::create_directories(directory);
    for (const SampleMovie& movie : movies) writeMovie(directory / movie.file, movie);
}

}  // namespace Builder
