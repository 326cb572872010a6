/*
 * Checks the sound system as the owner of many sources: how it names, reuses and reclaims them,
 * how it steps fades, and how its thread runs. Sources are made under string keys and looked up
 * again by key, since a pointer is of no use once the system has deleted its source. The fade
 * tests stop the thread first and then pass the time by hand, which makes each volume exact. The
 * last two tests use no fixture and cover a disabled system, one that was never initialised, and
 * creation and destruction of the global one.
 */
#include "sound/SoundCue.h"
#include "sound/SoundLock.h"
#include "sound/SoundTestSupport.h"

#include <chrono>
#include <thread>

using namespace SoundTesting;

namespace {

// A source of the streamed kind: never static, so never reclaimed.
class FakeStream : public Sound::SoundSource {
public:
    bool open(const std::string&) override { return true; }
    void update(float) override {}
    bool isStatic() const override { return false; }
};

// Creation and lookup both build their keys here, so "playing" and 3 give "playing3" in either
// place.
std::string keyOf(const std::string& kind, int index) {
    return kind + std::to_string(index);
}

}  // namespace

class SoundSystemTest : public SoundTest {};

// The first row of counts is made, the second must remain. Each case adds up to 20 sources, the
// number at which reclaiming sets in.
struct ReclaimCase {
    int stopped, paused, playing, streamed;  // 20 in all
    int stoppedLeft, pausedLeft, playingLeft, streamedLeft;
};

// In these cases only the first group that has members goes. With 2 stopped and 3 paused, the 2
// are deleted and the paused stay; with 3 paused and none stopped, the paused go; with 20 playing,
// all go. A streamed source outlasts even that last step.
TEST_F(SoundSystemTest, ReclaimDeletesStoppedThenPausedThenAnyStaticSource) {
    const ReclaimCase cases[] = {
        {5, 0, 15, 0, 0, 0, 15, 0},
        {2, 3, 15, 0, 0, 3, 15, 0},
        {0, 3, 17, 0, 0, 0, 17, 0},
        {0, 0, 20, 0, 0, 0, 0, 0},
        {0, 0, 19, 1, 0, 0, 0, 1},
    };
    // Takes the place of the real stream opening, so the streamed case needs no music file.
    system->setStreamOpener([](const std::string&) { return std::make_unique<FakeStream>(); });
    for (const ReclaimCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stopped << " stopped, " << c.paused << " paused, "
                                        << c.playing << " playing, " << c.streamed << " streamed");
        // A source that was never played counts as stopped.
        for (int i = 0; i < c.stopped; ++i) makeSource(keyOf("stopped", i));
        for (int i = 0; i < c.paused; ++i) {
            Sound::SoundSource& source = makeSource(keyOf("paused", i));
            source.play();
            source.pause();
        }
        for (int i = 0; i < c.playing; ++i) {
            Sound::SoundSource& source = makeSource(keyOf("playing", i));
            // Without the loop the one-second tone could end during the set-up, and the source
            // would count as stopped.
            source.setLoop(true);
            source.play();
        }
        for (int i = 0; i < c.streamed; ++i) makeSource(keyOf("streamed", i), "music\\track.ogg");

        const int left = c.stoppedLeft + c.pausedLeft + c.playingLeft + c.streamedLeft;
        // The return value is the number of deleted sources: for 2 stopped, 3 paused and 15
        // playing it is 20 - 18 = 2.
        EXPECT_EQ(system->reclaimSources(), 20 - left);
        auto countLeft = [&](const std::string& kind, int made) {
            int count = 0;
            // Adds 1 for each key that still has a source. A kind of which none were made counts
            // 0.
            for (int i = 0; i < made; ++i) count += system->findSource(keyOf(kind, i)) != nullptr;
            return count;
        };
        EXPECT_EQ(countLeft("stopped", c.stopped), c.stoppedLeft);
        EXPECT_EQ(countLeft("paused", c.paused), c.pausedLeft);
        EXPECT_EQ(countLeft("playing", c.playing), c.playingLeft);
        EXPECT_EQ(countLeft("streamed", c.streamed), c.streamedLeft);
        // Empties the system, as the next case uses the same keys and needs exactly 20 sources.
        system->releaseAll();
    }
}

