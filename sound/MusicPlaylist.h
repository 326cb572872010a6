#pragma once

#include <string>
#include <vector>

namespace Sound {

// A playlist file: one track a line, each a path below the music folder. Played in file order,
// or in random order (repeats possible); at its end it starts again when it loops.
class MusicPlaylist {
public:
    // Reads the playlist at path (backslashes, below the music folder); each track becomes prefix
    // + line. A line may end in "\r\n". The name is the file name without folder and extension.
    // Seeds the process's random generator from the clock.
    MusicPlaylist(const std::string& prefix, const std::string& path);

    // The track at the current index, picked with Base::rand first when the random flag is set;
    // empty when there is none (no tracks, or past the end).
    std::string currentTrack();
    // Moves to the next track: answers its index, or -1 at the end of a playlist that does not
    // loop (and always for a playlist without tracks).
    int next();
    const std::string& getName() const { return name_; }

    // Back to the first track, when there is one.
    void restart();
    void setRandom(bool random) { random_ = random; }
    void setLoop(bool loop) { loop_ = loop; }
    const std::vector<std::string>& tracks() const { return tracks_; }

private:
    int current_ = -1;
    bool random_ = true;
    bool loop_ = false;
    std::vector<std::string> tracks_;
    std::string name_;
    std::string prefix_;
};

}  // namespace Sound
