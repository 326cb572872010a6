/*
 * Checks single sources against the real OpenAL state: a test sets something through a source,
 * then reads the value back both through its getter and through the handle. The fixture gives each
 * test a fresh folder and sound system, and sources come either from makeSource, which names key
 * and path, or from getSound, which finds a wave file by name. Later tests write wave files of
 * varied layout or with damage and check the length or the diagnostic that comes out. The last two
 * follow an OpenAL buffer through the cache, from its first user to the release that deletes it.
 */
#include "sound/SoundLock.h"
#include "sound/SoundTestSupport.h"
#include "sound/WavBufferCache.h"

#include <algorithm>

using namespace SoundTesting;

class SoundSourceTest : public SoundTest {};

// The system's sound volume is set before the source is made, because the gain OpenAL gets is the
// product of the two volumes.
TEST_F(SoundSourceTest, SettersReachOpenAL) {
    system->setSoundVolume(0.8f);
    Sound::SoundSource& source = makeSource("engine");

    source.setPosition({1, 2, 3});
    // The x axis is mirrored on its way to OpenAL for a position, while the velocity below goes
    // through unchanged.
    EXPECT_EQ(sourceVector(source, AL_POSITION), (std::array<ALfloat, 3>{-1, 2, 3}));
    source.setVelocity({1, 2, 3});
    EXPECT_EQ(sourceVector(source, AL_VELOCITY), (std::array<ALfloat, 3>{1, 2, 3}));

    // A pitch of zero is raised to the minimum instead of being passed on.
    source.setPitch(0);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), Sound::SoundSource::minimumPitch);
    source.setPitch(1.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 1.5f);

    source.setVolume(0.5f);
    // 0.5 of the source times 0.8 of the system gives 0.4, while the getter still answers the
    // unscaled 0.5.
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.4f);
    EXPECT_FLOAT_EQ(source.getVolume(), 0.5f);

    source.setRolloffFactor(0.1f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_ROLLOFF_FACTOR), 0.1f);
    source.setRelative(true);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
}

// One row pairs a setter and its getter, as member pointers, with the OpenAL property they drive.
// The initial value is what the getter must still answer on an invalid source after a set.
struct FloatSetting {
    const char* name;
    void (Sound::SoundSource::*set)(float);
    float (Sound::SoundSource::*get)() const;
    ALenum property;
    float initial;
};

// The sent triple is kept apart from the stored one because the position reaches OpenAL with x
// negated: (1, 2, 3) is stored, (-1, 2, 3) is sent.
struct VectorSetting {
    const char* name;
    void (Sound::SoundSource::*set)(const Vector3&);
    Vector3 (Sound::SoundSource::*get)() const;
    ALenum property;
    std::array<ALfloat, 3> sent;  // for (1, 2, 3)
};

