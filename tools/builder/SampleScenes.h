#pragma once

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <array>
#include <string>

namespace Builder {

// The scene of the whole city, "level1\city": per district a node tagged "level_loc" and named
// after it, placed at the district's centre, whose child "bound" is scaled to the district's box
// from the ground to its highest roof; the locator "start" on a street; the camera "camera" over
// the city; an ambient light; the locator "lighting_info"; and the sun, the directional
// "env_light": the level's, which lights the cars and objects shown in it too.
Formats::SceneNodeDesc cityScene(const CityPlan& plan);
// The scene of one district, named after it, drawing the mesh of that name with the vertex
// colours of that name (of the light instance its record names). The mesh is laid out in the
// city's frame, so the root stands at minus the district's centre: placed at the centre by its
// location, the mesh lies where the plan has it. It holds the locator "lighting_info" and no sun:
// the city's lights it.
Formats::SceneNodeDesc districtScene(const CityPlan& plan, int32_t district,
                                     const std::string& mesh, const std::string& colourName);
// Where the car starts: at the west end of the street along x nearest the middle, past its
// crossing, on its eastbound lane 1 m above the road, facing along it, so that the longest
// straight run of the plan lies ahead.
Transform startPlace(const CityPlan& plan);
// The sun's light in the scenes' units, those of the exposure's adaptation (about cd/m²). The
// lower hardware levels draw a light at contrast 0.01 over 2 pi of its colour: the sun as white.
constexpr float sunLight = 628.31853f;
// The sky's light on a surface open to it, a share of the sun's in red, green and blue.
constexpr std::array<float, 3> skyLight = {0.3f * sunLight, 0.32f * sunLight, 0.36f * sunLight};

// The locator "lighting_info" (contrast 0.01) that every scene holds. Only the city brings a
// sun: one in a car or a box would turn the city's light and shadows as it moves.
Formats::SceneNodeDesc lightingInfo();

// A drawn scene node of that type and name, moved to position, carrying the payload.
Formats::SceneNodeDesc drawnNode(const char* type, std::string name, const Vector3& position = {},
                                 Formats::SceneNodePayload payload = {});
// Placed at from, looking along the direction (the z axis) with the x axis level.
Transform looking(const Vector3& from, const Vector3& direction);

// A "Transform" entity type that reads a scene ("light", then "scene").
Formats::EntityTypeDesc sceneType(const std::string& type);
// Adds the values of a scene of that type to a context's stage files; its meshes take the light
// instance named light ("" none).
void addSceneRecord(Formats::StageFilesDesc& stage, const std::string& type,
                    const Formats::SceneNodeDesc& scene, const std::string& light = "");

}  // namespace Builder
