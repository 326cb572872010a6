#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/ClassInfo.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "game/Place.h"

class DeliveryPlacesMap;

// A named part of the city: the places that lie in it and its row of the travel-time table.
struct Zone {
    // Each name once.
    std::vector<std::u16string> placeNames;
    // Into the places map, which must not change after binding.
    std::vector<const Place*> places;
    std::string name;
    // Row and column in the table; -1 for the empty zone.
    int32_t index = -1;
    Base::RCRef<HEntity> placesMap;
    // Draws left before the zone is preferred again as a destination.
    int32_t cooldown = 0;

    // Resolves placeNames in the map, holding the map's handle.
    void bindPlaces(const DeliveryPlacesMap& map);
};

// The zones of the city, "glob\ZonesMap", and the travel times between them in minutes.
class Zones : public Entity {
    BASE_OBJECT(Zones)
public:
    struct Destination {
        const Place* place = nullptr;
        float time = 0;  // minutes, with the tariff factor
    };

    Base::RCRef<Base::Object> clone() const override;
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    // "zones", "time_table", "names_translation" and "gameplay"; other names read nothing. A
    // payload cut short, or a table row or column past the zones, throws Base::Errors::Simple
    // naming the entity, the property and the record.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;

    // The first zone of exactly that name; the empty zone when there is none.
    Zone& findZone(const std::string& name);
    bool hasZone(const std::string& name) const;
    // The table's time scaled by the player's tariff factor; 0 when either zone has no row.
    float travelTime(const Zone& from, const Zone& to) const;
    // A random zone, preferring those whose cooldown is over; null without zones.
    Zone* pickZone();
    // A place at a positive travel time from the zone; nothing when 1,000 tries find none.
    std::optional<Destination> drawDestination(const Zone& from);

    // Made on first use; not in the list, never bound.
    static Zone& emptyZone();

    std::vector<std::vector<float>> table;
    std::vector<Zone> zones;
    // Kept for the tools; the game shows the zones by place.
    std::map<std::string, std::u16string> nameTranslations;
    uint32_t gameplay = 0;
};
