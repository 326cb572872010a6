/*
 * Feeds map and zone entities their properties without data files: the Formats writers encode the
 * values, and initProperty passes the bytes to the entity's own init. initZones and initPlaces
 * each do so for a pair of properties, the names or places first.
 */
#pragma once

#include <string>
#include <vector>

#include "core/base/Name.h"
#include "core/entity/Entity.h"
#include "formats/GameplayDataWriter.h"
#include "support/EncodedBytes.h"

// Hands an entity one property as the entity data would, from the bytes a writer produces.
template <class Write>
void initProperty(Entity& entity, const char* property, Write&& write) {
    const std::vector<uint8_t> bytes = encodedBytes(write);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    entity.init(in, Base::Name(property), Entity::Fresh);
    // The entity must use up exactly what the writer produced; a reader that stops early leaves
    // the position short of the end, and the property's name tells which one.
    EXPECT_EQ(in.tell(), in.size()) << property;
}

inline void initZones(Entity& zones, const std::vector<std::string>& names,
                      const std::vector<std::vector<float>>& minutes) {
    initProperty(zones, "zones", [&](aostream& out) { Formats::writeZones(out, names); });
    initProperty(zones, "time_table",
                 [&](aostream& out) { Formats::writeTimeTable(out, minutes); });
}

inline void initPlaces(Entity& map, const std::vector<Formats::PlaceDesc>& places,
                       const std::vector<Formats::PlaceGroupDesc>& allGroups = {},
                       const std::vector<Formats::PlaceGroupDesc>& anyGroups = {}) {
    initProperty(map, "places", [&](aostream& out) { Formats::writePlaces(out, places); });
    initProperty(map, "groups",
                 [&](aostream& out) { Formats::writeGroups(out, allGroups, anyGroups); });
}
