// The screens' click and hover handlers and what they fill.
#include "game/Game.h"

#include "app/Application.h"
#include "core/base/Random.h"
#include "core/res/ResourceMgr.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/PlayerStats.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <mutex>
#include <string>

namespace {

const char16_t* const startHints[] = {
    u"<TAB> - карта, <пробел> - ручник, <курсорные кнопки> - управление",
    u"пассажиры откажутся сесть в совсем разбитый автомобиль",
    u"пешеход машет рукой - он готов стать пассажиром, остановитесь около него",
    u"некоторые клиенты сядут только в такси-иномарку, другие менее требовательны",
    u"вовремя заправляйтесь, иначе до бензоколонки ваш автомобиль доставит эвакуатор",
    u"если ваш автомобиль застрял или упал в воду, то в гараж его можно доставить эвакуатором",
    u"не нарушайте ПДД в поле видимости ГАИ: потеряете и деньги, и время",
    u"не стесняйтесь ехать по встречной полосе движения",
    u"чем медленнее вы едете в поле видимости ГАИ, тем вы менее заметны",
};
constexpr int32_t startHintCount = int32_t(std::size(startHints));
// The start hint the next level start shows.
int32_t nextStartHint = 0;

std::u16string digits(int64_t value) {
    const std::string text = std::to_string(value);
    return {text.begin(), text.end()};
}

GUI::BaseComponent* child(GUI::BaseComponent* parent, const char* name) {
    return parent ? parent->findChild(name) : nullptr;
}

void setText(GUI::BaseComponent* component, std::u16string_view text) {
    if (auto* shown = dynamic_cast<GUI::StaticText*>(component)) {
        shown->setText(text);
        shown->invalidate();
    }
}

void show(GUI::BaseComponent* component, bool visible) {
    if (!component) return;
    component->setVisible(visible);
    component->invalidate();
}

void stopMusic() {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance()) sounds->stopMusic();
}

}  // namespace

bool Game::onMainMenuClick(GUI::Button* button) {
    playUiSound("click");
    show(windows.newGameWindow, false);
    show(windows.loadSaveWindow, false);
    switch (button ? button->tag() : -1) {
    case 0:
        if (gameInterface) gameInterface->selectScreen("garage");
        if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) {
            showroom->show();
            showroom->selectVariant(PlayerStats::instance().character);
            showroom->setCameraAnim("intro");
        }
        showGarage();
        state = InGarage;
        break;
    case 1:
    case 2:
        show(windows.loadSaveWindow, true);
        state = button->tag() == 1 ? LoadMenu : SaveMenu;
        setText(child(windows.loadSaveWindow, "title"),
                button->tag() == 1 ? u"Загрузить игру" : u"Сохранить игру");
        fillSlotList();
        break;
    case 3:
        show(windows.newGameWindow, true);
        break;
    case 4:
        stopMusic();
        if (gameInterface) {
            gameInterface->selectScreen(nullptr);
            gameInterface->playVideo("movies//about.wmv");
        }
        setCursorVisible(false);
        state = AboutMovie;
        break;
    case 5:
        if (Application* application = Application::instance()) application->requestQuit();
        break;
    default:
        break;
    }
    return true;
}

bool Game::onCharacterClick(GUI::Button* button) {
    playUiSound("click");
    show(child(windows.garageWindow, "gameOver"), false);
    PlayerStats::reset();
    PlayerStats& player = PlayerStats::instance();
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    for (CarCatalogEntry& car : catalogue) {
        car.owned = false;
        car.fuel = 7;
        car.condition = 1;
    }
    if (!catalogue.empty()) catalogue.front().owned = true;
    player.money += 1000;
    player.earned += 1000;
    carIndex = 0;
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
    show(windows.loadSaveWindow, false);
    show(child(windows.loadSaveWindow, "info"), false);
    show(windows.newGameWindow, false);
    for (const char* name : {"task_back", "pdd_back", "ruleCount0", "ruleCount1", "ruleCount2"})
        show(child(windows.overlay, name), false);
    show(windows.fineWindow, false);
    if (gameInterface) {
        gameInterface->selectScreen(nullptr);
        gameInterface->playVideo("movies//intro.wmv");
    }
    setCursorVisible(false);
    const int32_t character = button ? button->tag() : 0;
    player.character = character;
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage))
        showroom->selectVariant(character);
    state = IntroMovie;
    stopMusic();
    return true;
}

