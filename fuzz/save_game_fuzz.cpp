// A slot file loaded as the game loads it, over a catalogue of three cars: a refused file
// changes nothing, and a loaded one saves back to the same values.
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/SaveSlotEnvironment.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/SaveFile.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<SaveSlotEnvironment> environment;
    Game& game = environment->game();
    writeFileBytes(*environment / "save/player0.asg", std::span(data, size));
    const SaveGame before = game.makeSave();
    if (game.loadGame(0) != Game::SlotLoad::loaded) {
        if (game.makeSave() != before) __builtin_trap();
        return 0;
    }
    std::vector<float> tanks;
    for (const CarCatalogEntry& car : GameProcess::instance().catalogue)
        tanks.push_back(car.tankCapacity);
    const SaveGame loaded = game.makeSave();
    if (SaveGame::parse(loaded.format(), tanks) != loaded) __builtin_trap();
    return 0;
}
