/*
 * Exercises WMVReader on test movies: opening, frames chosen by a clock, sound read block by
 * block, rewinding, looping and damaged files. Timing tests pass the reader a FakeTicks source and
 * move it by hand, so frameAt can ask which frame is due at an exact millisecond. Video and sound
 * are read by separate calls, but rewinding and looping restart both. wholeSound reads until the
 * reader gives no block, so it needs looping off.
 */
#include "platform/WMVReader.h"
#include "support/MovieFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace MovieFixtures;

namespace {

// The counting movie's sound, 16-bit stereo, from start to end.
std::vector<int16_t> wholeSound(WMVReader& reader, size_t* blocks = nullptr) {
    std::vector<int16_t> samples;
    uint32_t length = 0;
    // Each block is copied before the next read, and the reader must report a length of 0 once it
    // has no more.
    while (const uint8_t* block = reader.readAudioSample(length)) {
        // A left and right pair of 16-bit samples takes four bytes, so no block may split one.
        EXPECT_EQ(length % 4, 0u);
        size_t at = samples.size();
        samples.resize(at + length / 2);
        std::memcpy(samples.data() + at, block, length);
        if (blocks) ++*blocks;
    }
    EXPECT_EQ(length, 0u);
    return samples;
}

// Copies the block out, so it can still be compared after later reads; the end of the sound gives
// an empty vector.
std::vector<uint8_t> nextBlock(WMVReader& reader) {
    uint32_t length = 0;
    const uint8_t* block = reader.readAudioSample(length);
    return block ? std::vector<uint8_t>(block, block + length) : std::vector<uint8_t>();
}

// The number the frame due at that clock reading shows, or -1 for none.
int32_t frameAt(WMVReader& reader, FakeTicks& ticks, uint32_t now, bool& changed) {
    ticks.now = now;
    return reader.readVideoFrame(changed) ? readerFrameNumber(reader) : -1;
}

TEST(WMVReaderTest, TheCountingMovieOpensWithItsSizeAndBothStreams) {
    WMVReader reader;
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    EXPECT_EQ(reader.width(), counterWidth);
    EXPECT_EQ(reader.height(), counterHeight);
    EXPECT_EQ(reader.videoStream(), 1);
    EXPECT_EQ(reader.audioStream(), 2);
}

TEST(WMVReaderTest, FramesFollowTheClockInFortyMillisecondSteps) {
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    bool changed = false;
    // The first request starts the clock and takes the first frame, which lasts until the
    // second frame's time has passed too.
    EXPECT_EQ(frameAt(reader, ticks, 5000, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(frameAt(reader, ticks, 5039, changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(frameAt(reader, ticks, 5079, changed), 0);
    EXPECT_FALSE(changed);
    // 80 ms is two frame times and the frame shown is one behind, 2 - 1 = 1. By the same sum the
    // 290 ms below hold seven whole frame times and give frame 6.
    EXPECT_EQ(frameAt(reader, ticks, 5080, changed), 1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(frameAt(reader, ticks, 5100, changed), 1);
    EXPECT_FALSE(changed);
    // A stall of 0.21 s past the current frame's time: four frames are passed over.
    EXPECT_EQ(frameAt(reader, ticks, 5080 + 210, changed), 6);
    EXPECT_TRUE(changed);
    // Past the end: none, whatever the clock says.
    EXPECT_EQ(frameAt(reader, ticks, 5000 + 10000, changed), -1);
    EXPECT_EQ(frameAt(reader, ticks, 5000 + 10001, changed), -1);
}

TEST(WMVReaderTest, TheClockMayWrapAround) {
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    bool changed = false;
    EXPECT_EQ(frameAt(reader, ticks, 0xffffffe0u, changed), 0);
    // The clock now reads 88, less than at the start, yet the unsigned difference is still 120 ms,
    // which gives 3 - 1 = 2.
    EXPECT_EQ(frameAt(reader, ticks, 0xffffffe0u + 120, changed), 2);
}

TEST(WMVReaderTest, RewindStartsTheMovieAndTheClockAgain) {
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    bool changed = false;
    frameAt(reader, ticks, 1000, changed);
    EXPECT_EQ(frameAt(reader, ticks, 1400, changed), 9);
    const std::vector<uint8_t> first = nextBlock(reader);
    nextBlock(reader);
    reader.rewind(0.0f);
    // The clock starts again from this request, so the jump from 1400 to 9000 passes over no
    // frames.
    EXPECT_EQ(frameAt(reader, ticks, 9000, changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(frameAt(reader, ticks, 9080, changed), 1);
    EXPECT_EQ(nextBlock(reader), first);
}

TEST(WMVReaderTest, TheSoundCoversTheMovieWithAToneOf440HertzInBothChannels) {
    WMVReader reader;
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    const std::vector<int16_t> samples = wholeSound(reader);
    // At 48000 Hz and 25 frames a second each picture covers 1920 sample frames. The sound may run
    // on past the last picture, but by less than 2048.
    const size_t movieSamples = size_t(counterFrames) * 48000 / 25;
    const size_t sampleFrames = samples.size() / 2;
    EXPECT_GE(sampleFrames, movieSamples);
    EXPECT_LT(sampleFrames, movieSamples + 2048);
    for (int channel = 0; channel < 2; ++channel) {
        // Counts the steps from negative to non-negative in one channel of the interleaved
        // samples, one for each cycle, leaving out any tail beyond the movie's length.
        int rising = 0;
        for (size_t i = 1; i < movieSamples; ++i)
            rising += samples[2 * (i - 1) + channel] < 0 && samples[2 * i + channel] >= 0;
        // 440 cycles a second for 3 seconds, the first of them from the very start.
        EXPECT_NEAR(rising, 1320, 2) << "channel " << channel;
    }
}

TEST(WMVReaderTest, SoundEndsOrStartsAgainWithTheLoopFlag) {
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    size_t blocks = 0;
    wholeSound(reader, &blocks);
    uint32_t length = 99;
    EXPECT_EQ(reader.readAudioSample(length), nullptr) << "still at the end";
    EXPECT_EQ(length, 0u);

    reader.rewind(0.0f);
    reader.setLoop(true);
    const std::vector<uint8_t> first = nextBlock(reader);
    bool changed = false;
    frameAt(reader, ticks, 100, changed);
    EXPECT_EQ(frameAt(reader, ticks, 500, changed), 9);
    // One block was already read as first, so blocks - 1 more reach the end and the read after
    // them wraps round.
    for (size_t i = 1; i < blocks; ++i) nextBlock(reader);
    EXPECT_EQ(nextBlock(reader), first) << "the sound starts again after its last block";
    // Had the clock run on from 100, these 500 ms would give frame 12 - 1 = 11; frame 0 shows that
    // it began afresh.
    EXPECT_EQ(frameAt(reader, ticks, 600, changed), 0) << "and so do the video and its clock";
    EXPECT_TRUE(changed);
}

TEST(WMVReaderTest, AMovieWithoutSoundOpensWithNoSoundStream) {
    TempFolder folder;
    writeTestMovie(folder / "silent.wmv", 5, 0.0);
    WMVReader reader;
    ASSERT_TRUE(reader.open(folder / "silent.wmv")) << reader.lastError();
    // Streams are numbered from 1, as the counting movie shows, so 0 means none.
    EXPECT_EQ(reader.audioStream(), 0);
    EXPECT_EQ(reader.width(), 32);
    uint32_t length = 99;
    EXPECT_EQ(reader.readAudioSample(length), nullptr);
    EXPECT_EQ(length, 0u);
    bool changed = false;
    EXPECT_TRUE(reader.readVideoFrame(changed));
}

TEST(WMVReaderTest, DataPathsAreMappedToTheFileSystem) {
    TempFolder folder;
    writeTestMovie(folder / "Movies/Silent.wmv", 1, 0.0);
    WMVReader reader;
    // The file is found despite the different letter case and the doubled slash.
    EXPECT_TRUE(reader.open(folder / "movies//silent.wmv")) << reader.lastError();
}

TEST(WMVReaderTest, AFileThatIsNoMovieDoesNotOpenAndReadsNothing) {
    TempFolder folder;
    TempFolder::writeFile(folder / "empty.wmv", {});
    TempFolder::writeFile(folder / "text.wmv", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v'});
    std::vector<uint8_t> header = TempFolder::readFile(counterMovie());
    header.resize(200);
    TempFolder::writeFile(folder / "header.wmv", header);
    // The names cover no file, no bytes, bytes of another kind and a real movie cut off after 200
    // bytes. The outputs start at true and 99, so the failing reads must reset them.
    for (const char* name : {"missing.wmv", "empty.wmv", "text.wmv", "header.wmv"}) {
        WMVReader reader;
        EXPECT_FALSE(reader.open(folder / name)) << name;
        EXPECT_NE(reader.lastError().find(name), std::string::npos) << reader.lastError();
        bool changed = true;
        EXPECT_FALSE(reader.readVideoFrame(changed));
        EXPECT_FALSE(changed);
        uint32_t texel = 0;
        EXPECT_FALSE(reader.copyVideoFrame(reinterpret_cast<uint8_t*>(&texel), 4));
        uint32_t length = 99;
        EXPECT_EQ(reader.readAudioSample(length), nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(WMVReaderTest, ATruncatedMovieEndsEarly) {
    TempFolder folder;
    std::vector<uint8_t> bytes = TempFolder::readFile(counterMovie());
    bytes.resize(bytes.size() / 3);
    TempFolder::writeFile(folder / "short.wmv", bytes);
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(folder / "short.wmv")) << reader.lastError();
    int32_t frames = 0;
    bool changed = false;
    // Each request comes 80 ms, two frame times, after the last; the frame bound ends the loop
    // even if the reader never reports an end.
    for (; frames < counterFrames && reader.readVideoFrame(changed); ++frames) ticks.now += 80;
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, counterFrames);
    const std::vector<int16_t> sound = wholeSound(reader);
    EXPECT_LT(sound.size() / 2, size_t(counterFrames) * 48000 / 25);
}

}  // namespace
