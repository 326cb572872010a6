/*
 * Measures how a pedestrian stands to a car, leaving heights out and keeping distances squared,
 * which saves the square roots. The functions that take a car test it and its root before reading
 * it and otherwise return a fixed fallback, so callers may pass null.
 */
#include "car/Car.h"
#include "game/Character.h"
#include "game/CharacterState.h"

#include <algorithm>

namespace {

// Far beyond every distance the states test.
constexpr float noCarDistanceSq = 100000;
// Added to the contact radius squared: the car grazes whoever stands this close.
constexpr float dangerMarginSq = 2.0f;
constexpr float stoppedSpeed = 0.3f;
constexpr float uprightY = 0.8f;

float horizontalDistanceSq(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

float distanceSqToCar(const Character& character, Car* car) {
    if (!car || !car->root()) return noCarDistanceSq;
    return horizontalDistanceSq(character.position(), car->getTransform().translation);
}

float distanceSqToBoardingPoint(const Character& character, Car* car) {
    if (!car || !car->root()) return noCarDistanceSq;
    return horizontalDistanceSq(character.position(), car->getBoardingPoint().translation);
}

float contactRadiusSq(Car* car) {
    if (!car || !car->root()) return 0;
    const Extents bounds = car->getBounds();
    // The shorter side decides: half-extents of 1 and 2.5 m give 1, not 6.25.
    const float r = std::min(bounds.halfExtents.x, bounds.halfExtents.z);
    return r * r;
}

float dangerRadiusSq(Car* car) {
    // The margin joins the square, not the radius: a contact radius of 1 m gives 3, a reach of
    // about 1.73 m.
    return contactRadiusSq(car) + (car && car->root() ? dangerMarginSq : 0);
}

bool carStoppedUpright(Car* car) {
    if (!car || !car->root() || !car->model) return false;
    return car->model->driveLine.roadSpeed() < stoppedSpeed &&
           car->getTransform().matrix.row(1).y > uprightY;
}
