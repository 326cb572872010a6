#pragma once

#include "core/res/ResourceTypes.h"
#include "formats/PackWriter.h"

#include <string>

namespace Builder {

// Writes "bin\PC\tech.bin": every device state the sample techniques may change, with its default.
void writeTechniqueLibrary(const std::string& folder);

// Adds the techniques that start-up and the render device need, and the test techniques, to the
// start-up pack of the shader-model-2 level. Their states name slots of the same library.
void addStartupTechniques(Formats::PackWriter& pack);

// Adds the technique "font", with which fonts draw their glyphs on screen.
void addFontTechnique(Formats::PackWriter& pack);

// Adds "gui_normal", with which the GUI draws its images, and "guiFont", which it lends to its
// texts, for the hardware level.
void addGuiTechniques(Formats::PackWriter& pack, int32_t capsLevel);

// Adds a mesh material technique under its name and defines: the base texture lit by a fixed sky
// direction. The additive light passes draw the same.
void addMeshTechnique(Formats::PackWriter& pack, const std::string& name,
                      const TechDefines& defines);

// Adds "particle" with "SHADOW" set to "NO", "CAST" and "RECEIVE": camera-facing quads of the
// particle vertex layout with float colours, blended over the scene.
void addParticleTechniques(Formats::PackWriter& pack, int32_t capsLevel);

// Adds "cullNone", "cullCW" and "cullCCW", which set only the cull mode.
void addCullTechniques(Formats::PackWriter& pack);
// "wheelTrace", the skid marks' technique.
void addWheelTraceTechnique(Formats::PackWriter& pack);

}  // namespace Builder
