#pragma once

#include <string>

namespace Builder {

// <folder>/movies/: the logo, about and intro movies, drawn in software from the city plan and
// the game's font: the logo the game's name coming in over the city at dusk, the about movie the
// credits rising over the city at night, the intro a flight over the city in the day. Each
// sounds a chord of its own that swells in and dies away.
void writeSampleMovies(const std::string& folder);

}  // namespace Builder
