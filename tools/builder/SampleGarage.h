#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Builder {

// The showroom's scene type of each sample car, in the catalogue's order: "garageHatch", ...
std::vector<std::string> garageCarSceneTypes();

// The garage: the type "Garage", the showroom "garageScene" (floor, walls, its lights and the
// animated "camera"), one scene type per car (its body, wheels and the figures "char1" to
// "char3" beside it), the slot and context "garage" and the list "startupGarage", which makes
// and starts "garage\Garage" and the plain transform "garage\Camera".
void addSampleGarage(Formats::EntityDataDesc& data);
void addSampleGarageRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The garage context's pack: the meshes' techniques, the camera's animation, the images of the
// showroom and the cars, and the meshes under "garage\".
void addSampleGaragePack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
