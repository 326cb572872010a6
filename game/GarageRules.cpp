/*
 * Judges from condition, catalogue index and money whether a car is critical and whether play can
 * go on.
 */
#include "game/GarageRules.h"

#include <algorithm>

int32_t wholeRatio(float value, float condition) {
    // Far beyond any catalogue index, and exact in a float.
    constexpr float largest = 1e9f;
    return int32_t(std::min(value / condition, largest));
}

bool isCriticalCondition(float condition, int32_t carIndex) {
    return condition <= 0 || wholeRatio(1, condition) > carIndex + 1;
}

bool isGameOver(const std::vector<CarCatalogEntry>& catalogue, int32_t money) {
    for (const CarCatalogEntry& car : catalogue) {
        if (float(money) >= car.price) return false;
        // A price of 1000 at condition 0.3 needs about 0.2 * 1000 = 200 to reach half condition.
        if (car.owned && (car.condition >= 0.5f || float(money) >= (0.5f - car.condition) * car.price))
            return false;
    }
    return true;
}
