/*
 * Writes the gameplay resources, one function for each, as counted lists without tags or padding.
 * Keys and zone names go out as narrow strings, while place, group and display names are wide, and
 * a reader must make the same choice field by field.
 */
#include "formats/GameplayDataWriter.h"

#include "core/base/StreamEncoders.h"

namespace Formats {

namespace {

void writeGroupList(aostream& out, const std::vector<PlaceGroupDesc>& groups) {
    writeInt32(out, int32_t(groups.size()));
    for (const PlaceGroupDesc& group : groups) {
        writeWideString(out, group.name);
        writeInt32(out, int32_t(group.places.size()));
        for (const std::u16string& place : group.places) writeWideString(out, place);
    }
}

}  // namespace

void writePlaces(aostream& out, const std::vector<PlaceDesc>& places) {
    writeInt32(out, int32_t(places.size()));
    for (const PlaceDesc& place : places) {
        writeString(out, place.zoneName);
        writeWideString(out, place.name);
        writeVector3(out, place.position);
    }
}

void writeGroups(aostream& out, const std::vector<PlaceGroupDesc>& allGroups,
                 const std::vector<PlaceGroupDesc>& anyGroups) {
    // The lists carry no mark of which is which, so their order decides it. Both are written even
    // when empty: no groups at all gives two zero counts.
    writeGroupList(out, allGroups);
    writeGroupList(out, anyGroups);
}

void writeZones(aostream& out, const std::vector<std::string>& zones) {
    writeInt32(out, int32_t(zones.size()));
    for (const std::string& zone : zones) writeString(out, zone);
}

void writeTimeTable(aostream& out, const std::vector<std::vector<float>>& minutes) {
    writeInt32(out, int32_t(minutes.size()));
    for (const std::vector<float>& row : minutes) {
        // Rows carry their own count and so may differ in length: {{5, 7}, {9}} is written as 2,
        // 2, 5, 7, 1, 9.
        writeInt32(out, int32_t(row.size()));
        for (float value : row) writeFloat(out, value);
    }
}

void writeNamesTranslation(aostream& out,
                           const std::vector<std::pair<std::string, std::u16string>>& names) {
    writeInt32(out, int32_t(names.size()));
    // Pairs are written as they come, with no sorting and no check for repeated keys.
    for (const auto& [key, name] : names) {
        writeString(out, key);
        writeWideString(out, name);
    }
}

void writeGameplay(aostream& out, uint32_t value) { writeUInt32(out, value); }

}  // namespace Formats
