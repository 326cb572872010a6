// The driving state's supervision of the ride, one frame at a time.
#include "app/Application.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameHints.h"
#include "game/GameProcess.h"
#include "game/GarageRules.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "physics/SnapToGround.h"
#include "render/ITransform.h"
#include "render/SceneMgr.h"
#include "sound/SoundLock.h"
#include "traffic/PDDCore.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using namespace DrivingRules;

namespace {

// The one-time hints, by their flags' places.
enum Hint : size_t {
    // These values index hintShown, which holds 11 flags, so 10 is the last place that exists; a
    // new hint needs both a free place and room in that array.
    timeHint = 3,
    rulesHint = 4,
    damageHint = 5,
    speedHint = 6,
    criticalDamageHint = 7,
    policeHint = 9,
    fuelHint = 10,
};

// The HUD is looked up by name on each call, so no reference to it is kept between frames; without
// an entity manager or a HUD the attention is 0, which reads as unseen.
float policeAttention() {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<CarHUD> hud =
        entities ? entityAs<CarHUD>(HEntity::entityOf(entities->find(Base::Name("glob\\CarHUD"))))
                 : nullptr;
    return hud ? hud->policeAttention : 0;
}

// The looped, listener-relative cue of the sound, made the first time.
Sound::SoundCue& loopedCue(std::unique_ptr<Sound::SoundCue>& cue, const char* sound) {
    // The caller's pointer owns the cue and keeps it between frames, so looping and relative mode
    // are set just once. The reference returned is good only while that pointer holds the cue.
    if (!cue) {
        cue = std::make_unique<Sound::SoundCue>(sound);
        cue->enableLoop();
        cue->enableRelative();
    }
    return *cue;
}

// A hint that blinks while its condition holds. When the condition ends before the hint's time
// is up (a passenger gets out, the tank is filled) the hint goes rather than stand frozen, and
// blinks on when the condition returns.
void blinkWhile(bool condition, GUI::BaseComponent* hint, float& timer, bool& shown,
                float duration, float delta) {
    if (condition)
        blinkHint(hint, timer, shown, duration, delta);
    else if (!shown)
        WindowFill::setShown(hint, false);
}

void setBarWidth(GUI::BaseComponent* bar, float width) {
    if (bar) bar->setSize(width, 45);
}

// Without a marker node or a scene manager this does nothing, yet drive still sets
// garageMarkerShown afterwards, so the entrance works with or without a visible marker.
void showGarageMarker() {
    const Base::RCRef<HEntity>& marker = GameProcess::instance().garageMarker;
    auto node = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker));
    if (node && SceneMgr::instance()) SceneMgr::instance()->addScene(*node, 0, 0, 0, 4);
}

}  // namespace

