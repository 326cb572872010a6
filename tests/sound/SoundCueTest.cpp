/*
 * Checks what the listener and sound cues pass on to OpenAL, mostly by reading the values back
 * from OpenAL itself. A cue refers to its sound by name and keeps its own settings, so it can
 * outlive the source that plays it. The tests reclaim or pause that source and look at what the
 * cue applies afterwards.
 */
#include "sound/SoundCue.h"
#include "sound/SoundTestSupport.h"

using namespace SoundTesting;

class SoundCueTest : public SoundTest {};

TEST_F(SoundCueTest, ListenerAxesReachOpenALWithXNegated) {
    Sound::SoundListener* listener = system->getListener();
    ASSERT_NE(listener, nullptr);
    listener->setPosition({2, 0, 0});
    std::array<ALfloat, 3> position{};
    alGetListener3f(AL_POSITION, &position[0], &position[1], &position[2]);
    EXPECT_EQ(position, (std::array<ALfloat, 3>{-2, 0, 0}));

    listener->setOrientation({0.6f, 0, 0.8f}, {0, 1, 0});
    std::array<ALfloat, 6> orientation{};
    alGetListenerfv(AL_ORIENTATION, orientation.data());
    // The first three values are the forward axis, the last three the up axis.
    EXPECT_EQ(orientation, (std::array<ALfloat, 6>{-0.6f, 0, 0.8f, 0, 1, 0}));

    // The listener keeps what it was given, x as given.
    EXPECT_EQ(listener->getPosition().x, 2.0f);
    EXPECT_EQ(listener->getForward().x, 0.6f);
    EXPECT_EQ(listener->getForward().z, 0.8f);
    EXPECT_EQ(listener->getUp().y, 1.0f);
}

TEST_F(SoundCueTest, ACueFindsItsSoundAgainAfterAReclaimAndReappliesItsSettings) {
    system->setSoundVolume(0.5f);
    writeSound("horn");
    Sound::SoundCue cue("horn");
    cue.setPitch(1.5f);
    cue.setVolume(0.5f);
    cue.enableLoop();
    Sound::SoundSource* first = system->findSource("horn");
    ASSERT_NE(first, nullptr);

    // Twenty stopped sources: the next new one reclaims them all, horn included.
    for (int i = 0; i < 19; ++i) makeSource("other" + std::to_string(i));
    makeSource("trigger");
    ASSERT_EQ(system->findSource("horn"), nullptr);

    // This call does more than answer false: through it the cue finds its sound again, so the
    // lookup that follows succeeds.
    EXPECT_FALSE(cue.isPlaying());
    Sound::SoundSource* second = system->findSource("horn");
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(sourceFloat(*second, AL_PITCH), 1.5f);
    // The cue's volume 0.5 times the system's sound volume 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(sourceFloat(*second, AL_GAIN), 0.25f);

    cue.play();
    EXPECT_EQ(sourceInt(*second, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceInt(*second, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(cue.isPlaying());
}

TEST_F(SoundCueTest, PitchWaitsWhileTheSourceIsPaused) {
    writeSound("horn");
    Sound::SoundCue cue("horn");
    cue.enableRelative();
    cue.play();
    cue.pause();
    cue.setPitch(2.0f);
    Sound::SoundSource& source = *system->findSource("horn");
    // The source still has its initial pitch; the cue holds the 2.0 until play is called again.
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 1.0f);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);

    cue.play();
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 2.0f);
    cue.stop();
    EXPECT_FALSE(cue.isPlaying());
}
