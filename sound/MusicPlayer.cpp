/*
 * Builds a playlist for each "mpl" file found below the folder and remembers the selected one as
 * an index, a negative index meaning none.
 */
#include "sound/MusicPlayer.h"

#include "sound/ListGenerator.h"

namespace Sound {

void MusicPlayer::scan() {
    ListGenerator generator("mpl");
    generator.scanDirectory(folder_);
    for (const std::string& path : generator.paths()) {
        playlists_.push_back(std::make_unique<MusicPlaylist>(folder_, path));
    }
}

MusicPlaylist* MusicPlayer::findPlaylist(const std::string& name) {
    const int index = indexOf(name);
    return index < 0 ? nullptr : playlists_[static_cast<std::size_t>(index)].get();
}

int MusicPlayer::indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < playlists_.size(); ++i) {
        // If two playlists share a name, the first one in the list is found.
        if (playlists_[i]->getName() == name) return static_cast<int>(i);
    }
    return -1;
}

bool MusicPlayer::selectPlaylist(const std::string& name) {
    const int index = indexOf(name);
    // An unknown name leaves the earlier selection in place.
    if (index < 0) return false;
    current_ = index;
    MusicPlaylist& playlist = *playlists_[static_cast<std::size_t>(index)];
    playlist.setLoop(true);
    playlist.setRandom(true);
    playlist.restart();
    return true;
}

MusicPlaylist* MusicPlayer::currentPlaylist() {
    // The vector owns its playlists through pointers, so the address returned holds even when the
    // vector grows.
    return current_ < 0 ? nullptr : playlists_[static_cast<std::size_t>(current_)].get();
}

}  // namespace Sound
