// A music playlist ("music\<name>.mpl") as the music player reads it, then walked through in
// order, looping once, and at random.
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/ScratchFolder.h"
#include "sound/MusicPlaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<ScratchFolder> folder;
    const std::string path = *folder / "fuzz.mpl";
    writeFileBytes(path, {data, size});
    Sound::MusicPlaylist playlist("music\\", path);
    playlist.setRandom(false);
    playlist.setLoop(true);
    for (size_t step = 0; step <= 2 * playlist.tracks().size() && playlist.next() >= 0; ++step)
        playlist.currentTrack();
    playlist.setRandom(true);
    playlist.restart();
    playlist.currentTrack();
    return 0;
}
