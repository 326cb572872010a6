#pragma once

#include "core/base/Vector3.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The arithmetic of the driving supervision, apart from the game entity: the speeding and police
// timers, the fines, what the fuel window may sell and what the towing prompt offers.
namespace DrivingRules {

// Bits of the violations pending for the police or a passenger.
constexpr int32_t redLightViolation = 8;
constexpr int32_t speedingViolation = 4;

constexpr float speedLimit = 16.7f;          // m/s
constexpr float speedingTimerMax = 5.0f;     // s
constexpr float speedingFineAfter = 4.9f;    // s, strictly more
constexpr float violationMessageTime = 2.0f; // s
constexpr float fullSightAttention = 0.99f;  // strictly more
constexpr float catchAfter = 5.0f;           // s of full sight
constexpr float stuckDelay = 0.5f;           // s without ground, strictly more
constexpr float lowFuel = 5.0f;              // litres, strictly less
constexpr float fuelPrice = 20.0f;           // roubles a litre
constexpr int32_t towingPrice = 500;
constexpr float triggerRadius = 2.0f;        // m around the garage entrance and the stations
// Where the level ends and the garage's marker stands: on Lenina's eastbound lane.
constexpr Vector3 garageEntrance{47.4f, 0.5f, 8.9f};
constexpr float promptTimeScale = 0.0001f;
constexpr float autosavePeriod = 30.0f;      // s

// The speeding timer after one frame: it rises while speeding and falls otherwise, within 0 to 5.
float nextSpeedingTimer(float timer, bool speeding, float delta);

// Whether speeding that long becomes a fine: more than 4.9 s, beyond what frame times summed in
// floats overshoot by.
bool speedingFinable(float speedingTimer);

// The police's sight timer after one frame of the attention; it stays within 0 to 5 so that the
// police bar keeps inside its frame. True when the car is caught in this frame.
bool watchByPolice(float& sightTimer, float attention, float delta);

struct Fine {
    int32_t violation;
    std::u16string_view text;
    int32_t amount;
};

// The one pending violation a catch fines: the red light before speeding; none when nothing is.
std::optional<Fine> fineFor(int32_t pendingViolations);

// The litres the fuel window offers after one press of "more": one more, but no more than the
// tank takes nor than the money pays for.
float moreLitres(float litresToBuy, float fuel, float tankCapacity, int32_t money);
// The fuel after the litres are poured in: never above the tank, which the sum of the fuel and
// the tank's free volume may pass by a float step.
float fuelAfterBuying(float fuel, float litres, float tankCapacity);
// After one press of "less": one fewer, not below 0.
float fewerLitres(float litresToBuy);
// What the chosen litres cost: the whole roubles of litres x 20.
int32_t litresPrice(float litres);

// Why the towing prompt opens; the first two tow to the garage, the last to a filling station.
enum class TowingCause { stuck, asked, noFuel };

// The prompt's text and its buttons for that cause and money.
struct TowingOffer {
    std::u16string_view text;
    bool yesShown;
    bool noShown;
};
TowingOffer towingOffer(TowingCause cause, int32_t money);

// What a click of the prompt's button "yes" (0) or "no" (1) leads to.
enum class TowingOutcome { toGarage, toStation, carLost };
TowingOutcome towingOutcome(bool outOfFuel, int32_t money, int32_t button);

}  // namespace DrivingRules