bool Game::onGarageClick(GUI::Button* button) {
    playUiSound("click");
    const int32_t id = button ? button->tag() : -1;
    if (id >= 0 && size_t(id) < GameProcess::instance().catalogue.size() && id < 7) {
        carIndex = id;
        showGarage();
    } else if (id == 7) {
        if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) showroom->hide();
        if (gameInterface) gameInterface->selectScreen("main_menu");
        state = MainMenu;
    }
    return true;
}

bool Game::onPlayClick(GUI::Button*) {
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (size_t(carIndex) >= catalogue.size()) return true;
    CarCatalogEntry& car = catalogue[size_t(carIndex)];
    if (!car.owned) {
        playUiSound("money");
        setText(windows.playButton, u"          играть!");
        PlayerStats::instance().money -= int32_t(car.price);
        car.owned = true;
        showGarage();
        return true;
    }
    playUiSound("click");
    setText(child(windows.startInfoWindow, "text"), startHints[nextStartHint]);
    nextStartHint = Base::rand() % startHintCount;
    if (gameInterface) gameInterface->selectScreen("startInfo");
    startHintTimer = 0;
    ResourceMgr::instance().setLoadRate(50);
    state = StartInfo;
    return true;
}

void Game::showGarage() {
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage))
        showroom->selectCar(carIndex);
    if (state == GameOver) {
        show(child(windows.garageWindow, "gameOver"), true);
        show(windows.playButton, false);
        return;
    }
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (size_t(carIndex) >= catalogue.size()) return;
    const CarCatalogEntry& car = catalogue[size_t(carIndex)];
    const int32_t money = PlayerStats::instance().money;
    if (auto* name = dynamic_cast<GUI::StaticText*>(
            child(windows.garageWindow, std::to_string(carIndex).c_str())))
        setText(child(windows.garageWindow, "car_name"), name->textRun.text);
    setText(child(windows.garageWindow, "money"), digits(money));
    setText(child(windows.garageWindow, "car_money"), digits(int64_t(car.price)));
    if (GUI::BaseComponent* level = child(windows.repairPanel, "levelF"))
        level->setSize(149 * (1 - car.fuel / car.tankCapacity), level->height());
    setText(child(windows.repairPanel, "text_max"), digits(int64_t(car.tankCapacity)));
    if (car.owned) {
        show(windows.playButton, true);
        setText(windows.playButton, u"      играть!");
        repairTarget = car.condition;
        showRepairPanel();
    } else {
        show(windows.playButton, car.price <= float(money));
        setText(windows.playButton, u"      купить!");
    }
}

void Game::showRepairPanel() {
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (size_t(carIndex) >= catalogue.size()) return;
    const CarCatalogEntry& car = catalogue[size_t(carIndex)];
    setText(child(windows.repairPanel, "text"), digits(int64_t(repairTarget * 100)) + u"%");
    setText(child(windows.repairPanel, "text_money"),
            digits(int64_t((repairTarget - car.condition) * car.price)));
}

void Game::showMoney() {
    setText(child(windows.overlay, "text_money"), digits(PlayerStats::instance().money));
}

bool Game::onRepairClick(GUI::Button*) {
    return true;
}

bool Game::onTaskClick(GUI::Button*) {
    return true;
}

bool Game::onFuelClick(GUI::Button*) {
    return true;
}

bool Game::onEvacuatorClick(GUI::Button*) {
    return true;
}

bool Game::onCharacterHover(const GUI::BaseComponent::MouseOver&) {
    return true;
}
