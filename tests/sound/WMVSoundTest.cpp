/*
 * Plays the sound of a movie through a source that pulls blocks from a WMVReader into four queued
 * buffers. Some tests build the sound directly and call update themselves; others create it
 * through the system, whose thread then does the refilling. The sound only borrows its reader and
 * rewinds it on a stop, so the reader must outlive the sound or be detached from it first. Whether
 * a rewind took place is checked by comparing the reader's next block with the first one of a
 * fresh reader.
 */
#include "platform/WMVReader.h"
#include "sound/SoundLock.h"
#include "sound/SoundTestSupport.h"
#include "sound/WMVSound.h"
#include "support/MovieFixtures.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace SoundTesting;
using namespace MovieFixtures;

namespace {

// Waits up to five seconds for the condition.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Copies the block out of the reader's memory, so that two blocks can be compared later. No block
// gives an empty vector.
std::vector<uint8_t> nextBlock(WMVReader& reader) {
    uint32_t length = 0;
    const uint8_t* block = reader.readAudioSample(length);
    return block ? std::vector<uint8_t>(block, block + length) : std::vector<uint8_t>();
}

// Supplies the block a rewound reader has to return next.
std::vector<uint8_t> firstBlock(const std::string& path) {
    WMVReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.lastError();
    return nextBlock(reader);
}

}  // namespace

class WMVSoundTest : public SoundTest {
protected:
    // A reader of the counting movie.
    std::unique_ptr<WMVReader> counting() {
        auto reader = std::make_unique<WMVReader>();
        EXPECT_TRUE(reader->open(counterMovie())) << reader->lastError();
        return reader;
    }
};

// The sound is not made through the system, so played buffers stay in the queue until the test's
// own update.
TEST_F(WMVSoundTest, FourBuffersAreQueuedAtOpenAndRefilledAsTheyPlay) {
    auto reader = counting();
    // The reader is declared first and thus destroyed last, because the sound still uses it when
    // it is deleted.
    Sound::WMVSound sound(reader.get());
    ASSERT_TRUE(sound.isValid());
    EXPECT_TRUE(sound.isStopped());
    EXPECT_EQ(sourceInt(sound, AL_BUFFERS_QUEUED), 4);
    for (ALuint buffer : sound.bufferHandles()) {
        ALint frequency = 0, channels = 0, bits = 0;
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        EXPECT_EQ(std::vector<ALint>({frequency, channels, bits}), std::vector<ALint>({48000, 2, 16}));
    }

    sound.play();
    ASSERT_TRUE(eventually([&] { return sourceInt(sound, AL_BUFFERS_PROCESSED) > 0; }));
    sound.update(0.03f);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(sourceInt(sound, AL_BUFFERS_QUEUED), 4);
    // One update takes every played buffer and queues it again, not just one.
    EXPECT_EQ(sourceInt(sound, AL_BUFFERS_PROCESSED), 0);
}

// An update late enough for OpenAL to play every queued buffer, as on a busy machine, leaves
// the source stopped by OpenAL: the refill starts it again.
TEST_F(WMVSoundTest, ALateUpdateRefillsAndPlaysOn) {
    auto reader = counting();
    Sound::WMVSound sound(reader.get());
    sound.play();
    sound.update(0.0f);
    ASSERT_TRUE(sound.isPlaying());
    // With no update in between, OpenAL runs through all four buffers and stops by itself, though
    // nobody asked the sound to stop.
    ASSERT_TRUE(eventually([&] { return sourceInt(sound, AL_SOURCE_STATE) == AL_STOPPED; }));
    sound.update(0.5f);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(sourceInt(sound, AL_SOURCE_STATE), AL_PLAYING);

    // A stop asked for stays a stop.
    sound.stop();
    sound.update(0.03f);
    EXPECT_FALSE(sound.isPlaying());
}

// Opening already took four blocks from the reader. The stop has to bring it back to the start, so
// the next block equals the first of a newly opened movie.
TEST_F(WMVSoundTest, StoppingRewindsTheReader) {
    auto reader = counting();
    Sound::WMVSound sound(reader.get());
    sound.play();
    sound.stop();
    EXPECT_TRUE(sound.isStopped());
    EXPECT_EQ(nextBlock(*reader), firstBlock(counterMovie()));
}

