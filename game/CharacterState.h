#pragma once

#include "core/base/RCObject.h"

#include <cstdint>
#include <vector>

class Car;
class Character;

// One behaviour of the pedestrians. Each state exists once for the whole process; a pedestrian
// holds only a pointer to its current one, so states keep no per-pedestrian data.
class CharacterState {
public:
    virtual ~CharacterState() = default;
    // One step of step seconds; car is the player's car, null while none is bound.
    virtual void update(Character& character, Car* car, float step) = 0;
    virtual void enter(Character& character, Car* car) = 0;
    virtual void exit(Character&, Car*) {}
};

// The states' indices in the shared table; 1 is never used.
enum CharacterStateIndex : int32_t {
    Standing = 0,
    ApproachCar = 2,
    SitIn = 3,
    LeaveCar = 4,
    Pay = 5,
    Hit = 6,
    Ride = 7,
    Indignation = 8,
    Killed = 9,
    Hitching = 10,
};

struct CharacterStates {
    // The shared table, made on first use.
    static const std::vector<CharacterState*>& table();
};

// One chance in odds that a pedestrian makes a remark. The pedestrians draw from their own
// generator, so how many stand near the camera never shifts the traffic's or the orders' draws.
bool remarkChance(int32_t odds);

// Measures in the horizontal plane, squared metres. Without a car the car is far away and has no
// size, so nobody hails, flinches or is run over.
float distanceSqToCar(const Character& character, Car* car);
float distanceSqToBoardingPoint(const Character& character, Car* car);
// The smaller of the car's half-lengths, squared.
float contactRadiusSq(Car* car);
float dangerRadiusSq(Car* car);
// Nearly still (below 0.3 m/s) and upright.
bool carStoppedUpright(Car* car);
