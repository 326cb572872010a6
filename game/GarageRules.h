#pragma once

#include "game/CarCatalog.h"

#include <cstdint>
#include <vector>

// The whole part of value / condition for a condition above 0, held within the int32 range for
// the tiny conditions a save may hold.
int32_t wholeRatio(float value, float condition);

// A condition the bars blink at: wrecked, or worse than the car of that catalogue index bears
// (the first car from 0.5 down, the second from 1/3, the third from 0.25).
bool isCriticalCondition(float condition, int32_t carIndex);

// No car left to play: none is affordable, and none owned can be driven or repaired to half
// condition with the money.
bool isGameOver(const std::vector<CarCatalogEntry>& catalogue, int32_t money);
