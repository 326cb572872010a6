/*
 * Plays a small generated movie through the video resource and checks the pictures, the timing,
 * the sound and the failure path. Pictures are judged by reading the texture back from the null
 * device and decoding the frame number drawn into it, so order and orientation can be tested
 * without a screen. The picture tests step a fake tick source by hand, which makes the frame shown
 * at each request repeatable. The sound tests look up the movie's sound in the sound system by the
 * movie's path, and check how it follows starting, stopping and destroying the movie.
 */
#include "core/res/ResourceMgr.h"
#include "render/ResVideoR.h"
#include "sound/SoundTestSupport.h"
#include "sound/WMVSound.h"
#include "support/MovieFixtures.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace MovieFixtures;

namespace {

// Level 0 of the movie's texture as the device holds it.
std::vector<uint32_t> texels(const Base::RCRef<Base::RCObject>& frame) {
    auto* texture = dynamic_cast<IResTexture*>(frame.get());
    EXPECT_NE(texture, nullptr);
    int32_t pitch = 0, slicePitch = 0;
    // The locked rows lie pitch bytes apart, which may be more than the width needs, so they are
    // copied one at a time into tightly packed words.
    auto* bytes = static_cast<const uint8_t*>(texture->getNative()->lock(0, 0, pitch, slicePitch));
    std::vector<uint32_t> words(size_t(texture->getWidth()) * size_t(texture->getHeight()));
    for (int32_t row = 0; row < texture->getHeight(); ++row)
        std::memcpy(&words[size_t(row) * size_t(texture->getWidth())], bytes + row * pitch,
                    size_t(texture->getWidth()) * 4);
    texture->getNative()->unlock(0, 0);
    return words;
}

// Decodes the number from bits 8 to 15 of each word, the green channel. Rows are taken to be
// exactly counterWidth words apart, so padded rows must be packed first.
int32_t shownNumber(const std::vector<uint32_t>& words) {
    return frameNumber(
        [&](int32_t x, int32_t y) { return int(words[size_t(y) * counterWidth + x] >> 8 & 0xff); });
}

TEST(ResVideoTest, AMoviePlaysItsFramesInOrderUprightThenStops) {
    NullRender render;
    FakeTicks ticks;
    ResVideoR movie(counterMovie(), ticks.source());
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_FALSE(movie.getFrame()) << "not playing yet";
    movie.setPlaying(true);
    movie.restart(0.0f);
    // Calls made by starting the movie are dropped, so the copies counted below come from the
    // frame requests alone.
    render.device->clearCalls();

    std::vector<int32_t> shown;
    int32_t requests = 0;
    // The movie ends the loop itself: getFrame returns an empty reference once the last frame's
    // time is over.
    while (Base::RCRef<Base::RCObject> frame = movie.getFrame()) {
        const std::vector<uint32_t> words = texels(frame);
        const int32_t number = shownNumber(words);
        // Only direct repeats are merged. A frame that came back later, as in 0, 1, 0, would still
        // be listed and fail the comparison.
        if (shown.empty() || shown.back() != number) shown.push_back(number);
        // Below the cells: the movie's blue, opaque.
        const uint32_t below = words[size_t(200) * counterWidth + 160];
        // From the top byte down a word holds alpha, red, green and blue. The colours may be off
        // by 6, so red passes from 26 to 38, but alpha must be exact.
        EXPECT_EQ(below >> 24, 0xffu);
        EXPECT_NEAR(int(below >> 16 & 0xff), 32, 6);
        EXPECT_NEAR(int(below >> 8 & 0xff), 64, 6);
        EXPECT_NEAR(int(below & 0xff), 160, 6);
        // Time moves only here, so each request comes exactly 40 ticks after the one before.
        ticks.now += 40;
        ++requests;
    }
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < counterFrames; ++i) expected.push_back(i);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(requests, counterFrames + 1) << "the first frame lasts two requests";
    EXPECT_EQ(render.calls({"UpdateSurface"}).size(), size_t(counterFrames))
        << "a frame that is still current is not copied again";
    // Nothing called setPlaying(false): reaching the end cleared the flag.
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_FALSE(movie.getFrame());
}

