#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The city as the level "glob\Level" of the global context: its scene "level1\city" and per
// district a slot with three contexts, "city_<district>" (base), "_L" and "_H", each holding the
// type "Location"'s scene of that variant, "level1\<district>_B", "_L", "_H", and its pack.

// The district contexts, in plan order, base, "L", "H" for each.
std::vector<std::string> sampleLevelContexts();
// The scene type of a district context: "level1\<district>_B", "_L" or "_H".
std::string locationSceneType(const std::string& context);

// Adds the types "Level", "Location" and the scenes', the district slots and contexts, and the
// command list "startupLevel", which "startup" runs to create "glob\Level" in "ctxGlob".
void addSampleLevel(Formats::EntityDataDesc& data);
// Adds a context's level values: in "ctxGlob" the level and its scene, in a district context
// its "Location" record and its scene. Nothing for other contexts.
void addSampleLevelRecords(Formats::StageFilesDesc& stage, const std::string& context);
// Fills a district context's pack: the variant's techniques, the city textures, its mesh.
void addLocationPack(Formats::PackWriter& pack, const std::string& context, int32_t capsLevel);

}  // namespace Builder
