#pragma once

#include "core/res/ResourceTypes.h"
#include "formats/PackWriter.h"

#include <cstdint>

namespace Builder {

// The technique of a lit sign's material: its colour is the base texture times the material's
// luminance (the named value "emission") whatever the lights, times the exposure "hdrScale" at
// shader model 2; full-bright at the lower levels.
inline constexpr const char* signTechniqueName = "signMtl";

// Adds the sign's variant for those pass defines at the hardware level. The shadow-map caster
// draws the silhouette as every mesh's does.
void addSignTechnique(Formats::PackWriter& pack, const TechDefines& defines, int32_t capsLevel);

}  // namespace Builder
