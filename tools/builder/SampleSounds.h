#pragma once

#include <string>

namespace Builder {

// Short synthesised sounds in <folder>/sounds: an engine loop, a horn and a click.
void writeSampleSounds(const std::string& folder);

}  // namespace Builder
