#pragma once

#include <string>
#include <utility>
#include <vector>

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/GameplayDataWriter.h"
#include "formats/StageFileWriter.h"

namespace Builder {

// Where passengers go: one zone per district of the plan, named as it, three places on the
// pavements of each, the minutes between the zones, and groups of places across them.
struct SampleGameplay {
    std::vector<Formats::PlaceDesc> places;
    std::vector<Formats::PlaceGroupDesc> allGroups;
    std::vector<Formats::PlaceGroupDesc> anyGroups;
    std::vector<std::string> zones;
    std::vector<std::vector<float>> minutes;
    std::vector<std::pair<std::string, std::u16string>> zoneNames;
};

// A place stands this far from its street's centre line: on the pavement, 1 m past the kerb, so
// that a car stopping on the lane beside it is 4 m away.
inline constexpr float placeOffset = CityPlan::streetWidth / 2 + 1;

// Throws when the plan has fewer districts, or fewer blocks on streets in one, than the places
// need.
SampleGameplay gameplayOf(const CityPlan& plan);

// The types "world\PlacesMap" and "world\ZonesMap", made as "glob\PlacesMap" and "glob\ZonesMap"
// at start-up, the zones first.
void addSampleGameplay(Formats::EntityDataDesc& data);
// Their properties in the global context, from the chosen plan; the places before the groups.
void addSampleGameplayRecords(Formats::StageFilesDesc& stage, const std::string& context);

}  // namespace Builder
