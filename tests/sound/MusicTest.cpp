/*
 * Drives music playback step by step: finding playlist files, choosing tracks, cross-fading
 * between two sources and stopping. The tests write playlists and tones into the working folder,
 * have the sound system or a separate MusicPlayer scan them, and then move time on with explicit
 * update calls. This needs the sound thread stopped, or steps would happen that a test did not ask
 * for. Sources are looked up by name after a step, because a step may create, replace or remove
 * them.
 */
#include "core/base/Random.h"
#include "core/base/TickCount.h"
#include "sound/MusicPlayer.h"
#include "sound/OggTestSupport.h"
#include "sound/SoundTestSupport.h"

#include <fstream>

using namespace SoundTesting;

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps line ends as given, so both "\n" and "\r\n" reach the disk unchanged. The
    // temporary stream closes at the end of the statement, so the file is complete before anything
    // scans it.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The working folder is the game folder: playlists and tracks go below "music".
class MusicTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        system->stopThread();  // the tests step the system themselves
    }

    // A playlist of one Ogg track of that many seconds, found anew by the system.
    void writeOneTrackPlaylist(const std::string& name, double seconds) {
        writeOggTone("music/tracks/" + name + ".ogg", 1, 8000, seconds);
        // The tone was written with forward slashes but is named here with a backslash, so playing
        // it also depends on the path being converted.
        writeText("music/" + name + ".mpl", "tracks\\" + name + ".ogg\n");
        system->loadMusicLists();
    }

    // Music uses the indexes 0 and 1. The result is null while no source of that name exists.
    Sound::SoundSource* music(int index) { return system->findSource("music_source" + std::to_string(index)); }
};

