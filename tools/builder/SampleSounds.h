#pragma once

#include <string>

namespace Builder {

// Short synthesised sounds in <folder>/sounds: an engine loop, a horn, a click and the
// interface's "money", "speed" and "stapler", and the driving loops "fuelEmpty" and "siren".
void writeSampleSounds(const std::string& folder);

}  // namespace Builder
