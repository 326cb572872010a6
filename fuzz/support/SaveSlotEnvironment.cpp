/*
 * Builds a game inside a temporary working folder over freshly reset process-wide state, then
 * undoes it all in reverse order.
 */
#include "fuzz/support/SaveSlotEnvironment.h"

#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"

SaveSlotEnvironment::SaveSlotEnvironment() {
    working_.emplace(folder_.path());
    GameProcess::reset();
    PlayerStats::reset();
    GameProcess::instance().catalogue = threeCars();
    game_ = std::make_unique<Game>();
}

SaveSlotEnvironment::~SaveSlotEnvironment() {
    // The game goes before the shared state it was built over is reset, and the working directory
    // moves back before folder_ deletes the folder.
    game_.reset();
    PlayerStats::reset();
    GameProcess::reset();
    working_.reset();
}

std::vector<CarCatalogEntry> SaveSlotEnvironment::threeCars() {
    std::vector<CarCatalogEntry> cars(3);
    const float tanks[3] = {40, 60, 45};
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].tankCapacity = tanks[i];
        cars[i].price = 1000 * float(i + 1);
        cars[i].fuel = 10;
        cars[i].contextName = "car_" + std::to_string(i);
        cars[i].instanceName = "car\\" + std::to_string(i);
    }
    cars[0].owned = true;
    return cars;
}