TEST_F(MusicTest, PlaylistsAreFoundInNameOrderAndNamedByTheirFile) {
    writeText("music/zeta.mpl", "z.ogg\n");
    writeText("music/city/night.mpl", "city\\track1.ogg\r\ncity\\track2.ogg\r\n");
    writeText("music/alpha.mpl", "a.ogg");
    writeText("music/empty.mpl", "");
    writeText("music/notes.txt", "not a playlist\n");
    writeText("music/old.mpl.bak", "not a playlist\n");

    Sound::MusicPlayer player;
    player.setFolder("music\\");
    player.scan();
    // The order follows the path below the music folder, not the bare name: city/night sorts under
    // "c", ahead of empty.
    const char* const order[] = {"alpha", "night", "empty", "zeta"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(player.indexOf(order[i]), i) << order[i];
    EXPECT_EQ(player.indexOf("notes"), -1);
    EXPECT_EQ(player.indexOf("old"), -1);
    EXPECT_EQ(player.findPlaylist("Night"), nullptr) << "names match case-sensitively";
    EXPECT_EQ(player.currentPlaylist(), nullptr);

    Sound::MusicPlaylist* night = player.findPlaylist("night");
    ASSERT_NE(night, nullptr);
    // Line ends are stripped, here "\r\n", and the folder is put in front of each line. In alpha
    // the last line has no line end and still counts.
    EXPECT_EQ(night->tracks(), (std::vector<std::string>{"music\\city\\track1.ogg", "music\\city\\track2.ogg"}));
    EXPECT_EQ(player.findPlaylist("alpha")->tracks(), std::vector<std::string>{"music\\a.ogg"});

    // Unselected, a playlist plays once in file order; selected, it loops.
    night->setRandom(false);
    EXPECT_EQ(night->currentTrack(), "music\\city\\track1.ogg");
    // With two tracks, next moves to index 1 and then answers -1 past the end, which leaves no
    // current track.
    EXPECT_EQ(night->next(), 1);
    EXPECT_EQ(night->next(), -1);
    EXPECT_EQ(night->currentTrack(), "");
    ASSERT_TRUE(player.selectPlaylist("night"));
    EXPECT_EQ(player.currentPlaylist(), night);
    // Selecting has rewound the finished list, so next gives 1 again and then wraps to 0 instead
    // of answering -1.
    EXPECT_EQ(night->next(), 1);
    EXPECT_EQ(night->next(), 0);

    Sound::MusicPlaylist* empty = player.findPlaylist("empty");
    // An empty playlist can be selected, unlike an unknown name, but it has no track to give.
    ASSERT_TRUE(player.selectPlaylist("empty"));
    EXPECT_EQ(empty->currentTrack(), "");
    EXPECT_EQ(empty->next(), -1);
    EXPECT_FALSE(player.selectPlaylist("missing"));
}

struct ShuffleCase {
    unsigned seed;
    std::vector<std::string> tracks;
};

TEST_F(MusicTest, TheShuffleDrawsFromTheSeededGenerator) {
    writeText("music/four.mpl", "a.ogg\nb.ogg\nc.ogg\nd.ogg\n");
    Sound::MusicPlayer player;
    player.setFolder("music\\");
    player.scan();
    ASSERT_TRUE(player.selectPlaylist("four"));
    Sound::MusicPlaylist& four = *player.currentPlaylist();

    const ShuffleCase cases[] = {
        {1, {"music\\b.ogg", "music\\d.ogg", "music\\c.ogg"}},
        {12345, {"music\\a.ogg", "music\\a.ogg", "music\\d.ogg"}},
    };
    for (const ShuffleCase& c : cases) {
        // Seeding has to follow the selection, because selectPlaylist seeds the generator itself.
        Base::srand(c.seed);
        std::vector<std::string> drawn;
        // Nothing here switched shuffling on, yet each call of currentTrack draws anew, so it is
        // not a repeatable read. The same track may come twice in a row, as with seed 12345.
        for (std::size_t i = 0; i < c.tracks.size(); ++i) drawn.push_back(four.currentTrack());
        EXPECT_EQ(drawn, c.tracks) << "seed " << c.seed;
    }
}

TEST_F(MusicTest, SelectingAPlaylistSeedsTheGeneratorWithTheTickCount) {
    struct FixedTicks : Base::TickSource {
        uint32_t ticks() const override { return 4242; }
    } fixed;
    Base::setTickSource(&fixed);
    writeText("music/four.mpl", "a.ogg\nb.ogg\nc.ogg\nd.ogg\n");
    Sound::MusicPlayer player;
    player.setFolder("music\\");
    player.scan();
    const bool selected = player.selectPlaylist("four");
    // The first number drawn after selecting is kept and later compared with the first one after
    // srand(4242). They agree when selecting seeds with the tick count and draws nothing
    // afterwards.
    const int afterSelecting = Base::rand();
    // Reset before the assertion that may leave the test early: fixed lives in this function, and
    // the global tick source must not point to it afterwards.
    Base::setTickSource(nullptr);
    ASSERT_TRUE(selected);
    Base::srand(4242);
    EXPECT_EQ(afterSelecting, Base::rand());
}

TEST_F(MusicTest, TracksAlternateBetweenTheTwoSourcesWithACrossFade) {
    writeOneTrackPlaylist("one", 5.0);
    const float full = system->musicVolume();
    ASSERT_TRUE(system->playMusic("one"));
    Sound::SoundSource* first = music(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(sourceInt(*first, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(music(1), nullptr);

    system->update(1.5f);
    // Half the volume after 1.5 s fits a linear fade of 3 s.
    EXPECT_FLOAT_EQ(first->getVolume(), full * 0.5f);
    system->update(1.0f);

    // 2.5 s left: the track starts again on the other source, fading in over the first.
    system->update(0.03f);
    Sound::SoundSource* second = music(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(music(0), first);
    EXPECT_TRUE(second->isPlaying());
    // Kept by value now, because the first source is replaced later and its pointer must not be
    // read then. A new source might even get the same address.
    const std::uint64_t firstSerial = first->serial();

    system->update(3.0f);
    EXPECT_FLOAT_EQ(first->getVolume(), 0.0f);
    EXPECT_EQ(sourceInt(*first, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_FLOAT_EQ(second->getVolume(), full);

    // The third track goes to source 0 again, in place of the first.
    system->update(0.03f);
    ASSERT_NE(music(0), nullptr);
    EXPECT_NE(music(0)->serial(), firstSerial);
    EXPECT_EQ(music(1), second);
}

TEST_F(MusicTest, ATrackShorterThanTheFadeIsReplacedAtTheNextStep) {
    writeOneTrackPlaylist("short", 2.0);
    ASSERT_TRUE(system->playMusic("short"));
    EXPECT_EQ(music(1), nullptr);
    // A track of 2 s is shorter than the 3 s fade from its start, so the first step already finds
    // too little left and starts source 1.
    system->update(0.03f);
    EXPECT_NE(music(1), nullptr);
}

TEST_F(MusicTest, StoppingDuringACrossFadeRemovesBothSources) {
    writeOneTrackPlaylist("short", 2.0);
    ASSERT_TRUE(system->playMusic("short"));
    system->update(0.03f);
    ASSERT_NE(music(1), nullptr);

    system->stopMusic();
    EXPECT_EQ(music(0), nullptr);
    EXPECT_EQ(music(1), nullptr);
    // One more step checks that nothing left over from the fade or the playlist starts a track
    // again.
    system->update(1.0f);
    EXPECT_EQ(music(0), nullptr);

    ASSERT_TRUE(system->playMusic("short"));
    EXPECT_NE(music(0), nullptr) << "a new start takes source 0";
    EXPECT_EQ(music(1), nullptr);
}

TEST_F(MusicTest, PlaylistsWithoutTracksOrOfUnknownNamesPlayNothing) {
    writeOneTrackPlaylist("one", 5.0);
    writeText("music/empty.mpl", "");
    writeText("music/blank.mpl", "\r\n");
    // Destroyed before its successor is made; a single assignment would have both systems alive at
    // once.
    system.reset();  // found again at start-up, all three
    system = std::make_unique<Sound::SoundSystem>();
    ASSERT_TRUE(system->init());
    system->stopThread();

    EXPECT_FALSE(system->playMusic("empty"));
    EXPECT_FALSE(system->playMusic("unknown"));
    EXPECT_EQ(music(0), nullptr);

    ASSERT_TRUE(system->playMusic("one"));
    Sound::SoundSource* playing = music(0);
    EXPECT_FALSE(system->playMusic("empty"));
    EXPECT_EQ(music(0), playing) << "the music goes on unchanged";
    EXPECT_EQ(music(1), nullptr);

    // A line naming no file: the switch fails and the current track plays on.
    EXPECT_TRUE(system->playMusic("blank"));
    EXPECT_EQ(music(0), playing);
    EXPECT_EQ(music(1), nullptr);
}

TEST_F(MusicTest, AReclaimedMusicSourceIsForgottenWithItsFades) {
    const std::vector<std::uint8_t> silence(5 * 44100, 0);
    std::filesystem::create_directories("music");
    Formats::writeWavFile("music/tone.wav", toneFormat, silence);
    writeText("music/wav.mpl", "tone.wav\n");
    system->loadMusicLists();
    ASSERT_TRUE(system->playMusic("wav"));
    Sound::SoundSource* track = music(0);
    ASSERT_NE(track, nullptr);
    // Being stopped is what lets the music source be reclaimed together with the others.
    track->stop();

    // 20 stopped WAV sources, the music among them: the next source reclaims them all.
    for (int i = 0; i < 19; ++i) makeSource("other" + std::to_string(i));
    makeSource("one more");
    EXPECT_EQ(music(0), nullptr);

    // The source is gone while its fade-in had not yet run. If the system still held that fade or
    // the source's pointer, these steps would work on a destroyed object.
    system->update(3.0f);
    system->fadeOutMusic();
    system->update(3.0f);
    EXPECT_EQ(music(0), nullptr);
    EXPECT_EQ(music(1), nullptr);
}

TEST_F(MusicTest, PlaylistsAndTracksAreFoundUnderOtherLetterCase) {
    // Folder and track are written as "Music" and "night.ogg", while the playlist asks for
    // "Night.ogg". On a case-sensitive file system an exact lookup of the track would fail.
    writeOggTone("Music/Tracks/night.ogg", 1, 8000, 5.0);
    writeText("Music/City.mpl", "tracks\\Night.ogg\n");
    system->loadMusicLists();
    ASSERT_TRUE(system->playMusic("City"));
    ASSERT_NE(music(0), nullptr);
    EXPECT_TRUE(music(0)->isValid());
    EXPECT_TRUE(music(0)->isPlaying());
}

TEST(MusicWithoutDevice, PlayMusicAnswersFalse) {
    // Without a call of init there is no device, and both calls must cope with that state.
    Sound::SoundSystem silent;
    EXPECT_FALSE(silent.playMusic("garage"));
    silent.stopMusic();
}
