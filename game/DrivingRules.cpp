/*
 * Computes timers, fines, fuel sales and towing choices from the values passed in. The caller
 * keeps the timers, fuel and money and stores the results; no state lives here between calls, and
 * only watchByPolice writes to an argument, the sight timer.
 */
#include "game/DrivingRules.h"

#include <algorithm>
#include <cmath>

namespace DrivingRules {

float nextSpeedingTimer(float timer, bool speeding, float delta) {
    // The timer falls as fast as it rises: 3 s of speeding and then 1 s within the limit leave 2
    // s.
    return std::clamp(speeding ? timer + delta : timer - delta, 0.0f, speedingTimerMax);
}

bool speedingFinable(float speedingTimer) {
    constexpr float roundingAllowance = 1e-4f;
    // The resulting threshold of 4.9001 still lies below the timer's cap of 5, so it can be
    // reached.
    return speedingTimer > speedingFineAfter + roundingAllowance;
}

bool watchByPolice(float& sightTimer, float attention, float delta) {
    if (attention > fullSightAttention) {
        sightTimer = std::min(sightTimer + delta, catchAfter);
        // The cap above equals the threshold, so this stays true for as long as full sight lasts.
        return sightTimer >= catchAfter;
    }
    sightTimer = std::max(sightTimer - delta, 0.0f);
    return false;
}

std::optional<Fine> fineFor(int32_t pendingViolations) {
    // A mask of 12 holds both bits and yields the 300 fine alone; the returned violation names the
    // bit it answers.
    if (pendingViolations & redLightViolation)
        return Fine{redLightViolation, u"Штраф за проезд на запрещающий сигнал светофора 300", 300};
    if (pendingViolations & speedingViolation)
        return Fine{speedingViolation, u"Штраф за превышение скорости 100", 100};
    return std::nullopt;
}

float moreLitres(float litresToBuy, float fuel, float tankCapacity, int32_t money) {
    const float freeVolume = std::max(tankCapacity - fuel, 0.0f);
    // The least of three limits: with 10 litres chosen, 30 free and 150 roubles, min(11, 30, 7.5)
    // gives 7.5.
    return std::min({litresToBuy + 1.0f, freeVolume, float(money) / fuelPrice});
}

float fuelAfterBuying(float fuel, float litres, float tankCapacity) {
    // The inner max keeps a tank that is already overfull from losing fuel: 52 litres in a tank of
    // 50 stay 52.
    return std::min(fuel + litres, std::max(tankCapacity, fuel));
}

float fewerLitres(float litresToBuy) {
    return std::max(litresToBuy - 1.0f, 0.0f);
}

int32_t litresPrice(float litres) {
    // Rounded down: 7.53 litres come to 150.6 roubles and cost 150.
    return int32_t(std::floor(litres * fuelPrice));
}

TowingOffer towingOffer(TowingCause cause, int32_t money) {
    static constexpr std::u16string_view toGarage =
        u"эвакуировать[да] за 500 руб или потерять автомобиль[нет], ESC - отмена?";
    // Short of money, the prompt shows a single button: "no" when stuck, "yes" for the other two
    // causes.
    const bool affordable = money >= towingPrice;
    switch (cause) {
    case TowingCause::stuck:
        if (affordable) return {toGarage, true, true};
        return {u"нехватка средств для эвакуирования. Автомобиль потерян!", false, true};
    case TowingCause::asked:
        if (affordable) return {toGarage, true, true};
        return {u"нехватка средств для эвакуирования. Потерять автомобиль[да]?", true, false};
    case TowingCause::noFuel:
        if (affordable)
            return {u"Бензин закончился! Эвакуировать[да] за 500 руб или потерять автомобиль[нет]?",
                    true, true};
        return {u"Бензин закончился! Нехватка средств для эвакуирования. Автомобиль потерян",
                true, false};
    }
    return {toGarage, true, true};
}

TowingOutcome towingOutcome(bool outOfFuel, int32_t money, int32_t button) {
    // Money is tested again because a prompt without enough of it may still show "yes", which then
    // only confirms the loss.
    if (button != 0 || money < towingPrice) return TowingOutcome::carLost;
    return outOfFuel ? TowingOutcome::toStation : TowingOutcome::toGarage;
}

}  // namespace DrivingRules
