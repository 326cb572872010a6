#include "tools/soak/SoakPlayer.h"

#include "builder/CityPlan.h"
#include "car/Car.h"
#include "core/base/Errors.h"
#include "core/res/ResourceMgr.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "traffic/AIBubble.h"
#include "ui/Button.h"
#include "ui/ListBox.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t ownCar = 0;
constexpr int32_t otherCar = 1;
// The main menu's buttons, by name.
const char* const playButton = "0";
const char* const loadButton = "1";
const char* const saveButton = "2";
// The garage's button back to the main menu, by tag.
constexpr int32_t garageBackButton = 7;
// What the menu's frames take to let go of the garage's and the level's last draws.
constexpr int32_t settleSeconds = 4;

float streetLine(const char* name) {
    for (const Builder::CityStreet& street : Builder::CityPlan::sample().streets)
        if (street.name == name)
            return street.from.x == street.to.x ? street.from.x : street.from.y;
    throw Base::Errors::Simple(std::string("the city has no street \"") + name + "\"");
}

// Keeping to the right-hand lanes: from the start east on Lenina, north on Tolstogo, east on
// Pushkina, south on Chekhova and west on Lenina, then right onto the garage's forecourt to its
// entrance. The start lies in one district, the garage in another, and the two northern
// stretches in the two others. Each turn is made where the two lanes cross, so that a right turn
// keeps off the corner's pavement.
std::vector<Vector2> districtsRoute() {
    const float lane = Builder::CityPlan::streetWidth / 4;
    const float out = 20;  // how far along the new street the turn aims
    const float lenina = streetLine("Lenina"), pushkina = streetLine("Pushkina");
    const float tolstogo = streetLine("Tolstogo"), chekhova = streetLine("Chekhova");
    const Vector3 entrance = Builder::CityPlan::garageEntrance;
    const Builder::CityGarage& garage = Builder::CityPlan::chosen().garage;
    // The lines of the four lanes the route takes after the start's.
    const float northX = tolstogo + lane, eastZ = pushkina - lane;
    const float southX = chekhova - lane, westZ = lenina + lane;
    return {{northX, lenina - lane}, {northX, lenina - lane + out},
            {northX, eastZ},         {northX + out, eastZ},
            {southX, eastZ},         {southX, eastZ - out},
            {southX, westZ},         {southX - out, westZ},
            {garage.mouth.x + out / 2, westZ}, garage.mouth - garage.front * 3,
            {entrance.x, entrance.z}};
}

GUI::BaseComponent* childTagged(GUI::BaseComponent* window, int32_t tag) {
    if (!window) return nullptr;
    for (GUI::BaseComponent* child : window->children())
        if (dynamic_cast<GUI::Button*>(child) && child->tag() == tag) return child;
    return nullptr;
}

}  // namespace

PlayResult SoakPlayer::begin() {
    if (PlayResult started = play_.startNewGame(0, true); !started) return started;
    // The scripted player's stake: the second car and a tow for every cycle of a long run.
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (catalogue.size() <= size_t(otherCar))
        return PlayResult::failed("the catalogue has no second car");
    PlayerStats::instance().money = 1000000;
    if (PlayResult chosen = chooseCar(otherCar); !chosen) return chosen;
    if (PlayResult bought = play_.click(play_.game().windows.playButton); !bought) return bought;
    if (!catalogue[size_t(otherCar)].owned)
        return PlayResult::failed("the second car was not bought, " + play_.where());
    return chooseCar(ownCar);
}

PlayResult SoakPlayer::cycle(int64_t number) {
    if (play_.state() == MainMenu)
        if (PlayResult opened = play_.click("main_menu", playButton); !opened) return opened;
    fillTheTanks();
    if (PlayResult driven = driveThroughTheDistricts(); !driven) return driven;
    if (PlayResult towed = driveTheOtherCarAndTow(); !towed) return towed;
    if (PlayResult chosen = chooseCar(ownCar); !chosen) return chosen;
    if (PlayResult kept = saveAndLoad(number); !kept) return kept;
    return settleInTheMenu();
}

