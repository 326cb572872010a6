#pragma once

#include "core/res/ResourceTypes.h"
#include "formats/DeviceStateWriter.h"
#include "formats/PackWriter.h"

#include <string>

namespace Builder {


// Adds the exposure, glow and shadow-map techniques of the start-up pack.
void addPostTechniques(Formats::PackWriter& pack);

// Writes "bin\PC\tech.bin": every device state the sample techniques may change, with its default.
void writeTechniqueLibrary(const std::string& folder);

// Adds the techniques that start-up and the render device need, and the test techniques, to the
// start-up pack of a hardware level. Their states name slots of the same library.
void addStartupTechniques(Formats::PackWriter& pack, int32_t capsLevel);

// Adds the technique "font", with which fonts draw their glyphs on screen, for the hardware level.
void addFontTechnique(Formats::PackWriter& pack, int32_t capsLevel);

// Adds "interface", with which the game interface draws its full-screen quads: the "font"
// vertices and states with the image on "tBase".
void addInterfaceTechnique(Formats::PackWriter& pack, int32_t capsLevel);

// Adds "gui_normal", with which the GUI draws its images, and "guiFont", which it lends to its
// texts, for the hardware level.
void addGuiTechniques(Formats::PackWriter& pack, int32_t capsLevel);

// The pack key of a mesh material technique: its name, then each define and its value.
Base::VariantList meshTechniqueKey(const std::string& name, const TechDefines& defines);

// Adds a mesh material technique under its name and defines for the hardware level: the base
// texture lit as the pass's "LIGHT" define asks (see LevelTechniques.h below shader model 2).
void addMeshTechnique(Formats::PackWriter& pack, const std::string& name,
                      const TechDefines& defines, int32_t capsLevel);

// Adds "particle" with "SHADOW" set to "NO", "CAST" and "RECEIVE": camera-facing quads of the
// particle vertex layout of the hardware level (float colours at shader model 2, packed below),
// blended over the scene.
void addParticleTechniques(Formats::PackWriter& pack, int32_t capsLevel);

// Adds "cullNone", "cullCW" and "cullCCW", which set only the cull mode.
void addCullTechniques(Formats::PackWriter& pack);
// "wheelTrace", the skid marks' technique.
void addWheelTraceTechnique(Formats::PackWriter& pack);
// The HUD's "hud", "map", "mapPoint", "mapGoal", "gameFont" and "gameFontYellow".
void addHudTechniques(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
