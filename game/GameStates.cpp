// The game flow's frame by state: what runs in "execute" and what "realize" shows.
#include "game/Game.h"

#include "app/Application.h"
#include "car/Car.h"
#include "core/base/Errors.h"
#include "game/GameHints.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/GarageRules.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLights.h"
#include "ui/GameInterface.h"

#include <cmath>
#include <mutex>

namespace {

// The garage's one-time hints in the order they blink, with their flags and seconds.
struct GarageHint {
    const char* name;
    // Index into hintShown, which does not follow the blink order: "Snos_Car" blinks first but has
    // flag 2.
    int32_t flag;
    float duration;
};
constexpr GarageHint garageHints[] = {
    {"Snos_Car", 2, 8}, {"Snos_Player_Money", 0, 7}, {"Snos_Price", 1, 7}};

// The light indicator shows a light nearer than this.
constexpr float indicatorRange = 50;

// A null component is passed over, so a child lookup's result can be handed in unchecked.
void setOpacity(GUI::BaseComponent* component, float opacity) {
    if (!component) return;
    component->setScale(opacity);
    component->invalidate();
}

// A pulse phase moved on by 3 x delta, kept between -1 and 1.
void advancePulse(float& pulse, float delta) {
    // The bars use the absolute value, so the jump back does not show: 0.95 + 3 * 0.05 gives 1.1,
    // which becomes -0.9, an opacity of 0.9 on the way down. One step back by 2 is enough while a
    // frame lasts under 2/3 s.
    pulse += 3 * delta;
    if (pulse > 1) pulse -= 2;
}

void playGarageMusic() {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->playMusic("garage");
}

}  // namespace

// Runs one state's step per frame; a state set during it is acted on in the next call. States
// without a case, such as MainMenu or GameOver, are left alone here, and StartInfo is moved on by
// realize.
void Game::execute() {
    if (cityShown_) signBox_.update();
    InputMap& input = Application::instance()->inputMap();
    switch (state) {
    case Startup:
        startUp();
        break;
    case LogoMovie:
        playMovie("movies//logo.wmv");
        break;
    case AboutMovie:
        playMovie("movies//about.wmv");
        break;
    case IntroMovie:
        playMovie("movies//intro.wmv");
        break;
    case LevelStarted:
        showCursor(false);
        // Lets the controls through again as driving begins; LevelStarted lasts a single frame.
        if (const Base::RCRef<Car> car = getCar()) car->inputHeld = false;
        state = Driving;
        break;
    case Driving:
        drive(Application::instance()->getDeltaTime());
        break;
    case Results:
    case PassengerFine:
    case TrafficFine:
    case TaskBriefing:
        if (input.wasTriggered("menuESC", false) || input.wasTriggered("menuEnter", false))
            closeWindow();
        break;
    case FuelStation:
        stepFuelStation();
        break;
    case EvacuationPrompt:
        stepEvacuationPrompt();
        break;
    case InGarage:
        garageFrame();
        break;
    case LevelLoading:
        loadLevel();
        break;
    case LoadMenu:
    case SaveMenu:
        if (input.wasTriggered("menuESC", false)) {
            // The slot window goes with its menu: a slot clicked after it would do nothing.
            WindowFill::setShown(windows.loadSaveWindow, false);
            if (gameInterface) gameInterface->selectScreen("main_menu");
            state = MainMenu;
        }
        break;
    default:
        break;
    }
}

// Polled each frame with the path that was given to playVideo. It returns while the video plays
// and menuESC is not triggered; a missing interface counts as a movie that has ended.
void Game::playMovie(const char* movie) {
    const bool playing = gameInterface && gameInterface->isVideoPlaying(movie);
    if (playing && !Application::instance()->inputMap().wasTriggered("menuESC", false)) return;
    // The intro belongs to a new game and leads into the garage; the logo and the about movie go
    // on to the main menu.
    if (state == IntroMovie) {
        playGarageMusic();
        if (gameInterface) gameInterface->selectScreen("garage");
        if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) {
            showroom->show();
            showroom->selectVariant(PlayerStats::instance().character);
            showroom->setCameraAnim("intro");
        }
        showGarage();
        state = InGarage;
        if (gameInterface) gameInterface->playVideo(nullptr);
        showCursor(true);
        return;
    }
    if (gameInterface) {
        gameInterface->playVideo(nullptr);
        gameInterface->selectScreen("main_menu");
    }
    showCursor(true);
    state = MainMenu;
    playGarageMusic();
}

