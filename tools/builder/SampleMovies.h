#pragma once

#include <string>

namespace Builder {

// <folder>/movies/: the logo, about and intro movies. Each frame shows its number as 8 black or
// white cells across the top half (the highest bit on the left) over a colour of its movie; the
// sound is a steady tone of its movie.
void writeSampleMovies(const std::string& folder);

}  // namespace Builder