// Each setting is written to a valid and to an invalid source in turn. The valid one must store it
// and pass it on; the invalid one must keep its initial value, so a max distance set to 0.25 still
// reads 100.
TEST_F(SoundSourceTest, SettersStoreWhatTheGettersAnswerOnlyOnAValidSource) {
    using S = Sound::SoundSource;
    // None of the initial values equals the 0.25 set below, so an invalid source that stored the
    // new value would be noticed.
    const FloatSetting floats[] = {
        {"cone outer angle", &S::setConeOuterAngle, &S::getConeOuterAngle, AL_CONE_OUTER_ANGLE, 360},
        {"cone inner angle", &S::setConeInnerAngle, &S::getConeInnerAngle, AL_CONE_INNER_ANGLE, 360},
        {"cone outer gain", &S::setConeOuterGain, &S::getConeOuterGain, AL_CONE_OUTER_GAIN, 0},
        {"max distance", &S::setMaxDistance, &S::getMaxDistance, AL_MAX_DISTANCE, 100},
        {"min gain", &S::setMinGain, &S::getMinGain, AL_MIN_GAIN, 0},
        {"max gain", &S::setMaxGain, &S::getMaxGain, AL_MAX_GAIN, 1},
        {"rolloff factor", &S::setRolloffFactor, &S::getRolloffFactor, AL_ROLLOFF_FACTOR, 0.1f},
        {"pitch", &S::setPitch, &S::getPitch, AL_PITCH, 1},
    };
    const VectorSetting vectors[] = {
        {"position", &S::setPosition, &S::getPosition, AL_POSITION, {-1, 2, 3}},
        {"direction", &S::setDirection, &S::getDirection, AL_DIRECTION, {1, 2, 3}},
        {"velocity", &S::setVelocity, &S::getVelocity, AL_VELOCITY, {1, 2, 3}},
    };
    Sound::SoundSource& valid = makeSource("engine");
    // No such file is written, so the source exists under its key but is not valid. The assertion
    // below guards the rest of the test, which would prove nothing on a valid source.
    Sound::SoundSource& invalid = makeSource("missing", "sounds\\missing.wav");
    ASSERT_FALSE(invalid.isValid());

    for (const FloatSetting& setting : floats) {
        SCOPED_TRACE(setting.name);
        (valid.*setting.set)(0.25f);
        EXPECT_FLOAT_EQ((valid.*setting.get)(), 0.25f);
        EXPECT_FLOAT_EQ(sourceFloat(valid, setting.property), 0.25f);
        (invalid.*setting.set)(0.25f);
        EXPECT_FLOAT_EQ((invalid.*setting.get)(), setting.initial);
    }
    for (const VectorSetting& setting : vectors) {
        SCOPED_TRACE(setting.name);
        (valid.*setting.set)({1, 2, 3});
        const Vector3 stored = (valid.*setting.get)();
        // The getter returns the vector as it was set, without the mirroring that OpenAL sees.
        EXPECT_EQ((std::array<float, 3>{stored.x, stored.y, stored.z}), (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(sourceVector(valid, setting.property), setting.sent);
        (invalid.*setting.set)({1, 2, 3});
        EXPECT_EQ((invalid.*setting.get)().x, 0.0f);
    }

    valid.setPitch(0);
    // The raised value is what gets stored, so the getter answers the minimum and not the 0 that
    // was asked for.
    EXPECT_FLOAT_EQ(valid.getPitch(), Sound::SoundSource::minimumPitch);
    valid.setRelative(true);
    EXPECT_TRUE(valid.isRelative());
    invalid.setRelative(true);
    EXPECT_FALSE(invalid.isRelative());
    invalid.setLoop(true);
    EXPECT_TRUE(invalid.getLoop()) << "the loop flag is stored, valid or not";
}

// Files are written under one spelling and asked for under another. The cases cover a capital in
// the request, a capital file name, and both mixed.
TEST_F(SoundSourceTest, ASoundIsFoundUnderOtherLetterCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"horn", "Horn"},
        {"ENGINE", "engine"},
        {"Brake", "bRAKE"},
    };
    for (const auto& [file, asked] : cases) {
        writeSound(file);
        Sound::SoundSource* source = system->getSound(asked);
        ASSERT_NE(source, nullptr) << asked;
        EXPECT_TRUE(source->isValid()) << asked;
        EXPECT_FLOAT_EQ(source->getLength(), 1.0f) << asked;
    }
    std::filesystem::rename("sounds", "Sounds");
    // Written directly, because writeSound writes into "sounds", which has just been renamed.
    Formats::writeWavFile("Sounds/siren.wav", toneFormat, std::vector<std::uint8_t>(toneBytes, 0));
    Sound::SoundSource* siren = system->getSound("Siren");
    ASSERT_NE(siren, nullptr);
    EXPECT_TRUE(siren->isValid()) << "the folder is found under other letter case too";
}

// setLoop only stores the flag; play is what hands it to OpenAL. So a playing source goes on
// unlooped until play is called again, even without a stop in between.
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

// The length is in seconds and the bytes count sample data only, without the header.
struct LengthCase {
    Formats::WavFormat format;
    std::size_t bytes;
    float length;
};

// The length is bytes / (rate * channels * bits / 8). The last case gives 8000 / (8000 * 1 * 2) =
// 0.5 s; the second gives 88200 / (22050 * 2 * 2) = 1 s.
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
        // Each case needs a name of its own, since getSound would answer a repeated name with the
        // source it already holds.
        const std::string name = "sound" + std::to_string(index++);
        writeSound(name, c.format, c.bytes);
        Sound::SoundSource* source = system->getSound(name);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isValid()) << name;
        EXPECT_FLOAT_EQ(source->getLength(), c.length) << name;
        // Nothing has been played yet, so the remaining time is the whole length.
        EXPECT_FLOAT_EQ(source->getRemainingTime(), c.length) << name;
    }
}

// An empty byte list means that no file is written, and an empty reason leaves the text of the
// diagnostic unchecked.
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
    // The length goes out lowest byte first, as RIFF stores it: 1000 is 0x3E8 and becomes E8 03 00
    // 00.
    return {std::uint8_t(name[0]), std::uint8_t(name[1]), std::uint8_t(name[2]), std::uint8_t(name[3]),
            std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
            std::uint8_t(length >> 24)};
}

