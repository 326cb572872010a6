/*
 * Loads a playlist file into prefixed track paths and steps an index through them. The index is -1
 * when no track is selected. The method next moves it in file order, and currentTrack turns it
 * into a path, first drawing a new index in random mode.
 */
#include "sound/MusicPlaylist.h"

#include "core/base/Random.h"
#include "core/base/TickCount.h"
#include "core/res/HostFile.h"

#include <fstream>

namespace Sound {

MusicPlaylist::MusicPlaylist(const std::string& prefix, const std::string& path) : prefix_(prefix) {
    std::ifstream file(hostPath(path));
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tracks_.push_back(prefix_ + line);
    }
    if (!tracks_.empty()) current_ = 0;
    Base::srand(Base::tickCount());

    const std::size_t folderEnd = path.rfind('\\');
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    const std::size_t dot = path.rfind('.');
    // A path "music\town.mpl" gives "town". A dot before the last backslash belongs to a folder,
    // so it does not cut the name.
    name_ = path.substr(nameStart, dot == std::string::npos || dot < nameStart ? std::string::npos
                                                                                : dot - nameStart);
}

std::string MusicPlaylist::currentTrack() {
    if (tracks_.empty()) return {};
    if (random_) current_ = Base::rand() % static_cast<int>(tracks_.size());
    if (current_ < 0) return {};
    return tracks_[static_cast<std::size_t>(current_)];
}

int MusicPlaylist::next() {
    const int count = static_cast<int>(tracks_.size());
    // With three tracks, index 2 goes to 0 when looping and to -1 otherwise.
    if (current_ >= 0 && current_ + 1 < count) {
        ++current_;
    } else {
        current_ = loop_ && count > 0 ? 0 : -1;
    }
    return current_;
}

void MusicPlaylist::restart() {
    if (!tracks_.empty()) current_ = 0;
    Base::srand(Base::tickCount());
}

}  // namespace Sound
