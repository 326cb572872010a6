/*
 * Scores the driving style of a ride. For each step RideScore asks its items whether they are
 * active and adds what they earn to sum and to a total kept under the item's name. Asking changes
 * shared state, the last drift counter in GameProcess and the car's kill flag, so an item should
 * be asked once a step.
 */
#include "game/RideScore.h"

#include "car/Car.h"
#include "car/CarSharedState.h"
#include "game/GameProcess.h"

namespace {

// Faster than this, in metres per second, earns the speed bonus.
constexpr float bonusSpeed = 40;

class DriftItem : public RideScoreItem {
public:
    DriftItem() {
        // RideState::deliver looks the drift and speed totals up by these exact names; a name
        // changed here alone would show 0 there.
        name = u"Дрифт";
        weight = 30;
    }
    // The wheel traces raise the counter while the tyres slide.
    bool isActive(Car&, Character*) override {
        const float counter = CarSharedState::instance().driftCounter;
        float& lastSeen = GameProcess::instance().lastDriftCounter;
        const bool grown = counter > lastSeen;
        // Stored even when the counter fell: after a drop from 5 to 0, a rise to 1 counts as
        // drifting again.
        lastSeen = counter;
        return grown;
    }
};

class SpeedItem : public RideScoreItem {
public:
    SpeedItem() {
        name = u"Скорость";
        weight = 20;
    }
    bool isActive(Car& car, Character*) override {
        if (!car.model) return false;
        return car.model->driveLine.roadSpeed() > bonusSpeed;
    }
};

class NeverItem : public RideScoreItem {
public:
    explicit NeverItem(std::u16string itemName) { name = std::move(itemName); }
    bool isActive(Car&, Character*) override { return false; }
};

class KillItem : public RideScoreItem {
public:
    KillItem() { name = u"Наезд"; }
    bool isActive(Car& car, Character*) override {
        const bool killed = car.pedestrianKilled;
        // Cleared on reading, so one kill is rewarded in one step only.
        car.pedestrianKilled = false;
        return killed;
    }
    // A flat sum per kill, whatever the step's length; drifting for half a second earns 30 * 0.5 =
    // 15.
    float amount(float) const override { return 100; }
};

}  // namespace

RideScore::RideScore() {
    // The order matters to the HUD: RideState shows the last caption, so a kill hides drift and
    // speed.
    items.push_back(std::make_unique<DriftItem>());
    items.push_back(std::make_unique<SpeedItem>());
    items.push_back(std::make_unique<NeverItem>(u"Rotate!"));
    items.push_back(std::make_unique<NeverItem>(u"Evade!"));
    items.push_back(std::make_unique<KillItem>());
    clearTotals();
}

void RideScore::accumulate(Car& car, Character* character, float step) {
    captions.clear();
    sum = 0;
    for (const std::unique_ptr<RideScoreItem>& item : items) {
        if (!item->isActive(car, character)) continue;
        const float earned = item->amount(step);
        sum += earned;
        captions.push_back(item->name);
        totals[item->name] += earned;
    }
}

void RideScore::start() {
    clearTotals();
    GameProcess::instance().lastDriftCounter = CarSharedState::instance().driftCounter;
}

void RideScore::clearTotals() {
    for (const std::unique_ptr<RideScoreItem>& item : items) totals[item->name] = 0;
}
