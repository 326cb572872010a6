#pragma once

#include "builder/CityPlan.h"
#include "formats/AgmWriter.h"

#include <string>

namespace Builder {

// The mesh of one district of the plan: its road surfaces ("road" between crossings, "asphalt"
// on them) at the ground with white "marking" where the traffic rules have stop lines and solid
// centre lines, its blocks' "pavement" (and a park's "grass") at kerb height with their
// "kerb" faces, its forecourts' "asphalt" at the ground within kerbs, its buildings' "facade"
// walls and "roof"s, the garage's "gate", and the filling stations' islands, pumps, pillars and
// canopies in their "sign" livery. One part per material, each material textured by the image
// of its own name; positions, normals and texture coordinates in metres; front faces clockwise
// seen from outside. Last, a part that is not drawn and has no texture: the "prop" walls of the
// props that stand on its pavements, for collision.
Formats::AgmMeshDesc cityDistrictMesh(const CityPlan& plan, int32_t district);

// The district's low-detail mesh: the same streets, its blocks' ground at kerb height and their
// forecourts' at the ground without kerbs, a box per building, and the props' walls.
Formats::AgmMeshDesc cityDistrictMeshLow(const CityPlan& plan, int32_t district);
// The district's base mesh: the same streets and a box per block up to its buildings' mean roof
// height.
Formats::AgmMeshDesc cityDistrictMeshBase(const CityPlan& plan, int32_t district);
// The top of a block's box in the base mesh: its buildings' mean roof height, weighted by their
// footprints, so that one tower does not raise the whole block; kerb height for an open block.
float blockBoxTop(const CityBlock& block);

// The resource name of a district's mesh: "city\<district>" and the variant's suffix ("" for
// the full mesh, "_L", "_B").
std::string cityMeshName(const CityDistrict& district, const char* variant = "");
// The district meshes' light instance: their vertex colours lie in "city\<instance>\", each
// named after its mesh: the district's name and the variant's suffix.
constexpr const char* cityLightInstance = "day";
std::string cityColourName(const CityDistrict& district, const char* variant = "");

}  // namespace Builder
