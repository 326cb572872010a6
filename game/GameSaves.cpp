/*
 * Moves a game between the running state and a save slot. Saving first puts the bound car's live
 * damage into its catalogue entry, then gathers statistics, cars, hint flags and the car index
 * into a SaveGame and writes it as text. Loading parses a slot whole before takeSave spreads it
 * back. Cars are matched by their place in the catalogue.
 */
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/res/HostFile.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/SaveFile.h"

#include <sstream>

namespace {

std::vector<float> tankCapacities() {
    std::vector<float> tanks;
    for (const CarCatalogEntry& car : GameProcess::instance().catalogue)
        tanks.push_back(car.tankCapacity);
    return tanks;
}

// The bound car's damage becomes the text of its own catalogue entry.
void keepBoundCarDamage() {
    // Entries are matched by address, not by value: the entry that the shared state points to
    // takes the text. Without a bound car nothing changes.
    const CarSharedState& shared = CarSharedState::instance();
    if (!shared.playerCar) return;
    for (CarCatalogEntry& entry : GameProcess::instance().catalogue)
        if (static_cast<CarCatalogueValues*>(&entry) == shared.catalogue) {
            std::ostringstream damage;
            shared.playerCar->writeDamage(damage);
            entry.damageText = damage.str();
        }
}

}  // namespace

std::optional<SaveGame> Game::readSlot(int32_t slot) {
    const std::optional<std::string> text = readSaveFile(slot);
    if (!text) return std::nullopt;
    try {
        return SaveGame::parse(*text, tankCapacities());
    } catch (const Base::Errors::Unknown& damage) {
        // The parser sees only the text, so the slot's host path is added here for loadGame's
        // diagnostic.
        throw Base::Errors::Simple(hostPath(saveSlotPath(slot)) + ": " + damage.message());
    }
}

SaveGame Game::makeSave() const {
    SaveGame save;
    PlayerStats::instance().write(save);
    for (const CarCatalogEntry& car : GameProcess::instance().catalogue)
        save.cars.push_back({car.owned, car.fuel, car.condition, car.damageText});
    save.briefingExplained = briefingExplained;
    save.hintShown = hintShown;
    save.carIndex = carIndex;
    return save;
}

void Game::takeSave(const SaveGame& save) {
    PlayerStats::instance().read(save);
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    // The shorter list sets the end: with 3 saved cars and 5 in the catalogue, entries 3 and 4
    // keep their values.
    for (size_t i = 0; i < catalogue.size() && i < save.cars.size(); ++i) {
        catalogue[i].owned = save.cars[i].owned;
        catalogue[i].fuel = save.cars[i].fuel;
        catalogue[i].condition = save.cars[i].condition;
        catalogue[i].damageText = save.cars[i].damageText;
    }
    briefingExplained = save.briefingExplained;
    hintShown = save.hintShown;
    carIndex = save.carIndex;
    // The car of the game given up keeps its damage to itself: the next level start reads the
    // loaded text rather than writing the live car's over it.
    previousCarIndex = -1;
}

bool Game::saveGame(int32_t slot) {
    return storeSave(slot, true);
}

void Game::autosave() {
    // Only the first of a run of failures is reported; a save that succeeds, to this slot or
    // another, clears the flag.
    if (!storeSave(autosaveSlot, !autosaveFailing_)) autosaveFailing_ = true;
}

bool Game::storeSave(int32_t slot, bool reportFailure) {
    // Must come before makeSave, which copies the damage texts from the catalogue.
    keepBoundCarDamage();
    try {
        writeSaveFile(slot, makeSave().format());
    } catch (const Base::Errors::Unknown& failure) {
        if (reportFailure)
            Base::writeDiagnostic("Game: the game is not saved: " + failure.message());
        return false;
    }
    autosaveFailing_ = false;
    return true;
}

Game::SlotLoad Game::loadGame(int32_t slot) {
    std::optional<SaveGame> save;
    try {
        save = readSlot(slot);
    } catch (const Base::Errors::Unknown& damage) {
        Base::writeDiagnostic("Game: the save is damaged and not loaded: " + damage.message());
        return SlotLoad::damaged;
    }
    if (!save) return SlotLoad::empty;
    // Reached only with a fully parsed save, so an empty or damaged slot leaves the running game
    // as it was.
    takeSave(*save);
    return SlotLoad::loaded;
}
