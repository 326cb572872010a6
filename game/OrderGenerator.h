#pragma once

#include <cstdint>
#include <optional>

#include "game/Place.h"

class DeliveryPlacesMap;
struct PlayerStats;
struct Zone;
class Zones;

// What an order is drawn from: the pedestrian's zone, the zones with their travel times, the
// delivery places with their groups, and the player's progress.
struct OrderSources {
    const Zone& zone;
    Zones& zones;
    const DeliveryPlacesMap& placesMap;
    const PlayerStats& stats;
};

// The bound of the draw that picks an order's kind: 2999 until 7500 has been earned, rising to
// 7000 at 19,500.
int32_t orderLimit(int32_t earned);

// The pedestrian's next order, drawn with Base::rand: a one-place order goes to another zone's
// place, a group order replaces only the name and the places of the previous one. Nothing when
// no destination can be found or the kind's group list is empty.
std::optional<Order> generateOrder(const Order& previous, const OrderSources& sources);

// The fare of a trip of that many minutes before its factor, at most 9999.
float fareFor(float fareRate, float time);
// The whole roubles offered for an order.
int32_t offeredFare(float fareRate, const Order& order);
