#pragma once

#include <string>

namespace Builder {

// The cars' sounds in <folder>/sounds: the engine loops "idle0" to "idle7" and "drive0" to
// "drive7" (reverse, neutral, gears 1 to 6) recorded at 2,500 rpm, the "skid" noise loop and
// the "hit" burst.
void writeSampleCarSounds(const std::string& folder);

}  // namespace Builder