// A source that cannot be loaded is still created and kept, invalid and silent. A missing file
// gives no diagnostic at all, a bad one exactly one line, however often it is asked for.
TEST_F(SoundSourceTest, AMissingOrBadWavGivesASilentSourceOnce) {
    std::vector<std::uint8_t> truncated = wavBytes(toneFormat, toneBytes);
    // The header still promises 44100 bytes of samples, but only 56 remain after its 44 bytes.
    truncated.resize(100);
    // Chunk lengths are what the decoder would allocate: none may claim more than the file holds.
    std::vector<std::uint8_t> hugeData = wavBytes(toneFormat, 8);
    // Cuts the file just before its own data chunk header at byte 36. The header added instead
    // claims 0xfffffff0 = 4294967280 bytes, and nothing follows it.
    hugeData.resize(36);
    const std::vector<std::uint8_t> dataHeader = chunkHeader("data", 0xfffffff0u);
    hugeData.insert(hugeData.end(), dataHeader.begin(), dataHeader.end());
    std::vector<std::uint8_t> longChunk = wavBytes(toneFormat, 8);
    const std::vector<std::uint8_t> listHeader = chunkHeader("LIST", 1000);
    // Byte 12 is where the first chunk starts, after the RIFF size and the WAVE mark. The added
    // header claims 1000 bytes, but only the 40 of the original chunks follow.
    longChunk.insert(longChunk.begin() + 12, listHeader.begin(), listHeader.end());
    const std::vector<std::uint8_t> auFile = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0x7f, 0xff, 0xff, 0xff,
                                              0, 0, 0, 2, 0, 0, 0x1f, 0x40, 0, 0, 0, 1};
    // "halfFrame" has 101 bytes of 2-byte frames, which leaves one byte over. In "rateOutOfRange"
    // the rate 4294967280 appears in the message as 4294967296, its nearest value in single
    // precision.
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
        // The capture spans both lookups, so a second reading of the file would show up as an
        // extra diagnostic line.
        testing::internal::CaptureStderr();
        Sound::SoundSource* source = system->getSound(c.name);
        EXPECT_EQ(system->getSound(c.name), source) << "kept, so the file is not read again";
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), c.diagnosticLines)
            << diagnostics;
        // An empty reason is found at position 0 of any text, so this check passes for the cases
        // that give none, even when nothing was printed.
        EXPECT_NE(diagnostics.find(c.reason), std::string::npos) << diagnostics;
        ASSERT_NE(source, nullptr);
        EXPECT_FALSE(source->isValid());
        source->setVolume(0.5f);
        source->play();
        // The volume set above was ignored: the source still answers its initial 1.0.
        EXPECT_FLOAT_EQ(source->getVolume(), 1.0f);
        EXPECT_FALSE(source->isPlaying());
    }
}

// Both sources are made from the same default path under different keys, so the second takes the
// buffer that the first one loaded.
TEST_F(SoundSourceTest, SourcesOnOneFileShareABufferFreedWithTheLastOfThem) {
    Sound::SoundSource& first = makeSource("first");
    Sound::SoundSource& second = makeSource("second");
    // The handle is copied out while the source exists, because the buffer is still asked about
    // after both sources are gone.
    const ALuint buffer = static_cast<ALuint>(sourceInt(first, AL_BUFFER));
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(static_cast<ALuint>(sourceInt(second, AL_BUFFER)), buffer);
    EXPECT_FLOAT_EQ(second.getLength(), 1.0f) << "the cached buffer keeps its length";

    system->removeSource("first");
    EXPECT_EQ(static_cast<ALuint>(sourceInt(second, AL_BUFFER)), buffer);
    EXPECT_TRUE(alIsBuffer(buffer));
    system->removeSource("second");
    EXPECT_FALSE(alIsBuffer(buffer));

    Sound::SoundSource& third = makeSource("third");
    EXPECT_TRUE(third.isValid()) << "the file is read again";
    const ALuint again = static_cast<ALuint>(sourceInt(third, AL_BUFFER));
    // Releasing all sources must free the buffer too, just as removing them one by one does.
    system->releaseAll();
    EXPECT_FALSE(alIsBuffer(again));
}

// Users are counted per buffer: add counts the first one and acquire another. The entry therefore
// needs two releases before the buffer and its path both go.
TEST_F(SoundSourceTest, TheCacheDeletesABufferAndItsEntryWithItsLastUser) {
    Sound::WavBufferCache cache;
    ALuint buffer = 0;
    // The fixture's sound system supplies the OpenAL context that this call needs; the cache
    // itself is a separate one, not the system's.
    alGenBuffers(1, &buffer);
    cache.add({buffer, "sounds\\a.wav", 22050, AL_FORMAT_MONO16, 1.0f});
    EXPECT_TRUE(cache.contains("sounds\\a.wav"));
    EXPECT_FALSE(cache.contains("sounds\\b.wav"));
    // This is the second user. The failed acquire on the next line adds none.
    ASSERT_NE(cache.acquire("sounds\\a.wav"), nullptr);
    EXPECT_EQ(cache.acquire("sounds\\b.wav"), nullptr);

    cache.release(buffer);
    EXPECT_TRUE(alIsBuffer(buffer)) << "one user left";
    EXPECT_TRUE(cache.contains("sounds\\a.wav"));
    cache.release(buffer);
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_FALSE(cache.contains("sounds\\a.wav"));
    EXPECT_EQ(cache.acquire("sounds\\a.wav"), nullptr);
    cache.release(buffer);  // no longer known: nothing happens
}
