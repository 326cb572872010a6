#pragma once

#include "builder/CityPlan.h"
#include "formats/AgmWriter.h"
#include "formats/PackWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The sky's light baked into the vertices of the city's meshes: it falls off at the foot of walls,
// beside them and most in the corners between them, where they and the ground hide part of the
// sky.
namespace Builder {

// A solid box of the city.
struct SolidBox {
    Vector3 min, max;
};

// The city's solids as its full and low district meshes show them: every building from the ground
// to its roof, every block's ground up to kerb height.
std::vector<SolidBox> buildingSolids(const CityPlan& plan);
// As its base meshes show them: every block's box.
std::vector<SolidBox> blockSolids(const CityPlan& plan);

// Obstacles farther from a vertex than this (m) hide none of its sky.
constexpr float skyShadowReach = 8;

// The share of the sky's light that reaches each vertex of the mesh, stream after stream in vertex
// order: 1 in the open, less where the solids or the ground (below y = 0) hide part of the sky
// above the vertex's face, the more the nearer they stand.
std::vector<float> skyShares(const Formats::AgmMeshDesc& mesh, const std::vector<SolidBox>& solids);

// Adds a mesh instance's vertex colours, the sky's light times each vertex's share, as the image
// entry (3, name, 0) of one row, a pixel a vertex: at shader model 2 (capsLevel 2)
// "<instance folder>HDR\<colour name>_vrtdiff" of four floats in the scenes' units, below it
// "<instance folder><colour name>_vrtdiff" of packed colours at the lower levels' sky level.
// shares is called when the image is first made.
void addSkyLightColours(Formats::PackWriter& pack, const std::string& instanceFolder,
                        const std::string& colourName,
                        const std::function<std::vector<float>()>& shares, int32_t capsLevel);

}  // namespace Builder