// Closes the window of the current state and goes back to Driving, except that a fine that leaves
// no money leads on to the garage.
void Game::closeWindow() {
    const Base::RCRef<Car> car = getCar();
    switch (state) {
    case Results:
    case PassengerFine:
        WindowFill::setVisible(windows.overlay, "task_back", false);
        WindowFill::setText(windows.overlay, "task", u"");
        WindowFill::setShown(state == Results ? windows.resultsWindow : windows.fineWindow, false);
        if (car) car->inputHeld = false;
        if (state == PassengerFine) {
            // Set before the call: loseCarWithoutMoney may enter the garage and set InGarage,
            // which a later assignment would overwrite.
            state = Driving;
            loseCarWithoutMoney();
        } else {
            state = Driving;
        }
        break;
    case TrafficFine:
        WindowFill::setShown(windows.fineWindow, false);
        if (car) car->inputHeld = false;
        state = Driving;
        loseCarWithoutMoney();
        break;
    case TaskBriefing:
        if (gameInterface) gameInterface->selectScreen("task");
        state = Driving;
        break;
    default:
        break;
    }
}

// Only a balance of exactly 0 costs the car. Its entry stops being owned before the garage opens,
// so that garageFrame judges the game over without it.
void Game::loseCarWithoutMoney() {
    if (PlayerStats::instance().money != 0) return;
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (size_t(carIndex) < catalogue.size()) catalogue[size_t(carIndex)].owned = false;
    enterGarage();
}

void Game::garageFrame() {
    const float delta = Application::instance()->getDeltaTime();
    // Only the first hint not yet shown blinks in a frame; the break holds back the rest. They
    // share garageHintTimer, which returns to 0 as one ends so that the next gets its full time:
    // about 8 + 7 + 7 = 22 s for all three.
    for (const GarageHint& hint : garageHints) {
        bool& shown = hintShown[size_t(hint.flag)];
        if (shown) continue;
        if (blinkHint(WindowFill::child(windows.garageWindow, hint.name), garageHintTimer, shown,
                      hint.duration, delta))
            garageHintTimer = 0;
        break;
    }
    if (isGameOver(GameProcess::instance().catalogue, PlayerStats::instance().money)) {
        // GameOver has no case in execute, so this check stops running once it has succeeded.
        state = GameOver;
        showGarage();
    }
}

void Game::realize() {
    const float delta = Application::instance()->getDeltaTime();
    switch (state) {
    case StartInfo:
        // Leaves the start screen up for more than a second before execute runs the long
        // loadLevel.
        startHintTimer += delta;
        if (startHintTimer > 1.0f) state = LevelLoading;
        break;
    case InGarage:
        realizeGarage(delta);
        break;
    case Driving:
        realizeDriving(delta);
        break;
    default:
        break;
    }
}

void Game::realizeGarage(float delta) {
    float& pulse = GameProcess::instance().garagePulse;
    advancePulse(pulse, delta);
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    // A negative index becomes huge in the cast and is turned away too.
    if (size_t(carIndex) >= catalogue.size()) return;
    const CarCatalogEntry& car = catalogue[size_t(carIndex)];
    // The garage judges by repairTarget, the driving overlay by the entry's own condition; a bar
    // that is not critical stays at full opacity.
    setOpacity(WindowFill::child(windows.repairPanel, "damage_back"),
               isCriticalCondition(repairTarget, carIndex) ? std::fabs(pulse) : 1.0f);
    setOpacity(WindowFill::child(windows.repairPanel, "fuel_back"),
               car.fuel < 5 ? std::fabs(pulse) : 1.0f);
}

void Game::realizeDriving(float delta) {
    float& pulse = GameProcess::instance().drivingPulse;
    advancePulse(pulse, delta);
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (size_t(carIndex) < catalogue.size())
        setOpacity(WindowFill::child(windows.overlay, "damage_back"),
                   isCriticalCondition(catalogue[size_t(carIndex)].condition, carIndex)
                       ? std::fabs(pulse)
                       : 1.0f);
    showLightIndicator();
}

// Shows the lamps of the light ahead, searched from the car's position along row 2 of its matrix.
// Without a car, traffic or lights there is nothing to search and the indicator is hidden.
// loadLevel calls it too, for the level's first frame.
void Game::showLightIndicator() {
    const Base::RCRef<Car> car = getCar();
    AIBubble* traffic = AIBubble::instance();
    Traffic::FoundLight ahead;
    std::u16string name;
    if (car && traffic && traffic->structure.lights) {
        const ::Transform& place = car->getTransform();
        ahead = traffic->structure.lights->FindAhead(place.translation, place.matrix.row(2), 0.8f,
                                                     name);
    }
    // The negated comparison hides the light at exactly 50 and also for a distance that is not a
    // number.
    if (!ahead.light || !(ahead.distance < indicatorRange)) {
        WindowFill::setShown(windows.lightIndicator, false);
        return;
    }
    Application::instance()->addDebugMessage(16, Traffic::lightNameText(name), 10, 10);
    WindowFill::setShown(windows.lightIndicator, true);
    const Traffic::LampValues& lamps = ahead.light->lamps;
    // Green shows for two lamp values, 1 and 2; yellow and red only for 1.
    WindowFill::setVisible(windows.lightIndicator, "green", lamps.green == 1 || lamps.green == 2);
    WindowFill::setVisible(windows.lightIndicator, "yellow", lamps.yellow == 1);
    WindowFill::setVisible(windows.lightIndicator, "red", lamps.red == 1);
}
