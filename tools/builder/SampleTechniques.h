#pragma once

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

}  // namespace Builder
