#pragma once

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>

namespace Builder {

// The scene of the whole city, "level1\city": per district a node tagged "level_loc" and named
// after it, placed at the district's centre, whose child "bound" is scaled to the district's box
// from the ground to its highest roof; the locator "start" on a street; the camera "camera" over
// the city; an ambient light; and what every scene has (sceneLighting).
Formats::SceneNodeDesc cityScene(const CityPlan& plan);
// The scene of one district, "level1\<district>", named after it.
Formats::SceneNodeDesc districtScene(const CityPlan& plan, int32_t district);
// What every scene holds: the locator "lighting_info" and the sun, the directional "env_light".
std::vector<Formats::SceneNodeDesc> sceneLighting();

// The entity type of each scene above, read by a "Transform" entity ("level1\city" first, then
// the districts in plan order).
std::vector<std::string> sampleSceneTypes(const CityPlan& plan);

// Adds the scenes' "Transform" types and the command list "startupScenes", which "startup" runs
// last, creating each scene as an instance of its type's name in the context "level1".
void addSampleScenes(Formats::EntityDataDesc& data);
// Adds the scenes' values to the stage files of the context "level1".
void addSampleSceneRecords(Formats::StageFilesDesc& stage);

}  // namespace Builder