void SoakPlayer::fillTheTanks() {
    for (CarCatalogEntry& car : GameProcess::instance().catalogue)
        if (car.owned) car.fuel = car.tankCapacity;
}

PlayResult SoakPlayer::startLevel() {
    if (PlayResult started = play_.playLevel(); !started) return started;
    if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
    return PlayResult::done();
}

PlayResult SoakPlayer::driveThroughTheDistricts() {
    if (PlayResult started = startLevel(); !started) return started;
    if (PlayResult driven = play_.driveTo(districtsRoute(), 240); !driven) return driven;
    return play_.runUntil([&] { return play_.state() == InGarage; }, 5, "the garage");
}

PlayResult SoakPlayer::driveTheOtherCarAndTow() {
    if (PlayResult chosen = chooseCar(otherCar); !chosen) return chosen;
    if (PlayResult started = startLevel(); !started) return started;
    // A short way east from the start, then the tow truck back to the garage.
    const ::Transform& start = play_.car()->getTransform();
    if (PlayResult driven = play_.driveTo({{start.translation.x + 60, start.translation.z}});
        !driven)
        return driven;
    if (PlayResult pressed = play_.press("menuESC"); !pressed) return pressed;
    if (PlayResult prompt =
            play_.runUntil([&] { return play_.state() == EvacuationPrompt; }, 1, "the tow prompt");
        !prompt)
        return prompt;
    if (PlayResult towed = play_.click("evacuator", "yes"); !towed) return towed;
    return play_.runUntil([&] { return play_.state() == InGarage; }, 1, "the garage");
}

PlayResult SoakPlayer::chooseCar(int32_t index) {
    return play_.click("garage", std::to_string(index));
}

PlayResult SoakPlayer::throughTheSlotList(const char* menuButton, int32_t slot) {
    Game& game = play_.game();
    if (PlayResult back = play_.click(childTagged(game.windows.garageWindow, garageBackButton));
        !back)
        return back;
    if (PlayResult opened = play_.click("main_menu", menuButton); !opened) return opened;
    auto* list = dynamic_cast<GUI::ListBox*>(
        game.windows.loadSaveWindow ? game.windows.loadSaveWindow->findChild("loadSave") : nullptr);
    if (!list || size_t(slot) >= list->items().size())
        return PlayResult::failed("the slot list has no row " + std::to_string(slot));
    if (PlayResult clicked = play_.click(list->items()[size_t(slot)]); !clicked) return clicked;
    if (play_.state() != InGarage)
        return PlayResult::failed("slot " + std::to_string(slot) +
                                  " did not lead back to the garage, " + play_.where());
    return PlayResult::done();
}

PlayResult SoakPlayer::saveAndLoad(int64_t cycle) {
    // Three slots in turn, past the first; the load takes the one saved a cycle before.
    const auto slotOf = [](int64_t turn) { return 1 + int32_t(turn % 3); };
    const int32_t saveSlot = slotOf(cycle);
    const int32_t loadSlot = cycle == 0 ? saveSlot : slotOf(cycle - 1);
    if (PlayResult stored = throughTheSlotList(saveButton, saveSlot); !stored) return stored;
    saved_[saveSlot] = play_.game().makeSave();
    // A change the load must undo.
    PlayerStats::instance().money += 1;
    if (PlayResult loaded = throughTheSlotList(loadButton, loadSlot); !loaded) return loaded;
    if (!(play_.game().makeSave() == saved_[loadSlot]))
        Base::writeDiagnostic("soak: slot " + std::to_string(loadSlot) +
                              " did not give back what was saved");
    return PlayResult::done();
}

PlayResult SoakPlayer::settleInTheMenu() {
    if (PlayResult back = play_.click(childTagged(play_.game().windows.garageWindow,
                                                  garageBackButton));
        !back)
        return back;
    play_.frames(settleSeconds * 60);
    ResourceMgr::instance().waitAll("");
    play_.frames(1);
    ResourceMgr::instance().waitAll("");
    ResourceMgr::instance().releaseLoaderReferences();
    return PlayResult::done();
}
