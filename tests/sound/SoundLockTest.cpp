/*
 * Runs one thread that plays cues and one that creates and releases sources against a single sound
 * system. Both take Sound::soundLock before they use the system directly, while cue calls are made
 * without it.
 */
#include "sound/SoundCue.h"
#include "sound/SoundLock.h"
#include "sound/SoundTestSupport.h"

#include <thread>

using namespace SoundTesting;

class SoundLockTest : public SoundTest {};

// The game's thread plays cues and moves the listener while another thread creates, reclaims,
// fades and releases sources and the sound thread steps them all. ThreadSanitizer checks it.
TEST_F(SoundLockTest, TwoThreadsAndTheSoundThreadShareTheSystem) {
    for (int i = 0; i < 25; ++i) writeSound("sound" + std::to_string(i));
    constexpr int rounds = 300;

    std::thread game([this] {
        Sound::SoundCue engine("sound0");
        Sound::SoundCue horn("sound1");
        engine.enableLoop();
        for (int i = 0; i < rounds; ++i) {
            engine.play();
            engine.setPosition({float(i), 0, 0});
            engine.setPitch(1.0f + float(i % 10) / 10);
            horn.setVolume(float(i % 5) / 5);
            if (i % 3 == 0) horn.play();
            horn.isPlaying();
            std::lock_guard lock(Sound::soundLock);
            if (Sound::SoundListener* listener = system->getListener()) listener->setPosition({0, 0, float(i)});
        }
    });
    std::thread loader([this] {
        for (int i = 0; i < rounds; ++i) {
            // Held for the whole round, so that the other thread cannot have the source reclaimed
            // between getSound and its last use here.
            std::lock_guard lock(Sound::soundLock);
            Sound::SoundSource* source = system->getSound("sound" + std::to_string(i % 25));
            ASSERT_NE(source, nullptr);
            source->setLoop(true);
            source->play();
            if (i % 7 == 0) system->addFade(*source, i % 2 == 0);
            system->update(0.03f);
            // Rounds 49, 99 and so on release the sources while the other thread may still be
            // using its cues, which then have to find their sounds again.
            if (i % 50 == 49) system->releaseAll();
        }
    });
    game.join();
    loader.join();
    EXPECT_NE(system->getListener(), nullptr);
}
