#pragma once

#include "formats/PackWriter.h"

namespace Builder {

// Adds the sample city's district meshes to a level pack, each under the key the level's scene
// asks for: (geometry, "city\<district>", no instance, textures in "im\", no vertex colours).
void addCityMeshes(Formats::PackWriter& pack);

}  // namespace Builder
