#pragma once

#include "builder/CityPlan.h"
#include "core/base/Transform.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The level's world objects: benches, kiosks and lamps that stand, crates and
// barrels that the car can push, placed on the pavements of every street, and
// "glob\objManager", which the start-up makes in the global context to build
// them from the placement scene "level1\objects".

// The placement scene: per street an untagged group named after it, holding
// nodes tagged with the object types ("propBench", "propKiosk", "propLamp",
// "propCrate", "propBarrel") along both pavements, at the kerb's height, turned
// along the street.
Formats::SceneNodeDesc objectPlacementScene(const CityPlan& plan);

// On a block's pavement, off every street and forecourt.
bool onPavement(const CityPlan& plan, const Vector2& p);

// A box of a prop that stands, where the placement scene puts it: its low and high corners in
// the prop's frame, and the prop's placement.
struct StandingPropBox {
    Transform placement;
    Vector3 low, high;
};
// The boxes of the placed props that stand, and the sign box: those objects have no collision of
// their own, so the level's mesh carries their shapes.
std::vector<StandingPropBox> standingPropBoxes(const CityPlan& plan);

// The object types, their model scenes' types, the manager's type and its
// start-up command.
void addSampleObjects(Formats::EntityDataDesc& data);
// Their values in the global context.
void addSampleObjectRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The models' techniques, images and meshes, for the global context's pack.
void addSampleObjectsPack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
