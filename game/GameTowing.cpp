// The towing prompt: a stuck car, one out of fuel, or the player's own call to be towed, which
// also pauses the game.
#include "app/Application.h"
#include "car/Car.h"
#include "core/entity/EntityMng.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Level.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <algorithm>

using namespace DrivingRules;

namespace {

// The values of evacuationReason.
constexpr int32_t outOfFuel = 0;
// A stuck car and the player's own call share this value, so onEvacuatorClick cannot tell them
// apart; of the causes, an empty tank alone can lead to a station.
constexpr int32_t stuckOrAsked = 1;

void setTimeScale(float scale) {
    Application::instance()->setTimeScale(scale);
}

}  // namespace

// The cause is kept in evacuationReason because the answer comes later, through onEvacuatorClick,
// which is handed just the button. The text and the buttons follow from the money held now; the
// click reads the money again.
void Game::openEvacuationPrompt(TowingCause cause) {
    Application::instance()->inputMap().setCursorVisible(true);
    state = EvacuationPrompt;
    evacuationReason = cause == TowingCause::noFuel ? outOfFuel : stuckOrAsked;
    const TowingOffer offer = towingOffer(cause, PlayerStats::instance().money);
    GUI::BaseComponent* window = windows.evacuatorWindow;
    WindowFill::setText(window, "text", offer.text);
    WindowFill::setVisible(window, "yes", offer.yesShown);
    WindowFill::setVisible(window, "no", offer.noShown);
    if (gameInterface) gameInterface->selectScreen("evacuator");
    // Both ways out, stepEvacuationPrompt and onEvacuatorClick, have to set the scale back to 1.
    setTimeScale(promptTimeScale);
}

void Game::stepEvacuationPrompt() {
    InputMap& input = Application::instance()->inputMap();
    if (!input.wasTriggered("menuESC", true)) return;
    if (const Base::RCRef<Car> car = getCar()) car->inputHeld = false;
    if (gameInterface) gameInterface->selectScreen("game");
    state = Driving;
    input.setCursorVisible(false);
    setTimeScale(1.0f);
}

// A null button leaves the prompt open and the time scale as it is. money is a reference into
// PlayerStats, so a subtraction below changes the player's balance directly.
bool Game::onEvacuatorClick(GUI::Button* button) {
    if (!button) return true;
    int32_t& money = PlayerStats::instance().money;
    // Without a station in the list an empty tank is put to towingOutcome with toStation false, as
    // there would be nowhere to move the car.
    const bool toStation =
        evacuationReason == outOfFuel && !GameProcess::instance().stations.empty();
    switch (towingOutcome(toStation, money, button->tag())) {
    case TowingOutcome::carLost:
        playUiSound("click");
        if (CarCatalogEntry* entry = GameProcess::instance().catalogueEntry(carIndex))
            entry->owned = false;
        enterGarage();
        break;
    case TowingOutcome::toGarage:
        playUiSound("money");
        money -= towingPrice;
        enterGarage();
        break;
    case TowingOutcome::toStation:
        playUiSound("money");
        money -= towingPrice;
        if (const Base::RCRef<Car> car = getCar()) car->paused = true;
        if (gameInterface) gameInterface->selectScreen("fuel");
        state = FuelStation;
        litresToBuy = 0;
        showFuelWindow();
        towToNearestStation();
        break;
    }
    setTimeScale(1.0f);
    return true;
}

void Game::towToNearestStation() {
    const Base::RCRef<Car> car = getCar();
    const std::vector<Transform>& stations = GameProcess::instance().stations;
    if (!car || stations.empty()) return;
    const Vector3 position = car->getTransform().translation;
    // Nearest by straight line, not by road. The list holds at least one station here, so the
    // iterator can be dereferenced.
    const auto nearest = std::min_element(
        stations.begin(), stations.end(), [&](const Transform& a, const Transform& b) {
            return (a.translation - position).length() < (b.translation - position).length();
        });
    car->setTransform(*nearest);
    EntityMng* entities = EntityMng::instance();
    // The car has jumped, so the camera is stepped once right away, and the level detail is then
    // updated around the station with wait set, as in Level::start.
    if (const Base::RCRef<Entity> camera =
            entities ? HEntity::entityOf(entities->find(Base::Name("glob\\Camera"))) : nullptr)
        camera->execute();
    if (const Base::RCRef<Level> level = Level::live())
        level->updateLod(nearest->translation, true);
}
