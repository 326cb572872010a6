#include "game/RideStates.h"

#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "core/base/MinutesAndSeconds.h"
#include "game/Character.h"
#include "game/PassengerHost.h"
#include "game/PlayerStats.h"
#include "game/StreetStates.h"

#include <cmath>
#include <limits>

namespace {

// Metres from a place that count as there: wider when every place of a group is visited.
constexpr float allPlacesRadius = 12;
constexpr float placeRadius = 7;
// The share of the base fare per second left that an early delivery adds.
constexpr float timeBonusRate = 0.003f;
// The ride's last second: a sped-up step may pass -1 s, so no exact zero is waited for.
constexpr float lastSecond = 1;

float horizontalDistance(const Vector3& p, const Vector3& place) {
    return std::hypot(p.x - place.x, p.z - place.z);
}

Character*& riding() {
    static Character* passenger = nullptr;
    return passenger;
}

// The whole roubles a delivery pays, and its results window shows as the total.
int32_t paidFare(const Character& character) {
    return int32_t(character.fare);
}

void seatPassenger(Character* character) {
    riding() = character;
    CarSharedState::instance().currentPassenger = character ? character->hiNode : nullptr;
}

}  // namespace

bool isAtDestination(Order& order, const Vector3& p, float r, bool visitAll, CarHUD* hud) {
    if (visitAll && order.places.empty()) return true;
    if (order.places.empty()) return horizontalDistance(p, order.position) < r;
    if (visitAll) {
        for (size_t i = 0; i < order.places.size();) {
            if (horizontalDistance(p, order.places[i].position) < r) {
                order.places.erase(order.places.begin() + std::ptrdiff_t(i));
                if (hud) CarHUD::removeGoal(*hud, int32_t(i));
            } else {
                ++i;
            }
        }
        return order.places.empty();
    }
    float nearest = std::numeric_limits<float>::max();
    for (const Place& place : order.places)
        nearest = std::min(nearest, horizontalDistance(p, place.position));
    return nearest < r;
}

Character* RideState::rider() {
    return riding();
}

void RideState::release(const Character& character) {
    if (riding() == &character) seatPassenger(nullptr);
}

void RideState::enter(Character& character, Car*) {
    character.snapEvery = 0;
    seatPassenger(&character);
    order = character.getOrder();
    timeLeft = startTime = character.allowedSeconds();
    score.start();
}

void RideState::exit(Character& character, Car*) {
    character.snapEvery = 1;
    seatPassenger(nullptr);
    if (CarHUD* hud = PassengerHost::current().hud()) CarHUD::removeGoal(*hud, -1);
}

void RideState::update(Character& character, Car* car, float step) {
    if (!car || !car->root()) {
        standUpWithoutCar(character);
        return;
    }
    PassengerHost& host = PassengerHost::current();
    CarHUD* hud = host.hud();
    Vector3 p = car->getTransform().translation;
    p.y = 0;
    const bool visitAll = order.kind == Order::AllPlaces;
    const bool arrived =
        isAtDestination(order, p, visitAll ? allPlacesRadius : placeRadius, visitAll, hud);
    if (arrived && !wasAtDestination) character.playPhrase("point");
    wasAtDestination = arrived;
    if (!arrived) {
        timeLeft -= step;
        // As the briefing read the limit; never below zero.
        const int64_t shown = Base::clockSeconds(timeLeft);
        minutesLeft = int32_t(shown / 60);
        secondsLeft = int32_t(shown % 60);
    }
    if (hud) {
        hud->tripMinutes = minutesLeft;
        hud->tripSeconds = secondsLeft;
    }
    if (character.chatterDelay <= 0 && remarkChance(512) && !arrived)
        character.playPhrase("car");
    if (!arrived) {
        score.accumulate(*car, &character, step);
        const int32_t before = int32_t(character.fare);
        character.fare += score.sum;
        if (hud) {
            hud->tripFare = int32_t(character.fare);
            if (!score.captions.empty() && int32_t(character.fare) != before)
                CarHUD::showCaption(*hud, score.captions.back());
        }
        if (timeLeft < lastSecond) {
            character.setState(LeaveCar);
            host.showFinesResult(u"Время доставки вышло!", 0);
            return;
        }
        checkCondition(character);
        return;
    }
    if (carStoppedUpright(car)) deliver(character);
}