// The steps run in a fixed order, and a fine, a stuck car, a request for towing or the garage
// entrance returns at once, so a later step cannot open its own window over the one just opened.
// What must happen in each driving frame therefore belongs before the first of these returns.
void Game::drive(float delta) {
    GameProcess& process = GameProcess::instance();
    const Base::RCRef<Car> car = getCar();
    CarCatalogEntry* entry = process.catalogueEntry(carIndex);
    GUI::BaseComponent* overlay = windows.overlay;
    InputMap& input = Application::instance()->inputMap();

    process.autosaveCountdown -= delta;
    if (process.autosaveCountdown <= 0) {
        // The countdown restarts before the save and whatever its outcome, so a failing save is
        // tried again after a full period and not in every frame.
        process.autosaveCountdown = autosavePeriod;
        autosave();
    }

    blinkWhile(CarSharedState::instance().currentPassenger != nullptr,
               WindowFill::child(WindowFill::child(overlay, "char"), "Snos_Time"),
               process.timeHintTimer, hintShown[timeHint], 15, delta);
    if (rulesHintTimer > 0)
        blinkHint(WindowFill::child(overlay, "Snos_PDD"), rulesHintTimer, hintShown[rulesHint], 10,
                  delta);
    blinkWhile(entry && entry->condition < 1.0f, WindowFill::child(overlay, "Snos_Damage"),
               process.damageHintTimer, hintShown[damageHint], 15, delta);
    blinkWhile(entry && isCriticalCondition(entry->condition, carIndex),
               WindowFill::child(overlay, "Snos_Critical_Damage"), process.criticalDamageHintTimer,
               hintShown[criticalDamageHint], 15, delta);
    blinkWhile(entry && entry->fuel < lowFuel, WindowFill::child(overlay, "Snos_Fuel"),
               process.fuelHintTimer, hintShown[fuelHint], 15, delta);

    PlayerStats::instance().playTime += delta;

    {
        // The lock is held from making the cue to starting it, so the isPlaying test and the play
        // are one step for other holders of the lock. The cue is only started here; buyFuel stops
        // it once the tank is back at lowFuel or above.
        std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
        if (entry && entry->fuel < lowFuel) {
            Sound::SoundCue& fuelEmpty = loopedCue(process.fuelEmptyCue, "fuelEmpty");
            if (!fuelEmpty.isPlaying()) fuelEmpty.play();
        }
    }

    const float attention = policeAttention();
    const bool caught = watchByPolice(process.policeSightTimer, attention, delta);
    setBarWidth(WindowFill::child(overlay, "gai"), process.policeSightTimer * 25.6f);

    // A blink timer of 0 means idle, so a tiny positive value is enough to start the hint below.
    // Testing for 0 keeps a hint already under way from being restarted while the car stays in
    // sight.
    if (caught && process.chaseTimer == 0) process.chaseTimer = 0.001f;
    if (process.chaseTimer > 0)
        blinkHint({WindowFill::child(overlay, "Snos_GAI"),
                   WindowFill::child(overlay, "Snos_Radar")},
                  process.chaseTimer, hintShown[policeHint], 10, delta);

    {
        std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
        Sound::SoundCue& siren = loopedCue(process.sirenCue, "siren");
        if (attention > 0) {
            // The volume is set again in each frame, so the siren follows the attention while it
            // plays: 3 gives 0.5, 1.5 gives 0.25.
            siren.setVolume(attention / 6);
            if (!siren.isPlaying()) siren.play();
        } else if (siren.isPlaying()) {
            siren.stop();
        }
    }

    std::vector<std::string> ruleIds;
    if (car) {
        // The rules are updated before they are drained, so a violation found in this frame is
        // handled in this frame. Of the drained names only "semaphore" is used here.
        updatePddPlayerCar(delta, car.get());
        drainPddViolations(ruleIds);
    }
    const bool redLight = std::find(ruleIds.begin(), ruleIds.end(), "semaphore") != ruleIds.end();
    // Without a car or its model the speed counts as within the limit, which lets speedingTimer
    // below be stepped in either case.
    const bool speeding = car && car->model && car->model->driveLine.roadSpeed() > speedLimit;

    // Old violations expire before new ones are recorded; the other way round, a violation found
    // in this frame could be wiped before the police check sees it. The message and
    // pendingViolations share this one timer, so they lapse together.
    violationMessageTimer -= delta;
    if (violationMessageTimer <= 0) {
        violationMessageTimer = 0;
        pendingViolations = 0;
        WindowFill::setText(overlay, "pdd", u"");
        WindowFill::setVisible(overlay, "pdd_back", false);
    }

    if (speeding || redLight) {
        violationMessageTimer = violationMessageTime;
        // Speeding in the same frame hides the red light: its message wins and the light is not
        // recorded.
        if (speeding) {
            WindowFill::setText(overlay, "pdd", u"превышение скорости");
        } else {
            WindowFill::setText(overlay, "pdd", u"проезд на красный свет");
            pendingViolations |= redLightViolation;
        }
        WindowFill::setVisible(overlay, "pdd_back", true);
    }

    // The message above appears at once, but the speeding bit is set only when the timer reaches
    // the finable length, so a short burst of speed warns without becoming a violation.
    speedingTimer = nextSpeedingTimer(speedingTimer, speeding, delta);
    if (speedingFinable(speedingTimer)) pendingViolations |= speedingViolation;
    setBarWidth(WindowFill::child(overlay, "speedLimit"), speedingTimer * 124.4f);

    // The small step only lifts the timer off 0 so that the hint starts blinking; from then on it
    // goes on even if the car slows down.
    if (speedingTimer > 0) speedingHintTimer += 0.0001f;
    if (speedingHintTimer > 0)
        blinkHint(WindowFill::child(overlay, "Snos_Speed"), speedingHintTimer,
                  hintShown[speedHint], 10, delta);

    if (caught) {
        // The copy keeps the bits as they were when caught. With both violations pending (4 + 8 =
        // 12), a fine for 4 leaves 8 in pendingViolations, and the tests below must still see the
        // 4 to reset speedingTimer.
        const int32_t pending = pendingViolations;
        if (const std::optional<Fine> fine = fineFor(pending)) {
            chargeFine(fine->text, fine->amount);
            pendingViolations &= ~fine->violation;
        }
        if (pending & speedingViolation) speedingTimer = 0;
        if (pending != 0) {
            process.policeSightTimer = 0;
            // With the message timer at 0, the next driving frame clears the message and any bits
            // the fine left over, so one stop by the police brings one fine.
            violationMessageTimer = 0;
        }
        // The fine window is up: nothing further may take its place in this frame.
        if (state != Driving) return;
    } else if (!(CarSharedState::instance().currentPassenger && process.orderCondition == 1)) {
        // Speeding builds up to a fine only during a ride that must keep the rules.
        speedingTimer = 0;
    }

    // The comparison comes after the resets above, so a timer put back from a positive value to 0
    // counts as falling and re-arms the sound. While the timer keeps rising, the sound plays once.
    if (speedingTimer > process.lastSpeedingTimer && !process.speedSoundPlayed) {
        playUiSound("speed");
        process.speedSoundPlayed = true;
    } else if (speedingTimer < process.lastSpeedingTimer) {
        process.speedSoundPlayed = false;
    }
    process.lastSpeedingTimer = speedingTimer;

    showMoney();
    if (!car) return;
    // This lifts the pause that the stuck branch below sets, so the car moves again once driving
    // resumes.
    car->paused = false;

    ::Transform ground = car->getTransform();
    // The test works on a copy of the transform, so the car itself is not moved; only success or
    // failure counts. One frame with ground found resets the timer, so stuckDelay has to pass
    // without a break.
    if (!snapToGround(ground)) {
        process.stuckTimer += delta;
        if (process.stuckTimer > stuckDelay) {
            openEvacuationPrompt(TowingCause::stuck);
            car->paused = true;
            return;
        }
    } else {
        process.stuckTimer = 0;
    }

    // While a briefing waits, "menuESC" declines the order; only without one does it ask for
    // towing. "menuEnter" is read first and wins if both come in the same frame. The answer is
    // left in briefingAnswer as 1 for accepted or 2 for declined.
    if (process.briefingPending) {
        const bool accepted = input.wasTriggered("menuEnter", true);
        if (accepted || input.wasTriggered("menuESC", true)) {
            if (gameInterface) gameInterface->selectScreen("game");
            process.briefingPending = false;
            input.setCursorVisible(false);
            car->inputHeld = false;
            car->paused = false;
            process.briefingAnswer = accepted ? 1 : 2;
            if (!accepted) {
                WindowFill::setVisible(overlay, "task_back", false);
                WindowFill::setText(overlay, "task", u"");
            }
        }
    } else if (input.wasTriggered("menuESC", false)) {
        openEvacuationPrompt(TowingCause::asked);
        car->inputHeld = true;
        return;
    }

    const Vector3 position = car->getTransform().translation;
    const bool atEntrance = (position - garageEntrance).length() < triggerRadius;
    // garageMarkerShown also arms the entrance. It starts false and is set only once the car is
    // outside triggerRadius, so a car that begins its drive at the entrance is not sent straight
    // back into the garage.
    if (atEntrance && garageMarkerShown) {
        garageMarkerShown = false;
        enterGarage();
        return;
    }
    if (!atEntrance && !garageMarkerShown) {
        showGarageMarker();
        garageMarkerShown = true;
    }

    const std::vector<Transform>& stations = process.stations;
    const auto station = std::find_if(stations.begin(), stations.end(), [&](const Transform& at) {
        return (position - at.translation).length() < triggerRadius;
    });
    if (station != stations.end()) {
        // closeFuelWindow leaves atStation true, which keeps the window from opening again while
        // the car still stands within the radius. Driving out of it clears the flag for the next
        // visit.
        if (!atStation) {
            car->inputHeld = true;
            if (gameInterface) gameInterface->selectScreen("fuel");
            input.setCursorVisible(true);
            state = FuelStation;
            litresToBuy = 0;
            showFuelWindow();
        }
    } else {
        atStation = false;
        // An empty tank is looked at only away from the stations, so a car that rolls into one on
        // its last drop can still buy fuel.
        if (entry && entry->fuel == 0) {
            openEvacuationPrompt(TowingCause::noFuel);
            car->inputHeld = true;
        }
    }
}