// getSound reclaims before it searches, so it may delete the very source it is asked for. A
// pointer from an earlier call must not be used after a later one.
TEST_F(SoundSystemTest, ReclaimRunsBeforeTheLookup) {
    writeSound("horn");
    // With 19 others, the first request for horn finds fewer than 20 sources and reclaims nothing;
    // horn then becomes the twentieth.
    for (int i = 0; i < 19; ++i) makeSource(keyOf("other", i));
    Sound::SoundSource* first = system->getSound("horn");
    ASSERT_NE(first, nullptr);
    first->setVolume(0.3f);

    // 20 stopped sources: asking for horn again deletes them all and opens horn anew.
    Sound::SoundSource* second = system->getSound("horn");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isValid());
    // The volume of 0.3 marked the old source. Comparing pointers would not do, because a new
    // source may get the old address.
    EXPECT_FLOAT_EQ(second->getVolume(), 1.0f);
    EXPECT_EQ(system->findSource("other0"), nullptr);
}

TEST_F(SoundSystemTest, OneSourcePerNameUntilReleaseAll) {
    writeSound("horn");
    Sound::SoundSource* horn = system->getSound("horn");
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(system->getSound("horn"), horn);
    EXPECT_EQ(system->findSource("horn"), horn);
    // Marks this source, so that the one opened after the release can be told from it by its
    // volume.
    horn->setVolume(0.3f);

    system->releaseAll();
    EXPECT_EQ(system->findSource("horn"), nullptr);
    Sound::SoundSource* again = system->getSound("horn");
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->getVolume(), 1.0f);
}

// The endings are compared with their letter case, so ".WAV" and ".OGG" are refused although a
// sound's name may differ in case. A refused path leaves nothing under its key.
TEST_F(SoundSystemTest, OnlyWavAndOggEndingsMakeSources) {
    writeSound("tone");
    // "av" is shorter than any ending, which a comparison of the last characters has to allow for.
    for (const char* path : {"sounds\\tone.WAV", "sounds\\tone.mp3", "music\\track.OGG", "av"}) {
        EXPECT_EQ(system->createSource(path, path), nullptr) << path;
        EXPECT_EQ(system->findSource(path), nullptr) << path;
    }
}

// A fade-out falls in a straight line over three seconds from the volume the source has: 0.06 * (1
// - 1.5 / 3) = 0.03 at half time. At zero it stops the source and is dropped.
TEST_F(SoundSystemTest, FadeOutReachesHalfThenStopsItsSource) {
    // The thread would step the fades as well and add its own time to the steps below.
    system->stopThread();
    Sound::SoundSource& music = makeSource("music_source0");
    // A looping source does not end by itself, so the stopped state further down can only come
    // from the fade.
    music.setLoop(true);
    music.play();
    music.setVolume(0.06f);
    system->addFade(music, false);

    system->updateFades(1.5f);
    EXPECT_FLOAT_EQ(music.getVolume(), 0.03f);
    EXPECT_EQ(sourceInt(music, AL_SOURCE_STATE), AL_PLAYING);

    system->updateFades(1.5f);
    EXPECT_FLOAT_EQ(music.getVolume(), 0.0f);
    EXPECT_EQ(sourceInt(music, AL_SOURCE_STATE), AL_STOPPED);

    music.setVolume(0.5f);
    system->updateFades(1.0f);
    EXPECT_FLOAT_EQ(music.getVolume(), 0.5f) << "the ended fade is gone";
}

TEST_F(SoundSystemTest, FadeInEndsAtTheMusicVolume) {
    system->stopThread();
    system->setSoundVolume(0.8f);
    system->setMusicVolume(0.15f * 0.5f);
    Sound::SoundSource& music = makeSource("music_source1");
    music.setVolume(0.0f);
    system->addFade(music, true);

    // One step beyond the end must land on the music volume and not overshoot it.
    system->updateFades(3.5f);
    EXPECT_FLOAT_EQ(music.getVolume(), system->musicVolume());
    // The sound volume scales music as well: 0.15 * 0.5 * 0.8 gives a gain of 0.06.
    EXPECT_FLOAT_EQ(sourceFloat(music, AL_GAIN), system->musicVolume() * 0.8f);
}

