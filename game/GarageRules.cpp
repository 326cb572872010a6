#include "game/GarageRules.h"

bool isCriticalCondition(float condition, int32_t carIndex) {
    return condition == 0 || int32_t(1 / condition) > carIndex + 1;
}

bool isGameOver(const std::vector<CarCatalogEntry>& catalogue, int32_t money) {
    for (const CarCatalogEntry& car : catalogue) {
        if (float(money) >= car.price) return false;
        if (car.owned && (car.condition >= 0.5f || float(money) >= (0.5f - car.condition) * car.price))
            return false;
    }
    return true;
}
