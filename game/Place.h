#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Vector3.h"

// A place a passenger can be taken to; an order's destination or group.
struct Place {
    std::u16string name;
    std::string zoneName;
    Vector3 position;
    // Empty for the places of the map; a group order's places.
    std::vector<Place> places;
    // 3 for a new place; in an order, the factor its fare is multiplied by.
    float value = 3.0f;
};

// What a hailing pedestrian asks for: the destination's fields, then the trip's terms.
struct Order : Place {
    enum Kind : int32_t { AnyPlace = 0, AllPlaces = 1, OnePlace = 2 };
    enum Condition : int32_t { NoCondition = 0, KeepRules = 1, KillPedestrians = 2, Unseen = 3 };

    float time = 0;  // minutes allowed
    int32_t kind = AnyPlace;
    int32_t condition = NoCondition;
    // Violations still allowed under KeepRules.
    int32_t violationsLeft = 0;
};
