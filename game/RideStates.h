#pragma once

#include "game/CharacterState.h"
#include "game/Place.h"
#include "game/RideScore.h"

#include "core/base/Vector3.h"

class CarHUD;

// Whether the car at p (y ignored) is where the order leads, within r metres. Visiting all
// places, each place reached leaves the order together with its HUD goal.
bool isAtDestination(Order& order, const Vector3& p, float r, bool visitAll, CarHUD* hud);

// The passenger's ride: the clock, the arrival, the order's condition and the driving-style
// bonus. Only one pedestrian rides at a time, so the ride's data live here.
class RideState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
    void exit(Character& character, Car* car) override;

    // The pedestrian riding; null between rides.
    static Character* rider();
    // A pedestrian going away while it rides takes nothing of the car's with it.
    static void release(const Character& character);

    Order order;
    int32_t minutesLeft = 0;
    int32_t secondsLeft = 0;
    float timeLeft = 0;
    RideScore score;
    float startTime = 0;
    bool wasAtDestination = false;

private:
    // Ends the ride unpaid, saying why, when the order's condition is broken.
    void checkCondition(Character& character);
    void deliver(Character& character);
};

class PayState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
    void exit(Character& character, Car* car) override;
};

class LeaveCarState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
    void exit(Character& character, Car* car) override;
};

// Stands the pedestrian upright in the default heading: where it is, or, when that is in the
// car, beside the car's door it boarded by.
void standUpright(Character& character, Car* car);
