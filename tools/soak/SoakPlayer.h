#pragma once

#include "game/SaveGame.h"
#include "tools/play/ScriptedPlay.h"

#include <cstdint>
#include <map>

// The scripted player of the soak on the game's own flow. It starts a new game and buys a second
// car, then plays cycles: from the main menu to the garage, the tanks filled (the soak is about
// what lives, not about fuel), its own car through the four districts back into the garage, the
// second car to the level start and a tow back, its own car chosen again, a save to a slot and
// the load of another through the main menu, and back to the menu. Each cycle ends at its point
// of measure there, nothing left to load: no scene is drawn, and the view the level's detail
// follows is the showroom camera's last, always within a few metres of the city's centre, where
// the four districts meet, so every location stands at the same detail. (In the garage the
// camera circles the car and the shadow maps follow what it sees.) The ambient traffic is held
// still from each level start on, as the drives hold it: it goes on moving in the garage and the
// menus, and which of its cars stand near the view, each with the shadow maps of its scene,
// would otherwise differ from cycle to cycle.
class SoakPlayer {
public:
    explicit SoakPlayer(ScriptedPlay& play) : play_(play) {}

    // From the first frame to the garage of a new game that owns two cars.
    PlayResult begin();
    // One cycle, numbered from 0. A load that does not give back what was saved is an error line.
    PlayResult cycle(int64_t number);

private:
    // The garage's play to driving, the traffic held still.
    PlayResult startLevel();
    PlayResult driveThroughTheDistricts();
    PlayResult driveTheOtherCarAndTow();
    PlayResult chooseCar(int32_t index);
    // Through the main menu to the slot list of the menu button, a click on the slot's row.
    PlayResult throughTheSlotList(const char* menuButton, int32_t slot);
    PlayResult saveAndLoad(int64_t cycle);
    PlayResult settleInTheMenu();
    void fillTheTanks();

    ScriptedPlay& play_;
    // What each slot was saved with.
    std::map<int32_t, SaveGame> saved_;
};
