#pragma once

#include "builder/SampleObjects.h"
#include "formats/AgmWriter.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>

namespace Builder {

// A kiosk-sized box standing on the start street, ahead of the car and to its right, with a lit
// sign facing the car: its scene type "world\SignBox", made as "glob\signBox" in the global
// context by the start-up; the game shows it with a car's scene flags.

// The sign's luminance in cd/m^2: well above the sunlit street, so that it glows.
inline constexpr float signLuminance = 3000;

// The box, 1.5 m across the street, 1 m along it and 2.2 m high, standing on its origin; the
// sign on its back face (-z) in the material "sign" with the technique "signMtl".
Formats::AgmMeshDesc signBoxMesh();
// The box as it stands on the plan's start street: where it is placed, turned like the car at
// the start, and its low and high corners there.
StandingPropBox signBoxStanding(const CityPlan& plan);
// The box's scene: the mesh, placed on the street, and what every scene holds.
Formats::SceneNodeDesc signBoxScene();

// The type, and the start-up command creating "glob\signBox".
void addSampleBox(Formats::EntityDataDesc& data);
// Its scene's values in the global context.
void addSampleBoxRecords(Formats::StageFilesDesc& stage, const std::string& context);
// Its techniques, images ("im\signBox", "im\sign") and mesh, for the global context's pack.
void addSampleBoxPack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