// Texture rows may be wider than the frame: the conversion writes each row at the pitch and
// leaves the bytes past the frame's width alone.
TEST(ResVideoTest, AFrameIsConvertedUprightAsOpaqueWordsAtTheTexturePitch) {
    FakeTicks ticks;
    WMVReader reader(ticks.source());
    ASSERT_TRUE(reader.open(counterMovie())) << reader.lastError();
    bool changed = false;
    ASSERT_TRUE(reader.readVideoFrame(changed));
    constexpr uint32_t padding = 0x5a5a5a5au;
    // The second pitch adds 12 bytes, which is three padding words at the end of each row.
    for (int32_t pitch : {counterWidth * 4, counterWidth * 4 + 12}) {
        const size_t rowWords = size_t(pitch) / 4;
        std::vector<uint32_t> texture(rowWords * counterHeight, padding);
        ASSERT_TRUE(reader.copyVideoFrame(reinterpret_cast<uint8_t*>(texture.data()), pitch));
        std::vector<uint32_t> packed;
        for (int32_t row = 0; row < counterHeight; ++row) {
            const uint32_t* words = &texture[size_t(row) * rowWords];
            // The padding is stripped here because shownNumber expects rows of counterWidth words.
            packed.insert(packed.end(), words, words + counterWidth);
            for (size_t extra = counterWidth; extra < rowWords; ++extra)
                EXPECT_EQ(words[extra], padding) << pitch << " row " << row;
        }
        EXPECT_EQ(shownNumber(packed), 0) << pitch;
        const uint32_t below = packed[size_t(200) * counterWidth + 160];
        EXPECT_EQ(below >> 24, 0xffu) << pitch;
        EXPECT_NEAR(int(below & 0xff), 160, 6) << "the movie's blue below the cells";
    }
    // One pixel too narrow. The buffer itself has room for the whole frame, so the refusal can
    // only come from the pitch.
    int32_t narrowPitch = counterWidth * 4 - 4;
    std::vector<uint32_t> narrow(size_t(counterWidth) * counterHeight);
    EXPECT_FALSE(reader.copyVideoFrame(reinterpret_cast<uint8_t*>(narrow.data()), narrowPitch))
        << "rows narrower than the frame";
}

TEST(ResVideoTest, AMovieThatCannotBeOpenedNeverPlays) {
    NullRender render;
    // Capturing has to begin before the movie is constructed, since the constructor is what
    // reports the failure.
    testing::internal::CaptureStderr();
    ResVideoR movie("movies//missing.wmv");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("movies//missing.wmv"), std::string::npos) << said;
    movie.setPlaying(true);
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_FALSE(movie.getFrame());
    EXPECT_TRUE(render.calls({"CreateTexture"}).empty());
}

TEST(ResVideoTest, TheResourceManagerOpensMoviesAsPlayableVideos) {
    NullRender render;
    ResourceMgr manager(1000.0f);
    Base::RCRef<ResVideo> movie = manager.getVideo(counterMovie());
    // The manager hands out the base type; the cast shows that the object behind it is the
    // playable one, although its class info carries the base's name.
    EXPECT_TRUE(Base::dynamicRefCast<ResVideoR>(movie));
    EXPECT_EQ(movie->typeId(), resVideo);
    EXPECT_STREQ(movie->getClassInfo()->name().c_str(), "ResVideo");
    // The texture is made on opening, before anything plays.
    EXPECT_EQ(render.calls({"CreateTexture"}).size(), 1u);
}

class ResVideoSoundTest : public SoundTesting::SoundTest {
protected:
    NullRender render;
};

TEST_F(ResVideoSoundTest, PlayingMakesTheMoviesSoundAndStoppingLetsGoOfIt) {
    FakeTicks ticks;
    // Held by pointer so that the test can destroy the movie while the sound system lives on.
    auto movie = std::make_unique<ResVideoR>(counterMovie(), ticks.source());
    movie->setLoop(false);
    movie->setPlaying(true);
    movie->restart(0.0f);
    auto* sound = dynamic_cast<Sound::WMVSound*>(system->findSource(counterMovie()));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isPlaying());
    movie->setPlaying(true);
    EXPECT_EQ(system->findSource(counterMovie()), sound) << "one sound while the movie plays";

    // Ten requests take the movie well past its first frame, so finding frame 0 after the restart
    // proves the rewind.
    for (int i = 0; i < 10; ++i, ticks.now += 40) movie->getFrame();
    movie->setPlaying(false);
    EXPECT_TRUE(sound->isStopped());
    EXPECT_EQ(system->findSource(counterMovie()), sound) << "the sound system keeps the sound";

    // Stopping rewound the movie. The stopped sound is replaced: its address may come back, so
    // the new start shows as a playing sound.
    movie->setPlaying(true);
    // Looked up afresh, because the earlier pointer may no longer be valid once the movie has
    // started again.
    auto* restarted = dynamic_cast<Sound::WMVSound*>(system->findSource(counterMovie()));
    ASSERT_NE(restarted, nullptr);
    EXPECT_TRUE(restarted->isPlaying()) << "a sound for the new start";
    EXPECT_EQ(shownNumber(texels(movie->getFrame())), 0);

    // The movie goes while the sound system keeps its sound, which the sound thread updates.
    movie.reset();
    // Leaves the sound thread time to run updates with the movie already destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(system->findSource(counterMovie()), nullptr);
}

TEST_F(ResVideoSoundTest, LoopingReachesTheMoviesSound) {
    ResVideoR movie(counterMovie());
    movie.setPlaying(true);
    auto* sound = dynamic_cast<Sound::WMVSound*>(system->findSource(counterMovie()));
    ASSERT_NE(sound, nullptr);
    movie.setLoop(true);
    // The flag only waits for the next play; the movie's reader does the looping.
    EXPECT_EQ(SoundTesting::sourceInt(*sound, AL_LOOPING), AL_FALSE);
    movie.setPlaying(false);
}

}  // namespace
