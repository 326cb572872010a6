// The main menu's handlers and the character choice that starts a new game.
#include "app/Application.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarModelNode.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <array>
#include <mutex>

namespace {

// The main menu's buttons by tag.
enum MenuButton : int32_t { playButton, loadButton, saveButton, newGameButton, aboutButton,
                            exitButton };

// Indexed by the tag of the character button under the mouse, so the order must follow those tags.
constexpr std::array<const char16_t*, 3> characterNames = {u"Виктор", u"Ольга", u"Степан"};

// A new game's cars: the first owned, each with this much fuel.
constexpr float newGameFuel = 7.0f;
constexpr int32_t newGameMoney = 1000;

// The lock spans both the lookup and the call, so the sound system found is the one that is
// stopped. Without one nothing happens.
void stopMusic() {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->stopMusic();
}

}  // namespace

using WindowFill::setShown;

void Game::showCursor(bool shown) {
    if (Application* application = Application::instance())
        application->inputMap().setCursorVisible(shown);
}

// Both pop-up windows are closed before the tag is looked at, so each choice starts from the bare
// menu. A null button gives tag -1 and ends in default: the click still sounds and the windows
// still close. Answers true in every case.
bool Game::onMainMenuClick(GUI::Button* button) {
    playUiSound("click");
    setShown(windows.newGameWindow, false);
    setShown(windows.loadSaveWindow, false);
    switch (button ? button->tag() : -1) {
    case playButton:
        openGarage();
        break;
    case loadButton:
    case saveButton: {
        // Load and save share one window; the state tells them apart, and in either state execute
        // lets menuESC lead back to MainMenu.
        const bool load = button->tag() == loadButton;
        state = load ? LoadMenu : SaveMenu;
        WindowFill::setText(windows.loadSaveWindow, "title",
                            load ? u"Загрузить игру" : u"Сохранить игру");
        fillSlotList();
        break;
    }
    case newGameButton:
        setShown(windows.newGameWindow, true);
        break;
    case aboutButton:
        stopMusic();
        if (gameInterface) {
            gameInterface->selectScreen(nullptr);
            gameInterface->playVideo("movies//about.wmv");
        }
        showCursor(false);
        // From now on execute polls playMovie with this same movie path; at the movie's end or on
        // menuESC the cursor, the menu and the garage music come back.
        state = AboutMovie;
        break;
    case exitButton:
        if (Application* application = Application::instance()) application->requestQuit();
        break;
    default:
        break;
    }
    return true;
}

// Clears what the last game left in the statistics, the catalogue and the flow's counters, then
// plays the intro, after which playMovie opens the garage. The button's tag is the character; a
// null button counts as character 0.
bool Game::onCharacterClick(GUI::Button* button) {
    const int32_t character = button ? button->tag() : 0;
    playUiSound("click");
    WindowFill::setVisible(windows.garageWindow, "gameOver", false);

    PlayerStats& stats = PlayerStats::instance();
    PlayerStats::reset();
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    for (CarCatalogEntry& car : catalogue) {
        car.owned = false;
        car.fuel = newGameFuel;
        car.condition = 1.0f;
        // An intact car carries no damage into the next level start.
        car.damageText.clear();
    }
    // carIndex 0 below points at this car, so the game starts with an owned car selected.
    if (!catalogue.empty()) catalogue.front().owned = true;
    stats.money += newGameMoney;
    stats.earned += newGameMoney;

    carIndex = 0;
    // With -1 loadLevel skips writing the live car's damage into the catalogue, which would undo
    // the texts cleared above.
    previousCarIndex = -1;
    atStation = false;
    litresToBuy = 0;
    garageMarkerShown = false;
    speedingTimer = 0;
    violationMessageTimer = 0;
    briefingExplained = {};
    hintShown = {};
    rulesHintTimer = 0;
    speedingHintTimer = 0;
    // The car and the camera outlive a game: the new game's car starts at rest, nobody the last
    // game ran over is paid for in this one, and a camera left flying looks at the new game from
    // behind its car.
    if (const Base::RCRef<Car> car = getCar()) {
        if (car->model) CarModelNode::resetTree(*car->model, true);
        car->pedestrianKilled = false;
    }
    if (const Base::RCRef<CarCamera> camera = entityAs<CarCamera>(liveEntity("glob\\Camera")))
        camera->startFollowing();

    setShown(windows.loadSaveWindow, false);
    WindowFill::setVisible(windows.loadSaveWindow, "info", false);
    setShown(windows.newGameWindow, false);
    for (const char* name : {"task_back", "pdd_back", "ruleCount0", "ruleCount1", "ruleCount2"})
        WindowFill::setVisible(windows.overlay, name, false);
    setShown(windows.fineWindow, false);

    if (gameInterface) {
        gameInterface->selectScreen(nullptr);
        gameInterface->playVideo("movies//intro.wmv");
    }
    showCursor(false);
    // Kept in the statistics because playMovie and enterGarage select the showroom's variant from
    // there.
    stats.character = character;
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage))
        showroom->selectVariant(character);
    state = IntroMovie;
    stopMusic();
    return true;
}

bool Game::onCharacterHover(const GUI::BaseComponent::MouseOver& hover) {
    // Without a component the tag is -1 and fails the range test below, so the name last shown
    // stays.
    const int32_t character = hover.component ? hover.component->tag() : -1;
    if (character >= 0 && size_t(character) < characterNames.size())
        WindowFill::setText(windows.newGameWindow, "name", characterNames[size_t(character)]);
    return true;
}

