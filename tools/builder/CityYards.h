#pragma once

#include "builder/CityPlan.h"

namespace Builder {

// The garage in the block that holds its entrance: a forecourt from the kerb of the block's
// nearest street to past the entrance, the garage behind it, and the block's other buildings
// that stood there taken away. Throws when no block holds the entrance or the garage does not
// fit in it.
void addGarage(CityPlan& city);

// Up to three filling stations, each in a bay cut into the block beside the middle of a street's
// longest stretch, on the right of the street's direction, on streets a third of the plan's list
// apart; none near the start or the garage. The block's buildings that stood there are taken
// away.
void addStations(CityPlan& city);

// The middle of the street's longest stretch between two crossing streets.
Vector2 betweenCrossings(const CityPlan& plan, const CityStreet& street);

}  // namespace Builder
