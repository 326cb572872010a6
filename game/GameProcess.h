#pragma once

#include "core/entity/HEntity.h"
#include "game/CarCatalog.h"
#include "sound/SoundCue.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// The game's state for the whole run, outside any one game entity: the catalogue and the
// filling stations that the interface reads, their markers, and the flags that the flow, the
// screens and the passengers share. Tests start afresh with reset.
struct GameProcess {
    std::vector<CarCatalogEntry> catalogue;
    std::vector<Transform> stations;
    // The "charTargetScene" instances at the garage entrance and at each station.
    Base::RCRef<HEntity> garageMarker;
    std::vector<Base::RCRef<HEntity>> stationMarkers;
    // "carsInit" has run.
    bool carsInit = false;
    // A task briefing waits for the player's answer.
    bool briefingPending = false;
    // 1 accepted, 2 refused; the hitching passenger reads and resets it.
    int32_t briefingAnswer = 0;
    // A hitching pedestrian's briefing is up. Kept apart from briefingPending, which the game
    // clears as it writes the answer, so that the pedestrian still sees the answer.
    bool briefingOpen = false;
    // The last briefed order's condition: 1 keep the rules, 2 run over 5 pedestrians, 3 stay out
    // of the police's sight.
    int32_t orderCondition = 0;
    // The delivery places have told the zones which places lie in them.
    bool placesBound = false;
    // The drift counter as the ride score last saw it.
    float lastDriftCounter = 0;
    // The pending order's places that the big map marks: {place index, 0} each.
    std::vector<std::array<int32_t, 2>> mapPoints;
    // The HUD's blink phases: the timer readout's, then the minimap markers' of goals, map
    // points and the garage.
    float timerBlink = 1;
    float goalBlink = float(M_PI), mapPointBlink = float(M_PI), garageBlink = float(M_PI);
    // The blink phases of the garage's and the driving overlay's bars, from -1 to 1.
    float garagePulse = 1, drivingPulse = 1;

    // The driving supervision's timers and cues: they run on across levels and games.
    float autosaveCountdown = 30;
    // How long the police have had the car in full sight.
    float policeSightTimer = 0;
    // Runs from the police's first catch on; the police hint blinks by it.
    float chaseTimer = 0;
    // How long the car has had no ground under it.
    float stuckTimer = 0;
    // The blink timers of "Snos_Time", "Snos_Damage", "Snos_Critical_Damage" and "Snos_Fuel".
    float timeHintTimer = 0, damageHintTimer = 0, criticalDamageHintTimer = 0, fuelHintTimer = 0;
    // The speeding timer of the frame before, and whether the "speed" sound has been played
    // for its present rise.
    float lastSpeedingTimer = 0;
    bool speedSoundPlayed = false;
    // The looped, listener-relative "fuelEmpty" and "siren", made on first use.
    std::unique_ptr<Sound::SoundCue> fuelEmptyCue, sirenCue;

    // The catalogue's car at that index; null past its ends.
    CarCatalogEntry* catalogueEntry(int32_t index);

    // Takes the markers' scenes away and lets go of them.
    void dropMarkers();
    // Puts the stations' markers on the screen, or takes them off.
    void showStationMarkers(bool shown);

    static GameProcess& instance();
    static void reset();
};
