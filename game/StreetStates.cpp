#include "game/StreetStates.h"

#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/base/MinutesAndSeconds.h"
#include "core/res/Settings.h"
#include "game/Character.h"
#include "game/GameProcess.h"
#include "game/GarageRules.h"
#include "game/OrderGenerator.h"
#include "game/PassengerHost.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"

#include <cmath>

namespace {

// Squared metres: hailing starts within 15 m, the offer within 10 m, and an accepted
// pedestrian gives up beyond 10 m and gets in within about 2.55 m.
constexpr float hailRangeSq = 225;
constexpr float offerRangeSq = 100;
constexpr float boardRangeSq = 6.5f;

std::vector<std::u16string> placeNames(const Order& order) {
    std::vector<std::u16string> names;
    for (const Place& place : order.places) names.push_back(place.name);
    if (names.empty()) names.push_back(order.name);
    return names;
}

bool inHailingMood(Character& character) {
    PlayerStats& stats = PlayerStats::instance();
    if (CarSharedState::instance().currentPassenger) return false;
    if (stats.hailer && stats.hailer != &character) return false;
    if (character.playerFilter >= 0 && character.playerFilter != stats.character) return false;
    PassengerHost& host = PassengerHost::current();
    // Damage raises the class a pedestrian asks for.
    const float condition = host.carCondition();
    if (!(condition > 0)) return false;
    if (wholeRatio(float(character.minCarClass + 1), condition) > host.carIndex() + 1) return false;
    return character.canHail();
}

void closeBriefing(CarHUD* hud) {
    GameProcess::instance().briefingOpen = false;
    if (hud) CarHUD::setMapPoints(*hud, {});
}

void offerOrder(Character& character) {
    const std::optional<Order> order = character.generateOrder();
    // Nothing to offer: the pedestrian goes on hailing.
    if (!order) return;
    PassengerHost& host = PassengerHost::current();
    // The briefing names the time the ride will count down from.
    Order briefed = *order;
    briefed.time = character.allowedMinutes();
    host.showTaskBriefing(briefed, offeredFare(character.fareRate, *order));
    GameProcess::instance().briefingOpen = true;
    if (CarHUD* hud = host.hud()) CarHUD::setMapPoints(*hud, placeNames(*order));
}

}  // namespace

void clearHailer(const Character& character) {
    PlayerStats& stats = PlayerStats::instance();
    if (stats.hailer == &character) stats.hailer = nullptr;
}

void standUpWithoutCar(Character& character) {
    clearHailer(character);
    character.setState(Standing);
}

void reportAccident(bool killed) {
    PassengerHost& host = PassengerHost::current();
    const CarHUD* hud = host.hud();
    const bool watched = hud && hud->policeAttention == 1.0f;
    const int32_t fine = killed ? 10000 : 1000;
    Character* passenger = RideState::rider();
    if (passenger && passenger->order.condition == Order::KeepRules) {
        passenger->setState(LeaveCar);
        if (watched)
            host.showFinesResult(killed ? u"Наезд на пешехода! Неаккуратная езда, штраф 10000"
                                        : u"Наезд на пешехода! Неаккуратная езда, штраф 1000",
                                 fine);
        else
            host.showFinesResult(u"Наезд на пешехода! Неаккуратная езда", 0);
    } else if (watched) {
        host.showFinesResult(
            killed ? u"Наезд на пешехода! Штраф 10000" : u"Наезд на пешехода! Штраф 1000", fine);
    }
}

void StandingState::enter(Character& character, Car*) {
    // A pedestrian back on its feet no longer holds the car, whatever brought it here.
    clearHailer(character);
    character.playAnimation("standing", true, 1.0f, false);
    character.snapEvery = 1;
}

void StandingState::update(Character& character, Car* car, float) {
    const float d = distanceSqToCar(character, car);
    if (contactRadiusSq(car) > d) {
        character.setState(Killed);
        return;
    }
    if (remarkChance(256)) character.playPhrase("idle");
    if (car) character.faceTowards(car->getTransform().translation);
    // After a refusal, a payment or a failed ride the pedestrian stays passive until reset.
    if (character.stateTimer >= 0) return;
    if (dangerRadiusSq(car) > d) {
        character.setState(Hit);
        return;
    }
    if (d < hailRangeSq && inHailingMood(character)) character.setState(Hitching);
}

void HitchingState::enter(Character& character, Car*) {
    character.playAnimation("hitching", true, 1.0f, true);
    PlayerStats::instance().hailer = &character;
    character.playPhrase("hitching");
}

void HitchingState::exit(Character& character, Car*) {
    clearHailer(character);
}

