/*
 * Loads the delivery places and their groups, then hands them to the zones. The places must be
 * read before the groups, because a group looks its members up by name and stores copies. The
 * first execute finds the zones map and binds it; a flag in GameProcess, not in this entity,
 * records that this is done.
 */
#include "game/DeliveryPlacesMap.h"

#include <algorithm>

#include "app/Application.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/GameProcess.h"
#include "game/GameplayRecords.h"
#include "game/Zones.h"

BASE_REGISTER_CLASS(DeliveryPlacesMap, "DeliveryPlacesMap", Entity)

namespace {

// A zone name, a place name and the position.
constexpr int32_t smallestPlace = 1 + 1 + 3 * 4;
// A name and the place count.
constexpr int32_t smallestGroup = 1 + 4;

EntityChannel& executeChannel() {
    return Application::instance()->getChannel(Base::Name("execute"));
}

}  // namespace

Base::RCRef<Base::Object> DeliveryPlacesMap::clone() const {
    Base::RCRef<DeliveryPlacesMap> copy(new DeliveryPlacesMap);
    copy->places = places;
    copy->allGroups = allGroups;
    copy->anyGroups = anyGroups;
    return copy;
}

void DeliveryPlacesMap::enable() {
    if (Application::instance()) executeChannel().add(this, 0);
}

void DeliveryPlacesMap::disable() {
    if (Application::instance()) executeChannel().remove(this);
}

void DeliveryPlacesMap::execute() {
    // A reference to the process-wide flag: once it is set, clones of this map skip the binding
    // too.
    bool& bound = GameProcess::instance().placesBound;
    if (bound) return;
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<Entity> zones =
        entities ? HEntity::entityOf(entities->find(Base::Name("glob\\ZonesMap"))) : nullptr;
    if (auto* found = dynamic_cast<Zones*>(zones.get())) bindZones(*found);
    // Set even when no zones map was found, so the lookup is not repeated each frame; the zones
    // have to be live by the first execute.
    bound = true;
}

void DeliveryPlacesMap::init(aistream& in, const Base::Name& parameter, int32_t) {
    const std::string property = parameter.c_str();
    const std::string where = gameplayPropertyLabel(*this, property.c_str());
    if (property == "places") {
        // A second payload replaces the places instead of extending them. Groups read earlier keep
        // their own copies of the old ones.
        places.clear();
        readGameplayRecords(in, where, smallestPlace, [&](aistream& stream, int32_t) {
            Place place;
            place.zoneName = readString(stream);
            place.name = readWideString(stream);
            place.position = readVector3(stream);
            places.push_back(std::move(place));
        });
    } else if (property == "groups") {
        // The two lists share one layout and follow each other in the stream, all-groups first.
        // The list's name goes into the label so that an error tells them apart.
        const auto readGroups = [&](std::vector<PlaceGroup>& groups, const char* list) {
            groups.clear();
            readGameplayRecords(
                in, where + " " + list, smallestGroup, [&](aistream& stream, int32_t) {
                    PlaceGroup group;
                    group.name = readWideString(stream);
                    const int32_t count = readInt32(stream);
                    checkCountFits(stream, count, 1, "places");
                    // Tested before a name is read: 15 places pass, 16 throw.
                    if (count > maxGroupPlaces)
                        throw Base::Errors::Simple(std::to_string(count) + " places, more than " +
                                                   std::to_string(maxGroupPlaces));
                    // An unknown name adds the empty place instead of being skipped, so the group
                    // keeps as many places as the payload counts.
                    for (int32_t index = 0; index < count; ++index)
                        group.places.push_back(findPlace(readWideString(stream)));
                    groups.push_back(std::move(group));
                });
        };
        readGroups(allGroups, "all-groups");
        readGroups(anyGroups, "any-groups");
    }
}

// The reference points into places, or to the shared empty place, so it must not be held across a
// change of places.
const Place& DeliveryPlacesMap::findPlace(const std::u16string& name) const {
    const auto found = std::find_if(places.begin(), places.end(),
                                    [&](const Place& place) { return place.name == name; });
    return found != places.end() ? *found : emptyPlace();
}

void DeliveryPlacesMap::bindZones(Zones& zones) const {
    for (const Place& place : places) {
        Zone& zone = zones.findZone(place.zoneName);
        // The empty zone is never bound: its places are no destination.
        if (zone.index < 0) continue;
        std::vector<std::u16string>& names = zone.placeNames;
        // A name is listed once per zone, so binding again or two places of the same name do not
        // lengthen the list.
        if (std::find(names.begin(), names.end(), place.name) == names.end())
            names.push_back(place.name);
    }
    // A second pass, begun only when the lists of names are complete; zones that received no name
    // are bound as well.
    for (Zone& zone : zones.zones) zone.bindPlaces(*this);
}

const Place& DeliveryPlacesMap::emptyPlace() {
    // One object for the whole process, so the reference that findPlace returns for an unknown
    // name does not dangle.
    static const Place empty;
    return empty;
}
