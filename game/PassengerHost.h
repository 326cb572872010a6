#pragma once

#include "game/Place.h"

#include <cstdint>
#include <string>

class CarHUD;

// The whole figures of a delivery's results window: its parts, and the fare paid as its total.
struct RideResults {
    int32_t baseFare = 0;
    int32_t speedBonus = 0;
    int32_t driftBonus = 0;
    int32_t allowedSeconds = 0;
    int32_t usedSeconds = 0;
    int32_t timeBonus = 0;
    int32_t paid = 0;
};

// What the pedestrians need of the game. The game's own answers from the live game entity;
// tests put a fake in its place.
class PassengerHost {
public:
    virtual ~PassengerHost() = default;

    virtual bool isDriving() = 0;
    // "glob\CarHUD"; null when there is none.
    virtual CarHUD* hud() = 0;
    // The player's car: its catalogue index, its condition (1 intact) and its third name.
    virtual int32_t carIndex() = 0;
    virtual float carCondition() = 0;
    virtual std::string carKey() = 0;
    virtual void showTaskBriefing(const Order& order, int32_t money) = 0;
    virtual void showResults(const RideResults& results) = 0;
    virtual void showFinesResult(const std::u16string& text, int32_t fine) = 0;
    // Violations not yet fined or counted: 2, 4 and 8 are those a passenger counts.
    virtual int32_t pendingViolations() = 0;
    // A passenger counted a violation: the rules hint starts, the mark "ruleCount<mark>" shows,
    // the stapler sounds, and the pending violations with their timers are cleared.
    virtual void countViolation(int32_t mark) = 0;
    virtual void playUiSound(const std::string& name) = 0;

    static PassengerHost& current();
    // Null puts the game's own back.
    static void set(PassengerHost* host);
};
