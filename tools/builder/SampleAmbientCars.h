#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The ambient traffic's car types, in the global context where the traffic bubble lives: for each
// kind a scene "<kind>Scn" (the body and four wheels of the catalogue car of its shape) and a
// scene "<kind>Scn_L" (one box of the body's size). "policeScn" comes first, white with blue
// bands along its doors and a blue beacon where the taxis carry their sign, its far box with the
// bands and a light bar; the others wear plain colours and no sign. No scene brings a sun: the
// city's lights them.
std::vector<std::string> ambientCarScenes();

void addSampleAmbientCars(Formats::EntityDataDesc& data);
void addSampleAmbientCarRecords(Formats::StageFilesDesc& stage, const std::string& context);
// Their meshes ("ambient\<kind>\body", "wheel", "box"; the special car's "livery" and
// "farLivery"), paints and techniques.
void addSampleAmbientCarPack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
