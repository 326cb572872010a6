#pragma once

#include "fuzz/support/ScratchFolder.h"
#include "game/CarCatalog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Game;

// A game entity in a scratch game folder (the working directory while it lives) with a catalogue
// of three cars, whose tanks hold 40, 60 and 45 litres; the player's progress and the catalogue
// start afresh, and are reset again afterwards.
class SaveSlotEnvironment {
public:
    SaveSlotEnvironment();
    ~SaveSlotEnvironment();
    SaveSlotEnvironment(const SaveSlotEnvironment&) = delete;
    SaveSlotEnvironment& operator=(const SaveSlotEnvironment&) = delete;

    Game& game() const { return *game_; }
    // The game folder's path of a file.
    std::string operator/(const std::string& name) const { return folder_ / name; }

    static std::vector<CarCatalogEntry> threeCars();

private:
    ScratchFolder folder_;
    std::optional<WorkingFolder> working_;
    std::unique_ptr<Game> game_;
};
