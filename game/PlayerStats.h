#pragma once

#include <cstdint>

class Character;
struct SaveGame;

// The player's progress, made on first use.
struct PlayerStats {
    float playTime = 0;  // seconds of driving
    int32_t money = 0;   // roubles
    // Every fare so far; the orders offered follow it.
    int32_t earned = 0;
    // Scales the time an order allows and divides its fare rate.
    float tariffFactor = 2.5f;
    // The one pedestrian hailing the car, or the accepted one until its ride ends; not saved.
    Character* hailer = nullptr;
    // 0, 1 or 2: the garage variant, the music and the icons.
    int32_t character = 0;

    // Values 1 to 5 of a save: tariff factor, money, earned, character and play time; reading
    // leaves hailer as it is.
    void write(SaveGame& save) const;
    void read(const SaveGame& save);

    static PlayerStats& instance();
    // The first values again: a new game starts from them.
    static void reset();
};
