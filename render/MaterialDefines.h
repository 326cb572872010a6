#pragma once

#include "core/res/ResourceTypes.h"
#include "render/GeoRecords.h"

#include <array>
#include <string>

// Which technique variants a mesh material is drawn with. The engine asks for them when it loads a
// mesh and the builder puts the same variants into the level packs, so both use these functions.

// The material's alpha mode (flag bits 1-3) and its reflective and refractive bits.
namespace GeoMaterialFlags {
constexpr uint32_t reflective = 1u << 5;
constexpr uint32_t refractive = 1u << 6;
inline uint32_t alphaMode(uint32_t flags) { return (flags >> 1) & 7; }
}  // namespace GeoMaterialFlags

// The technique a material names, or the general one when its name is empty.
std::string materialTechniqueName(const std::string& named);

// The defines of the material's base variant. skinned: the mesh's first part is skinned;
// dynamic: the mesh has no vertex colours.
TechDefines materialDefines(const GeoMaterial& material, bool skinned, bool dynamic);

// The techniques of one material, in request order.
enum class MaterialPass {
    base,
    secondPass,  // the fixed-function level's second pass
    receiver,
    caster,
    direct,
    point,
    spot,
    environment,
};
constexpr int32_t materialPassCount = 8;

// The defines of one pass, made from the base defines.
TechDefines materialPassDefines(const TechDefines& base, MaterialPass pass);
