// The garage screen: its car buttons, the play/buy button with the start hints, and the repair
// panel.
#include "core/base/Random.h"
#include "core/res/ResourceMgr.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// The garage builds one button per car up to this many, then its back button.
constexpr int32_t carButtons = 7;
constexpr int32_t backButton = 7;

enum RepairButton : int32_t { moreButton, lessButton, applyButton };
constexpr float repairStep = 0.1f;

// The fuel gauge's full length, in pixels.
constexpr float fuelGaugeLength = 149;
// What the resource manager may load per second while the start hint shows.
constexpr float startInfoLoadRate = 50;

constexpr std::array<const char16_t*, 9> startHints = {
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

// The catalogue car at the index; null outside the catalogue.
CarCatalogEntry* catalogueCar(int32_t index) {
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    return index >= 0 && size_t(index) < catalogue.size() ? &catalogue[size_t(index)] : nullptr;
}

}  // namespace

using WindowFill::setCaption;
using WindowFill::setShown;

bool Game::onGarageClick(GUI::Button* button) {
    playUiSound("click");
    const int32_t id = button ? button->tag() : -1;
    if (id == backButton) {
        if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage)) showroom->hide();
        // A game is under way: the menu offers to play it on and to save it, even when the
        // garage is left in the frame it opened.
        for (const char* name : {"0", "2"})
            if (auto* menuButton =
                    dynamic_cast<GUI::Button*>(WindowFill::child(windows.mainMenuWindow, name)))
                menuButton->enabled = true;
        if (gameInterface) gameInterface->selectScreen("main_menu");
        state = MainMenu;
    } else if (id >= 0 && id < carButtons && catalogueCar(id)) {
        carIndex = id;
        showGarage();
    }
    return true;
}

void Game::showGarage() {
    if (const Base::RCRef<Garage> showroom = entityAs<Garage>(garage))
        showroom->selectCar(carIndex);
    GUI::BaseComponent* screen = windows.garageWindow;
    // A game loaded after a game over no longer shows its mark.
    WindowFill::setVisible(screen, "gameOver", state == GameOver);
    const size_t cars = GameProcess::instance().catalogue.size();
    for (int32_t i = 0; i < carButtons; ++i)
        WindowFill::setVisible(screen, std::to_string(i).c_str(), size_t(i) < cars);
    const PlayerStats& stats = PlayerStats::instance();
    WindowFill::setNumber(screen, "money", stats.money);
    CarCatalogEntry* car = catalogueCar(carIndex);
    if (!car) {
        setShown(windows.playButton, false);
        return;
    }
    const std::string carName = std::to_string(carIndex);
    WindowFill::setText(screen, "car_name", WindowFill::text(screen, carName.c_str()));
    WindowFill::setNumber(screen, "car_money", int64_t(car->price));

    // The green bar stands on the gauge's bottom, its top lowered by the tank's empty part.
    if (GUI::BaseComponent* gauge = windows.repairPanel ? windows.repairPanel->findChild("levelF")
                                                        : nullptr) {
        const float full = car->tankCapacity > 0 ? car->fuel / car->tankCapacity : 0;
        const float bottom = gauge->position().y + gauge->height();
        const float length = fuelGaugeLength * std::clamp(full, 0.0f, 1.0f);
        gauge->setPosition(gauge->position().x, bottom - length);
        gauge->setSize(gauge->width(), length);
    }
    WindowFill::setNumber(windows.repairPanel, "text_max", int64_t(car->tankCapacity));

    // A car not owned offers no repair: the panel shows its own condition, and the target of
    // the car shown before never carries over to it.
    repairTarget = car->condition;
    showRepairPanel();
    // After a game over the cars can still be looked at, but none can be played or bought.
    if (state == GameOver) {
        setShown(windows.playButton, false);
        return;
    }
    if (car->owned) {
        setShown(windows.playButton, true);
        setCaption(windows.playButton, u"      играть!");
    } else {
        setShown(windows.playButton, car->price <= float(stats.money));
        setCaption(windows.playButton, u"      купить!");
    }
}

bool Game::onPlayClick(GUI::Button*) {
    CarCatalogEntry* car = catalogueCar(carIndex);
    PlayerStats& stats = PlayerStats::instance();
    if (car && !car->owned) {
        playUiSound("money");
        // The button is offered only while the money covers the price.
        if (car->price > float(stats.money)) return true;
        stats.money -= int32_t(car->price);
        car->owned = true;
        showGarage();
        return true;
    }
    playUiSound("click");
    if (!car) return true;
    WindowFill::setText(windows.startInfoWindow, "text", startHints[size_t(nextStartHint)]);
    nextStartHint = Base::rand() % int32_t(startHints.size());
    if (gameInterface) gameInterface->selectScreen("startInfo");
    ResourceMgr::instance().setLoadRate(startInfoLoadRate);
    startHintTimer = 0;
    state = StartInfo;
    return true;
}

bool Game::onRepairClick(GUI::Button* button) {
    CarCatalogEntry* car = catalogueCar(carIndex);
    const int32_t id = button ? button->tag() : -1;
    playUiSound(id == applyButton ? "money" : "click");
    if (!car || !car->owned) return true;
    PlayerStats& stats = PlayerStats::instance();
    if (id == moreButton) {
        const float affordable =
            car->price > 0 ? car->condition + float(stats.money) / car->price : 1.0f;
        repairTarget = std::min(repairTarget + repairStep, std::min(affordable, 1.0f));
    } else if (id == lessButton) {
        repairTarget = std::max(repairTarget - repairStep, car->condition);
    } else if (id == applyButton) {
        stats.money -= int32_t((repairTarget - car->condition) * car->price);
        car->condition = repairTarget;
        showGarage();
    }
    showRepairPanel();
    return true;
}

void Game::showRepairPanel() {
    const CarCatalogEntry* car = catalogueCar(carIndex);
    if (!car) return;
    WindowFill::setText(windows.repairPanel, "text",
                        WindowFill::decimal(int64_t(repairTarget * 100)) + u"%");
    WindowFill::setNumber(windows.repairPanel, "text_money",
                          int64_t((repairTarget - car->condition) * car->price));
}
