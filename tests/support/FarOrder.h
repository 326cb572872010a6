#pragma once

#include "car/Car.h"
#include "game/Place.h"

// An order to a place 500 m along +z from the car, due in 5 s and worth 1: a ride that cannot end
// at its place while a test watches it.
inline Order farOrder(Car& car) {
    Order far;
    far.name = u"далеко";
    far.position = car.getTransform().translation + Vector3{0, 0, 500};
    far.kind = Order::OnePlace;
    far.time = 5;
    far.value = 1;
    return far;
}