// The loop flag belongs to the reader, not to the sound: a looping reader keeps supplying blocks,
// while the other runs dry and the queue drains to 0.
TEST_F(WMVSoundTest, AMovieEndsStoppedUnlessItsReaderLoops) {
    const std::string path = "movies/short.wmv";
    writeTestMovie(path, 5, 0.2);
    for (bool loop : {false, true}) {
        WMVReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.lastError();
        reader.setLoop(loop);
        Sound::WMVSound* sound = system->createVideoSound("movie", &reader);
        ASSERT_NE(sound, nullptr);
        sound->play();
        if (loop) {
            // Three times the movie's length: every buffer is still refilled. (Whether OpenAL is
            // still playing depends on the sound thread keeping up on a busy machine.)
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_EQ(sourceInt(*sound, AL_BUFFERS_QUEUED), ALint(Sound::WMVSound::bufferCount));
        } else {
            EXPECT_TRUE(eventually(
                [&] { return sound->isStopped() && sourceInt(*sound, AL_BUFFERS_QUEUED) == 0; }));
        }
        // The reader ends with this pass of the loop, so the sound that points to it has to go
        // first.
        system->removeSource("movie");
    }
}

// A movie without sound still gives a valid source; there is just nothing to queue.
TEST_F(WMVSoundTest, AMovieWithoutSoundQueuesNothing) {
    writeTestMovie("movies/silent.wmv", 5, 0.0);
    WMVReader reader;
    ASSERT_TRUE(reader.open("movies/silent.wmv")) << reader.lastError();
    Sound::WMVSound sound(&reader);
    EXPECT_TRUE(sound.isValid());
    EXPECT_EQ(sourceInt(sound, AL_BUFFERS_QUEUED), 0);
}

TEST_F(WMVSoundTest, AVideoSoundReplacesAndDeletesTheSourceOfItsKey) {
    auto first = counting();
    auto second = counting();
    ASSERT_NE(system->createVideoSound("movies//logo.wmv", first.get()), nullptr);
    // The first sound is deleted by this call while its reader is still open, as its stop needs
    // that reader.
    Sound::WMVSound* replacing = system->createVideoSound("movies//logo.wmv", second.get());
    ASSERT_NE(replacing, nullptr);
    EXPECT_EQ(system->findSource("movies//logo.wmv"), replacing);
    // The deleted sound stopped and so rewound its reader, which had handed out four blocks.
    EXPECT_EQ(nextBlock(*first), firstBlock(counterMovie()));
    // Both readers are destroyed when the test body ends, but the system keeps this sound until
    // TearDown. Without the detach its deletion would reach for a reader that is gone.
    replacing->detachReader();
}

TEST(WMVSoundWithoutSystemTest, NoSoundSystemGivesNoVideoSound) {
    Sound::SoundSystem uninitialised;
    WMVReader reader;
    EXPECT_EQ(uninitialised.createVideoSound("movie", &reader), nullptr);
}

// Run under ThreadSanitizer too: the sound thread reads the sound while the main thread reads
// the frames and rewinds the movie.
TEST_F(WMVSoundTest, FramesAndSoundAreReadOnTwoThreads) {
    FakeTicks ticks;
    // The reader takes its time from the test's own ticks, so the frames advance with the loop
    // below and not with the real clock.
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    reader.setLoop(true);
    Sound::WMVSound* sound = system->createVideoSound("movie", &reader);
    ASSERT_NE(sound, nullptr);
    sound->play();
    const int rounds = 5;
    bool changed = false;
    int32_t frames = 0;
    for (int round = 0; round < rounds; ++round) {
        while (reader.readVideoFrame(changed)) {
            // Counts only the calls that brought a new frame, as true adds 1 and false 0.
            frames += changed;
            ticks.now += 40;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Rewinds while the sound thread may be reading audio from the same reader, which is the
        // overlap this test is for.
        reader.rewind(0.0f);
    }
    EXPECT_GE(frames, rounds * counterFrames) << "the sound's loop may restart the video";
    EXPECT_TRUE(sound->isPlaying());
    // The lock keeps the sound thread from refilling between the stop and the detach. The stop
    // comes first because it rewinds through the reader, and the detach is needed because the
    // reader ends before the system does.
    std::lock_guard lock(Sound::soundLock);
    sound->stop();
    sound->detachReader();
}
