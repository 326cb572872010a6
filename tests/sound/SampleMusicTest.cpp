/*
 * Starts a sound system inside the sample game folder and checks that four playlists each open a
 * valid, playing track longer than three seconds.
 */
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

// The game's start-up finds the sample folder's playlists and can start each one it uses.
TEST(SampleMusic, EveryPlaylistTheGameUsesPlays) {
    // The destructor restores the working folder even when an ASSERT leaves the test early. The
    // initializer of previous runs before the constructor's body changes the folder.
    struct InGameFolder {
        InGameFolder() { std::filesystem::current_path(SAMPLE_GAME_FOLDER); }
        ~InGameFolder() { std::filesystem::current_path(previous); }
        const std::filesystem::path previous = std::filesystem::current_path();
    } inGameFolder;
    Sound::SoundSystem system;
    ASSERT_TRUE(system.init());
    system.stopThread();
    for (const char* name : {"garage", "char1", "char2", "char3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(system.playMusic(name));
        Sound::SoundSource* music = system.findSource("music_source0");
        ASSERT_NE(music, nullptr);
        EXPECT_TRUE(music->isValid());
        EXPECT_TRUE(music->isPlaying());
        EXPECT_GT(music->getLength(), 3.0f);
        system.stopMusic();
    }
}
