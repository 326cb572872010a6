#pragma once

#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <vector>

namespace Builder {

// Adds the sample city's district meshes to a level pack, each under the key the level's scene
// asks for: (geometry, "city\<district>", no instance, textures in "im\", no vertex colours).
void addCityMeshes(Formats::PackWriter& pack);

// Adds every technique the materials of the meshes ask for at that caps level (0 fixed function).
void addMeshTechniques(Formats::PackWriter& pack, const std::vector<Formats::AgmMeshDesc>& meshes,
                       int32_t capsLevel);

// Adds every technique the city's meshes ask for at that caps level (0 fixed function), and the
// cull techniques. They go before the meshes' images.
void addCityTechniques(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
