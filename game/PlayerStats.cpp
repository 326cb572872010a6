#include "game/PlayerStats.h"

PlayerStats& PlayerStats::instance() {
    static PlayerStats stats;
    return stats;
}

void PlayerStats::reset() {
    instance() = PlayerStats();
}
