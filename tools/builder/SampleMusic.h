#pragma once

#include <string>

namespace Builder {

// <folder>/music/: a few short synthesised Ogg Vorbis tracks and the playlists the game starts
// by name ("garage", "char1" to "char3").
void writeSampleMusic(const std::string& folder);

}  // namespace Builder
