#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Streams.h"
#include "core/base/Vector3.h"

namespace Formats {

// One delivery place of "places".
struct PlaceDesc {
    std::string zoneName;
    std::u16string name;
    Vector3 position;
};

// A named group of places of "groups", by place name.
struct PlaceGroupDesc {
    std::u16string name;
    std::vector<std::u16string> places;
};

// "places": the count, then per place its zone name, its wide name and x, y, z.
void writePlaces(aostream& out, const std::vector<PlaceDesc>& places);
// "groups": the groups whose places are all visited, then those of which any one is: each list a
// count, then per group its wide name, its place count and the places' wide names.
void writeGroups(aostream& out, const std::vector<PlaceGroupDesc>& allGroups,
                 const std::vector<PlaceGroupDesc>& anyGroups);
// "zones": the count, then the names.
void writeZones(aostream& out, const std::vector<std::string>& zones);
// "time_table": the row count, then per row its column count and minutes.
void writeTimeTable(aostream& out, const std::vector<std::vector<float>>& minutes);
// "names_translation": the count, then per zone its name and its wide display name.
void writeNamesTranslation(aostream& out,
                           const std::vector<std::pair<std::string, std::u16string>>& names);
// "gameplay": one 32-bit value.
void writeGameplay(aostream& out, uint32_t value);

}  // namespace Formats
