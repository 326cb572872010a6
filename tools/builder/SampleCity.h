#pragma once

#include "core/res/ResourceTypes.h"
#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Builder {

// Adds a city mesh to a level pack under the key the scenes ask for: (geometry, name, instance,
// textures in "im\", vertex colours); no instance and no colours by default. The instance's
// colour images go before it.
void addCityMesh(Formats::PackWriter& pack, const std::string& name,
                 const Formats::AgmMeshDesc& mesh, const std::string& instance = "",
                 const std::string& colourName = "");

// The techniques (name and defines) the materials of the meshes ask for at that caps level, drawn
// with vertex colours or without.
std::set<std::pair<std::string, TechDefines>> meshTechniqueVariants(
    const std::vector<Formats::AgmMeshDesc>& meshes, int32_t capsLevel, bool vertexColours = false);

// Adds every technique the materials of the meshes ask for at that caps level (0 fixed function).
void addMeshTechniques(Formats::PackWriter& pack, const std::vector<Formats::AgmMeshDesc>& meshes,
                       int32_t capsLevel, bool vertexColours = false);

// Adds every technique the mesh, drawn with vertex colours, asks for at that caps level (0 fixed
// function), and the cull techniques. They go before the mesh's images.
void addCityTechniques(Formats::PackWriter& pack, const Formats::AgmMeshDesc& mesh,
                       int32_t capsLevel);

}  // namespace Builder
