/*
 * Streams generated Vorbis files through a source that keeps at most two buffers queued and
 * decodes the rest while it plays. The tests write a file into "music", open it through the system
 * and compare the queue and the byte counts with what the length, rate and channels predict.
 * Refilling is left to the system's sound thread, so the tests wait for its result with a
 * deadline. Files that cannot be played, damaged data and a stop are covered as well.
 */
#include "sound/OggTestSupport.h"
#include "sound/SoundTestSupport.h"
#include "sound/StreamedSound.h"

#include <chrono>
#include <fstream>
#include <thread>

using namespace SoundTesting;

namespace {

ALint bufferInt(ALuint buffer, ALenum property) {
    ALint value = 0;
    alGetBufferi(buffer, property, &value);
    return value;
}

// Plays the stream fast (the sound thread refills it) until it has stopped and left nothing queued.
bool playsToTheEnd(Sound::SoundSource& source) {
    // At eight times the speed even the 8 s file needs about one second, well inside the deadline.
    source.setPitch(8.0f);
    source.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Both conditions are needed: OpenAL may have stopped while played buffers still wait in
        // the queue for the thread to take them off.
        if (source.isStopped() && sourceInt(source, AL_BUFFERS_QUEUED) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

class StreamedSoundTest : public SoundTest {
protected:
    // The key is the bare name, the path has the folder in front. A source of another kind makes
    // the cast give null and throws as well.
    Sound::StreamedSound& stream(const std::string& name) {
        auto* source = dynamic_cast<Sound::StreamedSound*>(system->createSource(name, "music\\" + name));
        if (!source) throw std::runtime_error("no stream for " + name);
        return *source;
    }
};

struct StreamCase {
    const char* name;
    int channels;
    long rate;
    double seconds;
    int queuedAtOpen;
    ALint firstBufferBytes;
};

// A buffer takes two seconds of 16-bit samples: 2 * 8000 * 2 = 32000 bytes for the mono file. That
// file has 80000 bytes in all, so 16000 are left for the one refill. The stereo file ends within
// its first buffer, at 1.5 * 44100 * 4 = 264600.
TEST_F(StreamedSoundTest, QueuesAtMostTwoChunksAndRefillsUntilTheEnd) {
    const StreamCase cases[] = {
        // 1.5 s of 44.1 kHz stereo fits the first buffer; the second stays unqueued.
        {"stereo.ogg", 2, 44100, 1.5, 1, 264600},
        // Five seconds in chunks of two: the sound thread refills a played buffer once.
        {"mono.ogg", 1, 8000, 5.0, 2, 32000},
        // Two seconds would be 1,536,000 bytes: a buffer holds no more than the scratch block.
        {"wide.ogg", 2, 192000, 2.0, 2, 1048576},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeOggTone(std::string("music/") + c.name, c.channels, c.rate, c.seconds);
        Sound::StreamedSound& source = stream(c.name);
        ASSERT_TRUE(source.isValid());
        EXPECT_NEAR(source.getLength(), c.seconds, 1e-3);
        // Frames are rounded before they are multiplied, so the total is always a whole number of
        // frames.
        EXPECT_EQ(source.totalBytes(), std::uint64_t(std::lround(c.rate * c.seconds)) * 2 * c.channels);
        EXPECT_EQ(sourceInt(source, AL_BUFFERS_QUEUED), c.queuedAtOpen);
        EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_FALSE);
        const ALuint first = source.bufferHandles()[0];
        EXPECT_EQ(bufferInt(first, AL_SIZE), c.firstBufferBytes);
        EXPECT_EQ(bufferInt(first, AL_CHANNELS), c.channels);
        EXPECT_EQ(bufferInt(first, AL_BITS), 16);
        EXPECT_EQ(bufferInt(first, AL_FREQUENCY), c.rate);

        EXPECT_TRUE(playsToTheEnd(source));
        EXPECT_EQ(source.decodedBytes(), source.totalBytes());
        EXPECT_FALSE(source.isPlaying());
    }
}

// The four files fail in different ways: not there, three channels, no samples, and no Vorbis
// data. Each still leaves a source under its key, and playing it does nothing.
TEST_F(StreamedSoundTest, UnplayableFilesLeaveAnInvalidSourceUnderTheKey) {
    writeOggTone("music/surround.ogg", 3, 22050, 0.5);
    writeOggTone("music/empty.ogg", 1, 22050, 0.0);
    std::ofstream("music/text.ogg") << "not a Vorbis stream";

    for (const char* name : {"missing.ogg", "surround.ogg", "empty.ogg", "text.ogg"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        Sound::StreamedSound& source = stream(name);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(source.isValid());
        // Sources are found by key; the path is not a second name for them.
        EXPECT_EQ(system->findSource(std::string("music\\") + name), nullptr);
        EXPECT_EQ(system->findSource(name), &source);
        source.play();
        EXPECT_FALSE(source.isPlaying());
        if (std::string(name) == "surround.ogg") {
            EXPECT_NE(diagnostics.find("3 channels"), std::string::npos) << diagnostics;
        }
    }
}

TEST_F(StreamedSoundTest, DamagedDataEndsTheStreamWithoutHanging) {
    writeOggTone("music/damaged.ogg", 1, 22050, 8.0);
    {
        // The block closes the file, and so writes the damage out, before the stream opens it.
        std::fstream file("music/damaged.ogg", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        // The middle of the file is hit, which leaves the headers at its start intact, so the
        // source still opens as valid.
        file.seekp(file.tellp() / 2);
        const std::string garbage(100, '\x5A');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    Sound::StreamedSound& source = stream("damaged.ogg");
    ASSERT_TRUE(source.isValid());
    EXPECT_TRUE(playsToTheEnd(source));
    // Less may be decoded than the headers promise, since the damaged part can be lost, but never
    // more.
    EXPECT_LE(source.decodedBytes(), source.totalBytes());
}

// One second at 8 kHz is 16000 bytes and fits the first buffer, so all of it is decoded at
// opening. The count stays at the total after the stop: the stream is not read from its start
// again.
TEST_F(StreamedSoundTest, StopRewindsButDoesNotPlayTheStreamAgain) {
    writeOggTone("music/short.ogg", 1, 8000, 1.0);
    Sound::StreamedSound& source = stream("short.ogg");
    ASSERT_TRUE(source.isValid());
    source.play();
    source.stop();
    EXPECT_TRUE(source.isStopped());
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(source.decodedBytes(), source.totalBytes());
    EXPECT_TRUE(playsToTheEnd(source)) << "the played buffer is unqueued and not refilled";
}
