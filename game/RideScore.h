#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class Car;
class Character;

// One way a passenger rewards the driving, tested every step of a ride.
class RideScoreItem {
public:
    virtual ~RideScoreItem() = default;
    virtual bool isActive(Car& car, Character* character) = 0;
    // What one step of that many seconds earns.
    virtual float amount(float step) const { return weight * step; }

    std::u16string name;
    float weight = 0.05f;
};

// The fixed list of score items of a ride: drift, speed, rotate, evade, kill. Rotate and evade
// never become active.
class RideScore {
public:
    RideScore();

    // Tests every item in list order: the active ones' amounts make sum and go to their totals,
    // and their names, in that order, make captions.
    void accumulate(Car& car, Character* character, float step);
    // A ride begins: the totals go back to 0, so that a failed ride's bonuses never show in the
    // next results, and only drifting from now on counts, not the skids before the passenger got
    // in.
    void start();
    // Every total back to 0, after a delivery.
    void clearTotals();

    std::map<std::u16string, float> totals;
    std::vector<std::unique_ptr<RideScoreItem>> items;
    std::vector<std::u16string> captions;
    float sum = 0;
};