// At most two fades are kept, and the excess is dropped when the fades are stepped, not when one
// is added. The second half depends on this: the fade of "d" is briefly a third one, yet it is
// gone before the next step and pushes nothing out.
TEST_F(SoundSystemTest, AThirdFadeDropsTheOldestAndADeletedSourceTakesItsFades) {
    system->stopThread();
    Sound::SoundSource& oldest = makeSource("a");
    Sound::SoundSource& middle = makeSource("b");
    Sound::SoundSource& newest = makeSource("c");
    Sound::SoundSource& removed = makeSource("d");
    system->addFade(oldest, false);
    system->addFade(middle, false);
    system->addFade(newest, false);

    system->updateFades(1.5f);
    // The dropped fade never ran, so its source keeps the full volume.
    EXPECT_FLOAT_EQ(oldest.getVolume(), 1.0f);
    EXPECT_FLOAT_EQ(middle.getVolume(), 0.5f);
    EXPECT_FLOAT_EQ(newest.getVolume(), 0.5f);

    system->addFade(removed, false);
    system->removeSource("d");
    system->updateFades(0.75f);
    // The removed source's fade went with it, so the middle one is still among the two kept.
    EXPECT_FLOAT_EQ(middle.getVolume(), 0.25f);
    EXPECT_FLOAT_EQ(newest.getVolume(), 0.25f);
}

// The fixture's init has already started the thread, which is why the played time grows here
// without any call to update.
TEST_F(SoundSystemTest, TheThreadStepsTheSourcesUntilStopped) {
    Sound::SoundSource& engine = makeSource("engine");
    engine.setLoop(true);
    engine.play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for the first step instead of a fixed time, with the deadline to end the test if the
    // thread never steps.
    while (engine.getPlayedTime() == 0.0f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(engine.getPlayedTime(), 0.0f);

    EXPECT_FALSE(system->startThread()) << "one thread at a time";
    EXPECT_TRUE(system->stopThread());
    EXPECT_FALSE(system->stopThread());
    const float played = engine.getPlayedTime();
    // Two periods are long enough for a thread that was still running to have stepped the source.
    std::this_thread::sleep_for(2 * Sound::SoundSystem::stepPeriod);
    EXPECT_EQ(engine.getPlayedTime(), played);
    EXPECT_TRUE(system->startThread());
}

TEST(SoundWithoutSystem, NothingPlaysAndNothingFails) {
    // Creation with sound disabled reports success, but sets up no instance.
    ASSERT_TRUE(Sound::createSoundSystem(false, 1.0f, 1.0f));
    EXPECT_EQ(Sound::SoundSystem::instance(), nullptr);
    Sound::SoundCue disabled("horn");
    disabled.play();
    disabled.setVolume(0.5f);
    EXPECT_FALSE(disabled.isPlaying());

    // A system whose device never opened: present, but silent.
    Sound::SoundSystem silent;
    EXPECT_EQ(silent.getSound("horn"), nullptr);
    EXPECT_EQ(silent.createSource("horn", "sounds\\horn.wav"), nullptr);
    EXPECT_EQ(silent.getListener(), nullptr);
    EXPECT_FALSE(silent.update(0.03f));
    Sound::SoundCue cue("horn");
    cue.play();
    EXPECT_FALSE(cue.isPlaying());
    silent.releaseAll();
}

// The sound volume is taken as given, while the music volume is scaled by 0.15, so 0.5 becomes
// 0.075.
TEST(SoundSystemCreation, KeepsTheSystemWithItsVolumesUntilDestroyed) {
    ASSERT_TRUE(Sound::createSoundSystem(true, 0.8f, 0.5f));
    Sound::SoundSystem* system = Sound::SoundSystem::instance();
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->soundVolume(), 0.8f);
    EXPECT_FLOAT_EQ(system->musicVolume(), 0.15f * 0.5f);
    EXPECT_NE(system->getListener(), nullptr);
    Sound::destroySoundSystem();
    EXPECT_EQ(Sound::SoundSystem::instance(), nullptr);
}
