#pragma once

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>

namespace Builder {

// The level's pedestrians and their voices: "Character" types over the figure, placed on the
// pavements of the districts that have delivery places, each naming its district's zone, one of
// them 20 m ahead of the start on the right; and "glob\ChrsSndMgr", made at start-up beside the
// object manager, with the sets "man" and "woman".

// The placements, an untagged group for the object manager's placement scene.
Formats::SceneNodeDesc pedestrianPlacements(const CityPlan& plan);
// Where the pedestrian ahead of the start stands.
Vector3 pedestrianAheadOfStart(const CityPlan& plan);

void addSamplePedestrians(Formats::EntityDataDesc& data);
void addSamplePedestrianRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The phrases in <folder>/sounds/<set>/.
void writeSamplePedestrianSounds(const std::string& folder);

}  // namespace Builder
