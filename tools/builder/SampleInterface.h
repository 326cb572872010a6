#pragma once

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/GameCatalogWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Builder {

// The car catalogue: per sample car its context "car_<name>", instance "car\<name>" and the name
// itself, from the cheap hatch to the limousine.
std::vector<Formats::CatalogCarDesc> sampleCatalog();
// The plan's filling stations: each at the point beside its pump, facing along its street's near
// lane.
std::vector<Formats::StationDesc> sampleStations();
// A car standing at the garage entrance or at a station needs a street or a forecourt under it,
// or the stuck test would tow it away: throws Base::Errors::Simple naming the first place
// without one.
void checkGroundUnder(const CityPlan& plan, const std::vector<Formats::StationDesc>& stations);

// The types "GameInterface" and "charTargetScene", the slot and context "interface" and the
// list "startupInterface", which makes and starts "interface\GameInterface".
void addSampleInterface(Formats::EntityDataDesc& data);
// The interface context's values: the skin, the catalogue, the stations and the marker's scene.
void addSampleInterfaceRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The interface context's pack: its techniques, the GUI's, the marker's and the cull
// techniques; the damage glass, the skin pages and the marker's image; the game fonts; the
// marker's column.
void addSampleInterfacePack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
