/*
 * Decodes the sample movies from start to end through WMVReader and checks their size, length,
 * motion and sound, and for the logo the picture halfway through. One function does all the
 * reading and returns plain results; it moves a fake clock by hand, so no test waits for real
 * time. The video is drained first and the audio after it, from the same open reader.
 */
#include "platform/WMVReader.h"
#include "support/MovieFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A few megabytes at most each: the folder keeps small.
constexpr uintmax_t maxMovieBytes = 4 << 20;

std::string moviePath(const std::string& file) {
    return std::string(SAMPLE_GAME_FOLDER) + "/movies/" + file;
}

// A sample movie read through the game's reader, frame after frame as the clock passes.
struct DecodedMovie {
    int32_t width = 0, height = 0;
    int32_t frames = 0;
    std::set<size_t> distinctFrames;  // hashes of their pixels
    std::vector<uint32_t> middleFrame;  // A8R8G8B8, top row first
    bool sounds = false;                // some sound block is not silent
};

// The second argument is the index, from 0, of the frame to keep; -1 matches none and leaves
// middleFrame empty.
DecodedMovie decode(const std::string& file, int32_t middle) {
    // Declared before the reader, which takes its time from it, and so destroyed after it.
    MovieFixtures::FakeTicks ticks;
    WMVReader reader(ticks.source());
    DecodedMovie movie;
    EXPECT_TRUE(reader.open(moviePath(file))) << reader.lastError();
    movie.width = reader.width();
    movie.height = reader.height();
    // Sized once the movie is open and its dimensions are known; each frame overwrites the one
    // before.
    std::vector<uint32_t> words(size_t(movie.width) * size_t(movie.height));
    bool changed = false;
    while (reader.readVideoFrame(changed)) {
        EXPECT_TRUE(reader.copyVideoFrame(reinterpret_cast<uint8_t*>(words.data()),
                                          movie.width * 4));
        movie.distinctFrames.insert(std::hash<std::string_view>()(std::string_view(
            reinterpret_cast<const char*>(words.data()), words.size() * 4)));
        if (movie.frames == middle) movie.middleFrame = words;
        ++movie.frames;
        // The clock moves by one frame's duration a turn, since the reader goes by this clock and
        // nothing else advances it.
        ticks.now += WMVReader::frameMilliseconds;
    }
    uint32_t length = 0;
    // Blocks are read to the end, but the scan stops at the first pair of bytes that is not zero.
    // Testing i + 1 keeps an odd length from being read past its end.
    while (const uint8_t* block = reader.readAudioSample(length))
        for (uint32_t i = 0; i + 1 < length && !movie.sounds; i += 2)
            movie.sounds = block[i] != 0 || block[i + 1] != 0;
    return movie;
}

class SampleMovie : public testing::TestWithParam<const char*> {};

TEST_P(SampleMovie, PlaysSecondsOfMovingPicturesWithSoundInAFewMegabytes) {
    const DecodedMovie movie = decode(GetParam(), -1);
    EXPECT_GE(movie.width, 320);
    EXPECT_GE(movie.height, 240);
    // At 25 frames a second these limits mean 2 to 10 seconds, or 50 to 250 frames.
    EXPECT_GE(movie.frames, 2 * 25);
    EXPECT_LE(movie.frames, 10 * 25);
    // Of 100 frames at least 51 must differ.
    EXPECT_GT(movie.distinctFrames.size(), size_t(movie.frames) / 2) << "a still picture";
    EXPECT_TRUE(movie.sounds);
    EXPECT_LE(std::filesystem::file_size(moviePath(GetParam())), maxMovieBytes);
}

INSTANTIATE_TEST_SUITE_P(Each, SampleMovie, testing::Values("logo.wmv", "about.wmv", "intro.wmv"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names take no dots, so "logo.wmv" becomes "logo".
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

// Halfway through, the game's name stands in the upper part over a band of yellow and black
// taxi chequers, the city below it.
TEST(SampleMovies, TheLogoShowsTheNameAndTheChequersOverTheCity) {
    // Frame 37 lies about 1.5 seconds in, at 25 frames a second.
    const DecodedMovie movie = decode("logo.wmv", 37);
    ASSERT_FALSE(movie.middleFrame.empty());
    // The shift picks a channel of A8R8G8B8: 0xffe0c040 shifted by 16 and masked gives a red of
    // 0xe0.
    const auto channel = [](uint32_t word, int32_t shift) { return int32_t(word >> shift & 0xff); };
    int32_t lettering = 0, chequers = 0;
    std::set<uint32_t> cityColours;  // to 6 bits a channel
    for (int32_t y = 0; y < movie.height; ++y)
        for (int32_t x = 0; x < movie.width; ++x) {
            const uint32_t word = movie.middleFrame[size_t(y) * size_t(movie.width) + size_t(x)];
            const int32_t r = channel(word, 16), g = channel(word, 8), b = channel(word, 0);
            // Compression alters colours slightly, so pixels are counted within a range instead of
            // being compared with exact values.
            if (y < movie.height / 3 && r > 225 && g > 210 && b > 160) ++lettering;
            if (y < movie.height / 2 && r > 200 && g > 150 && g < 225 && b < 80) ++chequers;
            // Dropping the two low bits makes values 4 to 7 of a channel count as one, so slight
            // noise adds fewer colours; the mask removes alpha as well.
            if (y > movie.height * 2 / 3) cityColours.insert(word >> 2 & 0x3f3f3f);
        }
    EXPECT_GT(lettering, 1000);
    EXPECT_GT(chequers, 1000);
    RecordProperty("cityColours", int(cityColours.size()));
    EXPECT_GT(cityColours.size(), 200u) << "the city's buildings and streets";
}

}  // namespace
