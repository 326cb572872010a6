#pragma once

#include "core/res/ResourceTypes.h"
#include "formats/TechniqueWriter.h"

#include <cstdint>

// The sample techniques of the two hardware levels below shader model 2, drawing what the
// shader-model-2 ones draw: at the fixed-function level (0) without shaders, through texture
// stages; at shader model 1 with the device's vertex processing and GLSL pixel shaders.
namespace Builder {

// How a mesh pass lights its surface, from the pass's "LIGHT" and "SHADOW" defines: the shadow
// passes draw as the ambient one for now.
enum class MeshLighting { ambient, environment, direct, additive, caster, receiver };
MeshLighting lightingOf(const TechDefines& defines);
// Whether the mesh's vertex colours bring the sky's light ("DYNAMIC" "NO"): they stand in for the
// fixed sky of the passes the device's lights do not light.
bool hasBakedLight(const TechDefines& defines);
// Whether the material lets what is behind it show through ("BLEND" "YES").
bool isTranslucent(const TechDefines& defines);

// What the sky and the sun give an unlit surface on average at shader model 2, as the packed
// colour the lower levels draw it with.
constexpr uint32_t skyLevel = 0xffe6e6e6;

// A mesh pass by its defines: "LIGHT" other than "NO" lights it with the device's lights (the
// scene manager sets them), otherwise the vertex colours or a fixed sky level stand in; "PASS"
// "P1" is the fixed-function level's reflection pass.
Formats::TechniqueFileDesc levelMeshTechnique(const TechDefines& defines, int32_t capsLevel);
// A surface that gives its own light (a lit sign): the base texture at full brightness, whatever
// the lights.
Formats::TechniqueFileDesc levelEmissiveTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelFontTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelGuiImageTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelGuiFontTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelParticleTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelSolidTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelTexturedTechnique(int32_t capsLevel);
// The HUD's needles, {x, y, z, u, v} through the device's transforms, and its map picture.
Formats::TechniqueFileDesc levelHudTechnique(int32_t capsLevel);
Formats::TechniqueFileDesc levelMapTechnique(int32_t capsLevel);

}  // namespace Builder
