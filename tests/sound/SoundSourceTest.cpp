#include "sound/SoundLock.h"
#include "sound/SoundTestSupport.h"
#include "sound/WavBufferCache.h"

#include <algorithm>

using namespace SoundTesting;

class SoundSourceTest : public SoundTest {};

TEST_F(SoundSourceTest, SettersReachOpenAL) {
    system->setSoundVolume(0.8f);
    Sound::SoundSource& source = makeSource("engine");

    source.setPosition({1, 2, 3});
    EXPECT_EQ(sourceVector(source, AL_POSITION), (std::array<ALfloat, 3>{-1, 2, 3}));
    source.setVelocity({1, 2, 3});
    EXPECT_EQ(sourceVector(source, AL_VELOCITY), (std::array<ALfloat, 3>{1, 2, 3}));

    source.setPitch(0);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), Sound::SoundSource::minimumPitch);
    source.setPitch(1.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 1.5f);

    source.setVolume(0.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.4f);
    EXPECT_FLOAT_EQ(source.getVolume(), 0.5f);

    source.setRolloffFactor(0.1f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_ROLLOFF_FACTOR), 0.1f);
    source.setRelative(true);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
}

TEST_F(SoundSourceTest, LoopTakesEffectAtTheNextPlay) {
    Sound::SoundSource& source = makeSource("engine");
    source.play();
    source.setLoop(true);
    EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_FALSE);
    source.play();
    EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_TRUE);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FALSE(source.isStopped());
    source.stop();
    EXPECT_TRUE(source.isStopped());
    EXPECT_FALSE(source.isPlaying());
}

struct LengthCase {
    Formats::WavFormat format;
    std::size_t bytes;
    float length;
};

TEST_F(SoundSourceTest, LengthComesFromSizeRateAndLayout) {
    const LengthCase cases[] = {
        {{1, 22050, 16}, 44100, 1.0f},
        {{2, 22050, 16}, 88200, 1.0f},
        {{1, 22050, 8}, 22050, 1.0f},
        {{2, 22050, 8}, 44100, 1.0f},
        {{1, 8000, 16}, 8000, 0.5f},
    };
    int index = 0;
    for (const LengthCase& c : cases) {
        const std::string name = "sound" + std::to_string(index++);
        writeSound(name, c.format, c.bytes);
        Sound::SoundSource* source = system->getSound(name);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isValid()) << name;
        EXPECT_FLOAT_EQ(source->getLength(), c.length) << name;
        EXPECT_FLOAT_EQ(source->getRemainingTime(), c.length) << name;
    }
}

struct BadWavCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // none: no file at all
    int diagnosticLines;
    const char* reason = "";  // a part of the diagnostic
};

std::vector<std::uint8_t> wavBytes(const Formats::WavFormat& format, std::size_t sampleBytes) {
    return Formats::encodeWav(format, std::vector<std::uint8_t>(sampleBytes, 0));
}

// An 8-byte chunk header of that name and length.
std::vector<std::uint8_t> chunkHeader(const char* name, std::uint32_t length) {
    return {std::uint8_t(name[0]), std::uint8_t(name[1]), std::uint8_t(name[2]), std::uint8_t(name[3]),
            std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
            std::uint8_t(length >> 24)};
}

TEST_F(SoundSourceTest, AMissingOrBadWavGivesASilentSourceOnce) {
    std::vector<std::uint8_t> truncated = wavBytes(toneFormat, toneBytes);
    truncated.resize(100);
    // Chunk lengths are what the decoder would allocate: none may claim more than the file holds.
    std::vector<std::uint8_t> hugeData = wavBytes(toneFormat, 8);
    hugeData.resize(36);
    const std::vector<std::uint8_t> dataHeader = chunkHeader("data", 0xfffffff0u);
    hugeData.insert(hugeData.end(), dataHeader.begin(), dataHeader.end());
    std::vector<std::uint8_t> longChunk = wavBytes(toneFormat, 8);
    const std::vector<std::uint8_t> listHeader = chunkHeader("LIST", 1000);
    longChunk.insert(longChunk.begin() + 12, listHeader.begin(), listHeader.end());
    const std::vector<std::uint8_t> auFile = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0x7f, 0xff, 0xff, 0xff,
                                              0, 0, 0, 2, 0, 0, 0x1f, 0x40, 0, 0, 0, 1};
    const BadWavCase cases[] = {
        {"missing", {}, 0},
        {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'}, 1},
        {"truncated", truncated, 1},
        {"rateZero", wavBytes({1, 0, 16}, 100), 1},
        {"fourChannels", wavBytes({4, 22050, 16}, 800), 1},
        {"halfFrame", wavBytes({1, 22050, 16}, 101), 1},
        {"dataPastTheEnd", hugeData, 1, "the chunk \"data\" at byte 36 holds 4294967280 bytes, but 0 follow"},
        {"chunkPastTheEnd", longChunk, 1, "the chunk \"LIST\" at byte 12 holds 1000 bytes"},
        {"notRiff", auFile, 1, "not a RIFF/WAVE file"},
        {"rateOutOfRange", wavBytes({1, 0xfffffff0u, 16}, 100), 1, "sampling frequency 4294967296 Hz out of range"},
    };
    for (const BadWavCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) writeRawSound(c.name, c.bytes);
        testing::internal::CaptureStderr();
        Sound::SoundSource* source = system->getSound(c.name);
        EXPECT_EQ(system->getSound(c.name), source) << "kept, so the file is not read again";
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), c.diagnosticLines)
            << diagnostics;
        EXPECT_NE(diagnostics.find(c.reason), std::string::npos) << diagnostics;
        ASSERT_NE(source, nullptr);
        EXPECT_FALSE(source->isValid());
        source->setVolume(0.5f);
        source->play();
        EXPECT_FLOAT_EQ(source->getVolume(), 1.0f);
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(SoundSourceTest, SourcesOnOneFileShareABufferFreedAtReleaseAll) {
    Sound::SoundSource& first = makeSource("first");
    Sound::SoundSource& second = makeSource("second");
    const ALuint buffer = static_cast<ALuint>(sourceInt(first, AL_BUFFER));
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(static_cast<ALuint>(sourceInt(second, AL_BUFFER)), buffer);
    EXPECT_FLOAT_EQ(second.getLength(), 1.0f) << "the cached buffer keeps its length";

    system->removeSource("first");
    EXPECT_EQ(static_cast<ALuint>(sourceInt(second, AL_BUFFER)), buffer);
    system->removeSource("second");
    EXPECT_TRUE(alIsBuffer(buffer)) << "unused, but cached until releaseAll";
    system->releaseAll();
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_TRUE(makeSource("third").isValid()) << "the file is read again";
}

TEST_F(SoundSourceTest, TheCacheFreesOnlyBuffersNobodyUses) {
    Sound::WavBufferCache cache;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    cache.add({buffer, "sounds\\a.wav", 22050, AL_FORMAT_MONO16, 1.0f});
    ASSERT_NE(cache.acquire("sounds\\a.wav"), nullptr);
    EXPECT_EQ(cache.acquire("sounds\\b.wav"), nullptr);

    cache.release(buffer);
    cache.freeUnused();
    EXPECT_TRUE(alIsBuffer(buffer)) << "one user left";
    cache.release(buffer);
    cache.freeUnused();
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(cache.acquire("sounds\\a.wav"), nullptr);
}
