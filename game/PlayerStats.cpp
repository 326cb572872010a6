/*
 * Keeps the one shared progress record and copies its saved fields to and from a SaveGame.
 */
#include "game/PlayerStats.h"

#include "game/SaveGame.h"

PlayerStats& PlayerStats::instance() {
    static PlayerStats stats;
    return stats;
}

void PlayerStats::reset() {
    // Assigns over the same object, so references taken from instance() stay valid; hailer becomes
    // null too.
    instance() = PlayerStats();
}

void PlayerStats::write(SaveGame& save) const {
    save.tariffFactor = tariffFactor;
    save.money = money;
    save.earned = earned;
    save.character = character;
    save.playTime = playTime;
}

void PlayerStats::read(const SaveGame& save) {
    tariffFactor = save.tariffFactor;
    money = save.money;
    earned = save.earned;
    character = save.character;
    playTime = save.playTime;
}
