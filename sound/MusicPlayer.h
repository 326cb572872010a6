#pragma once

#include "sound/MusicPlaylist.h"

#include <memory>
#include <string>
#include <vector>

namespace Sound {

// Every playlist (".mpl") below the music folder, and the one being played.
class MusicPlayer {
public:
    void setFolder(const std::string& folder) { folder_ = folder; }
    // Adds the playlists found below the folder, in the scan's order.
    void scan();

    // The first playlist of that exact name, or null.
    MusicPlaylist* findPlaylist(const std::string& name);
    int indexOf(const std::string& name) const;
    // Makes the named playlist current, looping in random order from its first track; false
    // when there is none of that name.
    bool selectPlaylist(const std::string& name);
    // The current playlist, or null before one was selected.
    MusicPlaylist* currentPlaylist();

private:
    std::vector<std::unique_ptr<MusicPlaylist>> playlists_;
    int current_ = -1;
    std::string folder_ = "music\\";
};

}  // namespace Sound
