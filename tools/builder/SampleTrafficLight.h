#pragma once

#include "formats/AgmWriter.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The city's traffic light: a pole with a head whose lamps face -z, against the traffic it
// serves. Its foot stands 1 m below its origin, as a world object dropped onto the ground stands
// 1 m above it. Each lamp is a lit node "light_<colour>_on" and a dark one "light_<colour>_off";
// the model shows red.

// Half its width (x) and depth (z): its box on the ground.
inline constexpr float trafficLightHalfWidth = 0.17f, trafficLightHalfDepth = 0.14f;

// The pole and head, then the six lamps in the order red, yellow, green, each lit then dark.
std::vector<Formats::AgmMeshDesc> trafficLightMeshes();
Formats::SceneNodeDesc trafficLightScene();

// The type "physTrafficLight" (a PhysObj of 150 kg) and its model's scene type.
void addSampleTrafficLight(Formats::EntityDataDesc& data);
// Their values in the global context, where the bubble and the object manager make lights.
void addSampleTrafficLightRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The techniques, images and meshes, for the global context's pack.
void addSampleTrafficLightPack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
