#pragma once

#include "game/CharacterState.h"

// The pedestrian in the street and on its way into the car.

class StandingState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
};

class HitchingState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
    void exit(Character& character, Car* car) override;
};

class IndignationState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
};

// Knocked by the car.
class HitState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
};

// Run over: frozen until the pedestrian is reset.
class KilledState : public CharacterState {
public:
    void update(Character&, Car*, float) override {}
    void enter(Character& character, Car* car) override;
};

// The accepted pedestrian runs to the car, which waits for it.
class ApproachCarState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
};

class SitInState : public CharacterState {
public:
    void update(Character& character, Car* car, float step) override;
    void enter(Character& character, Car* car) override;
    void exit(Character& character, Car* car) override;
};

// A pedestrian run over or knocked ends a ride kept to the rules, and the police fine it only
// when they watch fully.
void reportAccident(bool killed);
// Lets go of the hailer when it is this pedestrian.
void clearHailer(const Character& character);
// A seated pedestrian whose car went away stands up in the street.
void standUpWithoutCar(Character& character);
