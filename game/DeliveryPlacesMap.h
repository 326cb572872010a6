#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ClassInfo.h"
#include "core/entity/Entity.h"
#include "game/Place.h"

class Zones;

struct PlaceGroup {
    std::u16string name;
    // Copies of the map's places.
    std::vector<Place> places;
};

// Every delivery place, "glob\PlacesMap", with the groups that orders visit all of or any one
// of. Its first frame tells the zones which places lie in them, once per process.
class DeliveryPlacesMap : public Entity {
    BASE_OBJECT(DeliveryPlacesMap)
public:
    // The most places of one group: a route through them all is searched over every subset.
    static constexpr int32_t maxGroupPlaces = 15;

    Base::RCRef<Base::Object> clone() const override;
    void execute() override;
    void realize() override {}
    void enable() override;
    void disable() override;
    // "places", then "groups" whose names resolve among them; other names read nothing. A payload
    // cut short or a group of more places than maxGroupPlaces throws Base::Errors::Simple
    // naming the entity, the property and the record.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;

    // The first place of exactly that name; the empty place when there is none.
    const Place& findPlace(const std::u16string& name) const;
    // Lists every place in the zone its zone name finds, then binds every zone.
    void bindZones(Zones& zones) const;

    // Empty names, at the origin, value 3.
    static const Place& emptyPlace();

    std::vector<Place> places;
    std::vector<PlaceGroup> allGroups;
    std::vector<PlaceGroup> anyGroups;
};