void RideState::checkCondition(Character& character) {
    PassengerHost& host = PassengerHost::current();
    if (order.condition == Order::Unseen) {
        const CarHUD* hud = host.hud();
        if (!hud || hud->policeAttention != 1.0f) return;
        character.setState(LeaveCar);
        host.showFinesResult(u"Условие невидимости для ГАИ нарушено!", 0);
        return;
    }
    if (order.condition != Order::KeepRules || host.pendingViolations() == 0) return;
    --order.violationsLeft;
    host.countViolation(2 - order.violationsLeft);
    if (order.violationsLeft > 0) return;
    character.setState(LeaveCar);
    host.showFinesResult(u"Условие не нарушения ПДД не выполнено!", 0);
}

void RideState::deliver(Character& character) {
    const float bonus = std::trunc(character.baseFare * timeLeft * timeBonusRate);
    character.fare += bonus;
    const float left = timeLeft;
    character.setState(Pay);
    PassengerHost::current().showResults(
        {int32_t(character.baseFare), int32_t(score.totals[u"Скорость"]),
         int32_t(score.totals[u"Дрифт"]), int32_t(startTime), int32_t(startTime - left),
         int32_t(bonus), paidFare(character)});
    score.clearTotals();
    // The first tariff drops one step only for a minute to spare; the second for half a minute.
    float& tariff = PlayerStats::instance().tariffFactor;
    if (tariff > 2.0f) {
        if (left > 60) tariff = 2.0f;
    } else if (tariff > 1.6f && left > 30) {
        tariff = 1.6f;
    }
}

namespace {

// Whether a point lies within the car's box seen from above: standing up there is standing in it.
bool overTheCar(Car& car, const Vector3& point) {
    const Extents bounds = car.getBounds();
    const ::Transform toBox =
        (car.root()->getTransform(Node::SpaceLocal) * bounds.transform).inverse();
    const Vector3 local = point * toBox.matrix + toBox.translation;
    return std::fabs(local.x) < bounds.halfExtents.x && std::fabs(local.z) < bounds.halfExtents.z;
}

}  // namespace

void standUpright(Character& character, Car* car) {
    character.snapEvery = 1;
    Transform upright;
    upright.translation = character.position();
    // Out through the door he boarded by, rather than up through the roof over his seat.
    if (car && car->root() && overTheCar(*car, upright.translation))
        upright.translation = car->getBoardingPoint().translation;
    upright.flags = Transform::Translated;
    character.setTransform(upright);
}

void PayState::enter(Character& character, Car* car) {
    // Still on the seat: the clip's root motion must not drop him onto what lies under it.
    character.snapEvery = 0;
    if (car) {
        character.playAnimation(car->payAnimation, true, 1.0f, true);
        car->enterIdle();
    }
    PassengerHost::current().playUiSound("money");
    PlayerStats& stats = PlayerStats::instance();
    stats.money += paidFare(character);
    stats.earned += paidFare(character);
    character.stateTimer = 0.1f;
    character.playPhrase("money");
}

void PayState::update(Character& character, Car* car, float) {
    if (!car || character.finished) {
        clearHailer(character);
        character.setState(Standing);
    }
}

void PayState::exit(Character& character, Car* car) {
    standUpright(character, car);
}

void LeaveCarState::enter(Character& character, Car* car) {
    // Still on the seat: the clip's root motion must not drop him onto what lies under it.
    character.snapEvery = 0;
    if (car) {
        character.playAnimation(car->leaveAnimation, true, 1.0f, true);
        car->enterIdle();
    }
    character.playPhrase("springOut");
}

void LeaveCarState::update(Character& character, Car* car, float) {
    if (!car || character.finished) {
        clearHailer(character);
        character.stateTimer = 0.1f;
        character.setState(Standing);
    }
}

void LeaveCarState::exit(Character& character, Car* car) {
    standUpright(character, car);
}
