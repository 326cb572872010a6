/*
 * Loads zones and the travel times between them, then draws random destinations from them. The
 * "zones" property must be read before "time_table", which is checked against the zone count, and
 * bindPlaces must have run before a draw can find a place. drawDestination combines pickZone and
 * travelTime, and the cooldowns it sets steer later picks.
 */
#include "game/Zones.h"

#include <algorithm>

#include "core/base/Random.h"
#include "game/DeliveryPlacesMap.h"
#include "game/GameplayRecords.h"
#include "game/PlayerStats.h"

BASE_REGISTER_CLASS(Zones, "Zones", Entity)

namespace {

// Past this many tries no zone at a positive time from the start has places.
constexpr int32_t destinationTries = 1000;

}  // namespace

void Zone::bindPlaces(const DeliveryPlacesMap& map) {
    if (!placesMap) placesMap = Base::RCRef<HEntity>(map.handle());
    places.clear();
    places.reserve(placeNames.size());
    for (const std::u16string& placeName : placeNames) places.push_back(&map.findPlace(placeName));
}

// The copied zones keep their place pointers, the map handle and their current cooldowns.
Base::RCRef<Base::Object> Zones::clone() const {
    Base::RCRef<Zones> copy(new Zones);
    copy->table = table;
    copy->zones = zones;
    copy->nameTranslations = nameTranslations;
    copy->gameplay = gameplay;
    return copy;
}

void Zones::init(aistream& in, const Base::Name& parameter, int32_t) {
    const std::string property = parameter.c_str();
    const std::string where = gameplayPropertyLabel(*this, property.c_str());
    if (property == "zones") {
        zones.clear();
        readGameplayRecords(in, where, 1, [&](aistream& stream, int32_t index) {
            Zone zone;
            zone.name = readString(stream);
            zone.index = index;
            zones.push_back(std::move(zone));
        });
        // Reading the zones again discards earlier times. A pair left at 0 is never drawn, because
        // drawDestination rejects times that are not positive.
        table.assign(zones.size(), std::vector<float>(zones.size(), 0.0f));
    } else if (property == "time_table") {
        const auto count = int32_t(zones.size());
        readGameplayRecords(in, where, 4, [&](aistream& stream, int32_t row) {
            if (row >= count)
                throw Base::Errors::Simple("row " + std::to_string(row) + " is past the " +
                                           std::to_string(count) + " zones");
            const int32_t columns = readInt32(stream);
            checkCountFits(stream, columns, 4, "columns");
            // Shorter rows are accepted: as each value is mirrored, row 2 with two columns also
            // fills column 2 of rows 0 and 1.
            if (columns > count)
                throw Base::Errors::Simple(std::to_string(columns) + " columns for " +
                                           std::to_string(count) + " zones");
            for (int32_t column = 0; column < columns; ++column) {
                const float time = readFloat(stream);
                // Symmetric: the later value stands in both halves.
                table[size_t(row)][size_t(column)] = time;
                table[size_t(column)][size_t(row)] = time;
            }
        });
    } else if (property == "names_translation") {
        readGameplayRecords(in, where, 2, [&](aistream& stream, int32_t) {
            std::string key = readString(stream);
            // A repeated key keeps the later text.
            nameTranslations[key] = readWideString(stream);
        });
    } else if (property == "gameplay") {
        // This value is read outside readGameplayRecords, so the entity and property are added to
        // the error here.
        try {
            gameplay = readUInt32(in);
        } catch (const Base::Errors::Unknown& error) {
            throw Base::Errors::Simple(where + ": " + error.message());
        }
    }
}

Zone& Zones::findZone(const std::string& name) {
    const auto found = std::find_if(zones.begin(), zones.end(),
                                    [&](const Zone& zone) { return zone.name == name; });
    return found != zones.end() ? *found : emptyZone();
}

bool Zones::hasZone(const std::string& name) const {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const Zone& zone) { return zone.name == name; });
}

float Zones::travelTime(const Zone& from, const Zone& to) const {
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    const auto inTable = [&](int32_t index) { return index >= 0 && size_t(index) < table.size(); };
    if (!inTable(from.index) || !inTable(to.index)) return 0;
    return table[size_t(from.index)][size_t(to.index)] * PlayerStats::instance().tariffFactor;
}

Zone* Zones::pickZone() {
    if (zones.empty()) return nullptr;
    const auto count = int32_t(zones.size());
    // With 3 zones this makes 14 tries for a rested zone; the draw after the loop then accepts any
    // zone, so cooldowns can delay a pick but never block it.
    for (int32_t attempt = 0; attempt < 5 * count - 1; ++attempt) {
        Zone& zone = zones[size_t(Base::rand() % count)];
        if (zone.cooldown == 0) return &zone;
    }
    return &zones[size_t(Base::rand() % count)];
}

std::optional<Zones::Destination> Zones::drawDestination(const Zone& from) {
    for (int32_t attempt = 0; attempt < destinationTries; ++attempt) {
        Zone* zone = pickZone();
        if (!zone) return std::nullopt;
        const float time = travelTime(from, *zone);
        // Rejected attempts age the cooldowns too. This runs before the chosen zone's own cooldown
        // is set, so that one starts at its full value.
        for (Zone& other : zones)
            if (other.cooldown > 0) --other.cooldown;
        if (time <= 0 || zone->places.empty()) continue;
        const Place* place = zone->places[size_t(Base::rand() % int32_t(zone->places.size()))];
        // With 3 zones the cooldown starts at 3, and the zone is passed over in the next three
        // attempts unless pickZone falls back to any zone.
        zone->cooldown = int32_t(zones.size());
        return Destination{place, time};
    }
    return std::nullopt;
}

// One shared object serves every failed lookup, so a change made through the reference shows in
// all of them. Its index of -1 gives a travel time of 0.
Zone& Zones::emptyZone() {
    static Zone empty;
    return empty;
}
