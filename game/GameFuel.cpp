// The filling station's window: choosing the litres, paying, and back to the road.
#include "app/Application.h"
#include "car/Car.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "sound/SoundLock.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <cmath>
#include <mutex>
#include <string>

using namespace DrivingRules;

namespace {

// These are the tags of the window's buttons; a null button is read as -1, which matches none of
// them.
enum FuelButton { moreButton = 0, lessButton = 1, applyButton = 2 };

std::u16string digits(int64_t value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

}  // namespace

void Game::stepFuelStation() {
    InputMap& input = Application::instance()->inputMap();
    // "menuEnter" is tested first, so it wins over "menuESC" in the same frame. With neither, the
    // window stays open and nothing changes.
    const bool buy = input.wasTriggered("menuEnter", true);
    if (!buy && !input.wasTriggered("menuESC", true)) return;
    closeFuelWindow();
    if (buy) buyFuel();
}

bool Game::onFuelClick(GUI::Button* button) {
    const CarCatalogEntry* entry = GameProcess::instance().catalogueEntry(carIndex);
    switch (button ? button->tag() : -1) {
    case moreButton:
        playUiSound("click");
        // The fuel, the tank's capacity and the money all go into the new amount; without a
        // catalogue entry the litres stay as they are.
        if (entry)
            litresToBuy = moreLitres(litresToBuy, entry->fuel, entry->tankCapacity,
                                     PlayerStats::instance().money);
        showFuelWindow();
        break;
    case lessButton:
        playUiSound("click");
        litresToBuy = fewerLitres(litresToBuy);
        showFuelWindow();
        break;
    case applyButton:
        closeFuelWindow();
        buyFuel();
        break;
    default:
        break;
    }
    return true;
}

void Game::showFuelWindow() {
    GUI::BaseComponent* window = windows.fuelWindow;
    // The cast cuts off a fraction, so 12.5 litres read as 12L, while the price is worked out from
    // the uncut amount.
    WindowFill::setText(window, "text", digits(int64_t(litresToBuy)) + u"L");
    WindowFill::setText(window, "text_money", digits(litresPrice(litresToBuy)));
    const CarCatalogEntry* entry = GameProcess::instance().catalogueEntry(carIndex);
    GUI::BaseComponent* gauge = WindowFill::child(window, "level");
    // The component covers the empty part of the gauge and shrinks as litres are added: with a
    // tank of 40, 10 in it and 10 chosen, it is 112 * (1 - 20 / 40) = 56 long. The capacity test
    // avoids a division by zero.
    if (entry && gauge && entry->tankCapacity > 0)
        gauge->setSize(112 * (1 - (entry->fuel + litresToBuy) / entry->tankCapacity),
                       gauge->height());
}

void Game::closeFuelWindow() {
    if (gameInterface) gameInterface->selectScreen("game");
    if (const Base::RCRef<Car> car = getCar()) {
        car->inputHeld = false;
        car->paused = false;
    }
    Application::instance()->inputMap().setCursorVisible(false);
    state = Driving;
    // The car is still within the station's radius, so without this the next driving frame would
    // open the window again.
    atStation = true;
}

void Game::buyFuel() {
    playUiSound("money");
    PlayerStats::instance().money -= litresPrice(litresToBuy);
    CarCatalogEntry* entry = GameProcess::instance().catalogueEntry(carIndex);
    if (!entry) return;
    entry->fuel = fuelAfterBuying(entry->fuel, litresToBuy, entry->tankCapacity);
    GameProcess& process = GameProcess::instance();
    // The cue exists only after fuel has once run low, hence the pointer test. A purchase that
    // stays below lowFuel leaves the warning playing.
    if (entry->fuel >= lowFuel && process.fuelEmptyCue) {
        std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
        if (process.fuelEmptyCue->isPlaying()) process.fuelEmptyCue->stop();
    }
    showFuelWindow();
}