void HitchingState::update(Character& character, Car* car, float) {
    GameProcess& process = GameProcess::instance();
    if (process.briefingOpen) {
        CarHUD* hud = PassengerHost::current().hud();
        if (process.briefingAnswer == 1) {
            process.briefingAnswer = 0;
            character.setState(ApproachCar);
            // The accepted pedestrian stays the hailer until its ride ends, so that nobody else
            // hails or is offered an order while it runs to the car and boards.
            PlayerStats::instance().hailer = &character;
            closeBriefing(hud);
        } else if (process.briefingAnswer == 2) {
            process.briefingAnswer = 0;
            character.stateTimer = 0.1f;
            character.setState(Standing);
            closeBriefing(hud);
        }
        return;
    }
    const float d = distanceSqToCar(character, car);
    if (contactRadiusSq(car) > d) {
        character.setState(Killed);
        return;
    }
    if (dangerRadiusSq(car) > d) {
        character.setState(Hit);
        return;
    }
    if (d > hailRangeSq) {
        character.setState(Indignation);
        return;
    }
    character.faceTowards(car->getTransform().translation);
    if (character.finished) character.playAnimation("standing", false, 1.0f, true);
    if (d < offerRangeSq && carStoppedUpright(car) && PassengerHost::current().isDriving())
        offerOrder(character);
}

void IndignationState::enter(Character& character, Car*) {
    clearHailer(character);
    character.playPhrase("indignation");
}

void IndignationState::update(Character& character, Car*, float) {
    character.setState(Standing);
}

void HitState::enter(Character& character, Car* car) {
    reportAccident(false);
    if (car && car->root()) {
        // Knocked sideways off the car's line: faces the nearest point of it.
        const Transform& frame = car->getTransform();
        const Vector3 forward = frame.matrix.row(2);
        const Vector3 offset = character.position() - frame.translation;
        character.faceTowards(frame.translation + forward * offset.dot(forward));
    }
    character.playAnimation("springBack", true, 0.7f, true);
    character.playPhrase("springBack");
    clearHailer(character);
}

void HitState::update(Character& character, Car* car, float) {
    if (contactRadiusSq(car) > distanceSqToCar(character, car))
        character.setState(Killed);
    else if (character.finished)
        character.setState(Standing);
}

void KilledState::enter(Character& character, Car* car) {
    reportAccident(true);
    character.playAnimation("death", true, 1.0f, true);
    character.frozen = true;
    character.playPhrase("die");
    clearHailer(character);
    if (car) car->pedestrianKilled = true;
}

void ApproachCarState::enter(Character& character, Car* car) {
    character.playAnimation("run", false, 1.0f, true);
    if (car) car->inputHeld = true;
    character.snapEvery = 1;
    const Order& order = character.order;
    const int64_t allowed = Base::clockSeconds(character.allowedSeconds());
    character.baseFare = character.fare = fareFor(character.fareRate, order.time) * order.value;
    CarHUD* hud = PassengerHost::current().hud();
    if (!hud) return;
    if (!order.places.empty())
        CarHUD::setGoals(*hud, placeNames(order), order.kind == Order::AllPlaces);
    else
        CarHUD::setGoal(*hud, order.name);
    hud->tripFare = int32_t(character.fare);
    hud->tripMinutes = int32_t(allowed / 60);
    hud->tripSeconds = int32_t(allowed % 60);
    hud->destinationCaption = {1.0f, 0.5f, 0, 100, order.name, 50, true};
}

void ApproachCarState::update(Character& character, Car* car, float) {
    if (car && car->root()) character.faceTowards(car->getBoardingPoint().translation);
    const float d = distanceSqToCar(character, car);
    if (d > offerRangeSq) {
        // The car drove off: it is the player's again, and the trip's goals go with it.
        if (car) car->inputHeld = false;
        if (CarHUD* hud = PassengerHost::current().hud()) CarHUD::removeGoal(*hud, -1);
        character.setState(Indignation);
        return;
    }
    if (Settings::instance().getBool("system", "traceApproach"))
        Base::writeDiagnostic("dist = " + std::to_string(d));
    if (d < boardRangeSq) {
        Transform boarding = character.transform;
        boarding.translation = car->getBoardingPoint().translation;
        character.setTransform(boarding);
        character.setState(SitIn);
    }
}

void SitInState::enter(Character& character, Car* car) {
    if (!car || !car->root()) return;
    // On the seat, not dropped from it onto whatever lies under it: the road or the car's roof.
    character.snapEvery = 0;
    character.setTransform(car->getSeatPoint());
    character.playAnimation(car->boardAnimation, true, 1.0f, false);
    car->enterIdle();
    character.playPhrase("sit_" + character.order.zoneName);
}

void SitInState::update(Character& character, Car* car, float) {
    if (!car || !car->root()) {
        standUpWithoutCar(character);
        return;
    }
    // Kept on the seat as the car settles, as the ride keeps him; placing him also poses his
    // figure by the clip, which otherwise stays as the run to the door left it.
    character.setTransform(car->getSeatPoint());
    if (character.finished) character.setState(Ride);
}

void SitInState::exit(Character&, Car* car) {
    if (car) car->inputHeld = false;
}
