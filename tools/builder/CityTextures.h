#pragma once

#include "formats/PackWriter.h"

namespace Builder {

// Adds the city's textures, one per material of the plan, as image entries (3, "im\<name>", 1):
// 256 x 256 texels with full mip chains. "asphalt", "pavement", "kerb", "grass", "roof" and
// "marking" are DXT1, "road" is A8R8G8B8 with a dashed centre line along v at u = 0.5 and solid edge lines, and
// "facade" is COMPRESSED: a wall of 4 x 4 windows. Mesh entries that use them come after.
void addCityTextures(Formats::PackWriter& pack);

}  // namespace Builder
