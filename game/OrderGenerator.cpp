/*
 * Draws a pedestrian's next order and prices it. The earned money sets the bound of a draw that
 * picks the kind of order; the kind decides where the places and the base time come from, and a
 * second draw may add a condition that raises both time and value. offeredFare() later turns that
 * time and value into money through fareFor(). The results depend on the sequence of Base::rand
 * calls, so adding or moving a draw changes the orders that follow.
 */
#include "game/OrderGenerator.h"

#include <algorithm>

#include "core/base/Random.h"
#include "game/DeliveryPlacesMap.h"
#include "game/PlayerStats.h"
#include "game/ShortestRoute.h"
#include "game/Zones.h"

namespace {

// No trip is shorter.
constexpr float shortestTrip = 0.5f;
constexpr float maxFare = 9999;

const PlaceGroup* drawGroup(const std::vector<PlaceGroup>& groups) {
    // Also guards the modulo below against a zero size. The pointer leads into the caller's list,
    // so it is good only while that list is unchanged.
    if (groups.empty()) return nullptr;
    return &groups[size_t(Base::rand() % int32_t(groups.size()))];
}

// The quickest way from the zone to any of the places.
float nearestTime(const OrderSources& sources, const std::vector<Place>& places) {
    // A group without places keeps this huge start value as its time.
    float best = 1e10f;
    for (const Place& place : places)
        best = std::min(
            best, sources.zones.travelTime(sources.zone, sources.zones.findZone(place.zoneName)));
    return std::max(best, shortestTrip);
}

// The quickest round of all places and the pedestrian's zone, starting anywhere.
float allPlacesTime(const OrderSources& sources, const std::vector<Place>& places) {
    std::vector<const Zone*> nodes;
    for (const Place& place : places) nodes.push_back(&sources.zones.findZone(place.zoneName));
    nodes.push_back(&sources.zone);
    RouteTable table(nodes.size(), std::vector<float>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = 0; j < nodes.size(); ++j)
            table[i][j] = std::max(sources.zones.travelTime(*nodes[i], *nodes[j]), shortestTrip);
    RouteSearch routes(table);
    // One bit per node: three places and the pedestrian's zone give four nodes and the mask 15.
    // The shift needs fewer than 32 nodes.
    const uint32_t all = (1u << nodes.size()) - 1;
    float best = 1e10f;
    for (size_t start = 0; start < nodes.size(); ++start)
        best = std::min(best, routes.shortest(int32_t(start), all));
    return best;
}

void takeGroup(Order& order, const PlaceGroup& group, int32_t kind) {
    order.name = group.name;
    order.places = group.places;
    order.kind = kind;
}

// The condition draws, both of each pair always.
int32_t drawCondition(int32_t limit, int32_t progress) {
    if (limit < 3000) {
        if (progress > 1500 && Base::rand() % 10000 < limit) return Order::KeepRules;
        return Order::NoCondition;
    }
    if (limit < 5000) {
        // Unseen wins when both draws succeed. At a limit of 4000 it has 1000 chances in 12000,
        // and KeepRules gets a quarter of the rest.
        const bool keepRules = Base::rand() % 1000 < 250;
        if (Base::rand() % 12000 < limit - 3000) return Order::Unseen;
        return keepRules ? Order::KeepRules : Order::NoCondition;
    }
    // Here KeepRules wins instead: 40% KeepRules, 24% Unseen (40% of the remaining 60%) and 36%
    // without a condition.
    const bool keepRules = Base::rand() % 1000 < 400;
    const bool unseen = Base::rand() % 1000 < 400;
    if (keepRules) return Order::KeepRules;
    return unseen ? Order::Unseen : Order::NoCondition;
}

}  // namespace

// Rises by one for every three earned between the fixed ends. For 10,500 earned, progress is 9000
// and the limit 3000 + 3000 / 3 = 4000, so a quarter of the picks reach the any-place kind and
// none the all-places kind.
int32_t orderLimit(int32_t earned) {
    const int32_t progress = earned - 1500;
    if (progress < 6000) return 2999;
    if (progress > 18000) return 7000;
    if (progress > 12000) return 5000 + (progress - 12000) / 3;
    return 3000 + (progress - 6000) / 3;
}

std::optional<Order> generateOrder(const Order& previous, const OrderSources& sources) {
    Order order = previous;
    const int32_t limit = orderLimit(sources.stats.earned);
    const int32_t pick = Base::rand() % limit;
    if (pick < 3000) {
        const std::optional<Zones::Destination> destination =
            sources.zones.drawDestination(sources.zone);
        if (!destination) return std::nullopt;
        // Assigns just the Place part; what Order itself adds is carried over from the previous
        // order unless set below.
        static_cast<Place&>(order) = *destination->place;
        order.time = destination->time;
        order.kind = Order::OnePlace;
    } else if (pick < 5000) {
        const PlaceGroup* group = drawGroup(sources.placesMap.anyGroups);
        if (!group) return std::nullopt;
        takeGroup(order, *group, Order::AnyPlace);
        order.time = nearestTime(sources, group->places);
    } else {
        const PlaceGroup* group = drawGroup(sources.placesMap.allGroups);
        if (!group) return std::nullopt;
        takeGroup(order, *group, Order::AllPlaces);
        order.time = allPlacesTime(sources, group->places);
    }
    order.violationsLeft = 3;
    order.condition = drawCondition(limit, sources.stats.earned - 1500);
    order.value = order.kind == Order::OnePlace   ? 1.0f
                  : order.kind == Order::AnyPlace ? 1.5f
                                                  : 3.0f;
    if (order.condition == Order::KeepRules) {
        order.time *= 1.5f;
        order.value *= 2.0f;
    } else if (order.condition == Order::Unseen) {
        order.time *= 2.0f;
        order.value *= 3.0f;
    }
    return order;
}

// A higher tariffFactor lowers the fare, and it must not be zero. A rate of 2, a factor of 1 and a
// time of 5 give 1000.
float fareFor(float fareRate, float time) {
    return std::min(fareRate / PlayerStats::instance().tariffFactor * time * 100, maxFare);
}

// The cap applies before the value factor, so an unseen all-places order (3 * 3 = 9) can reach
// 89,991. A condition counts twice, through the longer time and through the value: KeepRules gives
// 1.5 * 2 = 3 times the uncapped fare. The fraction is cut off.
int32_t offeredFare(float fareRate, const Order& order) {
    return int32_t(fareFor(fareRate, order.time) * order.value);
}
