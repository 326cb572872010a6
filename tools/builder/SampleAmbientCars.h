#pragma once

#include "formats/AgmWriter.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace Builder {

// The ambient traffic's car types, in the global context where the traffic bubble lives: for each
// kind a scene "<kind>Scn" (the body and four wheels of the catalogue car of its shape) and a
// scene "<kind>Scn_L" (the same car cut coarsely, body and wheels in one mesh, for the distance).
// "policeScn" comes first, white with blue bands along its doors and a blue beacon where the
// taxis carry their sign, its far scene with the bands and a light bar; the others wear plain
// colours and no sign. No scene brings a sun: the
// city's lights them.
std::vector<std::string> ambientCarScenes();

// The tree of a scene of ambientCarScenes(), or of its far scene "<name>_L".
Formats::SceneNodeDesc ambientCarScene(const std::string& scene);
// The meshes the scenes draw, by name, in the pack's order.
std::vector<std::pair<std::string, Formats::AgmMeshDesc>> ambientCarMeshes();

void addSampleAmbientCars(Formats::EntityDataDesc& data);
void addSampleAmbientCarRecords(Formats::StageFilesDesc& stage, const std::string& context);
// Their meshes ("ambient\<kind>\body", "wheel", "far"; the special car's "livery" and
// "farLivery"), paints and techniques.
void addSampleAmbientCarPack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
