#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Everything a save slot holds, as one line of words: the player's progress, each catalogue
// car's state, the game's one-time flags and the current car. Reading makes a whole record or
// refuses the text, so a damaged file never reaches the live game.
struct SaveGame {
    struct Car {
        bool owned = false;
        float fuel = 0;       // litres
        float condition = 1;  // 1 intact
        // One digit per damage piece of the car; empty when it has none.
        std::string damageText;

        bool operator==(const Car&) const = default;
    };

    float tariffFactor = 2.5f;
    int32_t money = 0;
    int32_t earned = 0;
    int32_t character = 0;
    float playTime = 0;     // seconds
    std::vector<Car> cars;  // in catalogue order
    std::array<bool, 4> briefingExplained{};
    std::array<bool, 11> hintShown{};
    int32_t carIndex = 0;

    bool operator==(const SaveGame&) const = default;

    // The slot file's text: each value followed by one space, two after a condition, none after
    // the car index; floats with 9 significant digits.
    std::string format() const;
    // The record the text holds for a catalogue of these tank capacities (one per car), or
    // Base::Errors::Simple naming the first word that does not fit. Files of six-digit floats
    // read as well.
    static SaveGame parse(std::string_view text, std::span<const float> tankCapacities);
};
