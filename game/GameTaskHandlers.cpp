// The driving view's windows that a passenger opens: the task briefing with its first-time
// explanations, the ride's results, and the money of the overlay.
#include "car/Car.h"
#include "core/base/MinutesAndSeconds.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Place.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "ui/Button.h"
#include "ui/GameInterface.h"

#include <algorithm>
#include <string>

namespace {

// The task window's lines for the places of a group order; further places are the HUD's goals
// only.
constexpr size_t placeLines = 7;

// The briefing flags in their order.
enum Explanation : size_t { anyPlaceExplained, allPlacesExplained, keepRulesExplained,
                            unseenExplained };

std::u16string timeText(int32_t seconds) {
    const std::string text = Base::minutesAndSeconds(seconds);
    return {text.begin(), text.end()};
}

std::string placeLine(size_t index) {
    return "text" + std::to_string(index);
}

// The longest time the task window has room for, 999:59.
constexpr int64_t longestBriefedSeconds = 999 * 60 + 59;

// The order's minutes as the ride's clock reads them; a time out of all reason shows as 0 or
// the longest.
int32_t orderSeconds(const Order& order) {
    return int32_t(std::min(Base::clockSeconds(order.time * 60), longestBriefedSeconds));
}

}  // namespace

void Game::showTaskBriefing(const Order& order, int32_t fare) {
    GameProcess& process = GameProcess::instance();
    process.briefingPending = true;
    if (const Base::RCRef<Car> car = getCar()) {
        car->inputHeld = true;
        car->paused = true;
    }
    showCursor(true);

    GUI::BaseComponent* task = windows.taskWindow;
    WindowFill::setNumber(task, "money", fare);
    WindowFill::setText(task, "time", timeText(orderSeconds(order)));
    for (size_t i = 0; i < placeLines; ++i)
        WindowFill::setText(task, placeLine(i).c_str(), u"");

    // The description in the task window, and the reminder of the overlay while driving.
    std::u16string description;
    std::u16string reminder;
    const char16_t* explanation = nullptr;
    auto explainOnce = [&](Explanation flag, const char16_t* text) {
        if (briefingExplained[flag]) return;
        briefingExplained[flag] = true;
        explanation = text;
    };
    if (order.places.empty()) {
        description = u"доставить до места";
        WindowFill::setText(task, placeLine(0).c_str(), order.name);
    } else {
        const bool all = order.kind == Order::AllPlaces;
        reminder = all ? u"по всем местам" : u"к любому месту";
        description = order.name;
        for (size_t i = 0; i < order.places.size() && i < placeLines; ++i)
            WindowFill::setText(task, placeLine(i).c_str(), order.places[i].name);
        if (all)
            explainOnce(allPlacesExplained,
                        u"Посетите все места в любом порядке. Спланируйте кратчайший маршрут, "
                        u"посетите точки и остановитесь в последнем пункте");
        else
            explainOnce(anyPlaceExplained, u"Клиенту нужно добраться до любого из "
                                           u"предложенных мест, выбирайте ближайшее");
    }

    process.orderCondition = order.condition;
    auto remind = [&](const char16_t* text) {
        if (!reminder.empty()) reminder += u",";
        reminder += text;
    };
    switch (order.condition) {
    case Order::KeepRules:
        description += u", не нарушая ПДД";
        remind(u"не нарушая ПДД");
        explainOnce(keepRulesExplained, u"Клиент дорожит своей жизнью и разрешает нарушить "
                                        u"ПДД только три раза за всю поездку");
        break;
    case Order::KillPedestrians:
        description += u" задавив 5 пешеходов";
        break;
    case Order::Unseen:
        description += u", не попадаясь ГАИ";
        remind(u"не попадаясь ГАИ");
        explainOnce(unseenExplained, u"Клиент, скрывается от властей, поэтому требует не "
                                     u"попадаться на глаза автомобилям ГАИ");
        break;
    default:
        break;
    }
    if (explanation) {
        WindowFill::setText(windows.infoWindow, "text", explanation);
        state = TaskBriefing;
    }

    WindowFill::setText(task, "text", description);
    WindowFill::setText(windows.overlay, "task", reminder);
    WindowFill::setVisible(windows.overlay, "task_back", !reminder.empty());
    if (gameInterface) gameInterface->selectScreen(explanation ? "info" : "task");
}

bool Game::onTaskClick(GUI::Button* button) {
    playUiSound("click");
    GameProcess& process = GameProcess::instance();
    process.briefingAnswer = button ? button->tag() : 0;
    process.briefingPending = false;
    if (gameInterface) gameInterface->selectScreen("game");
    WindowFill::setVisible(windows.overlay, "task_back", false);
    WindowFill::setText(windows.overlay, "task", u"");
    showCursor(false);
    if (const Base::RCRef<Car> car = getCar()) {
        car->inputHeld = false;
        car->paused = false;
    }
    return true;
}

void Game::showResults(int32_t baseFare, int32_t speedTotal, int32_t driftTotal,
                       int32_t baseTime, int32_t elapsedTime, int32_t timeBonus, int32_t paid) {
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        WindowFill::setVisible(windows.overlay, mark, false);
    state = Results;
    if (const Base::RCRef<Car> car = getCar()) car->inputHeld = true;
    GUI::BaseComponent* results = windows.resultsWindow;
    WindowFill::setShown(results, true);
    WindowFill::setNumber(results, "baseMoney", baseFare);
    WindowFill::setNumber(results, "speed", speedTotal);
    WindowFill::setNumber(results, "drift", driftTotal);
    // Two digits of seconds, as everywhere: "13:3" would read as thirteen and a half minutes.
    WindowFill::setText(results, "baseTime", timeText(baseTime));
    WindowFill::setText(results, "actualTime", timeText(elapsedTime));
    WindowFill::setNumber(results, "time", timeBonus);
    // The parts show their whole roubles, the total the fare paid: the parts' fractions, and a
    // pedestrian run over on the way, are paid with it.
    WindowFill::setNumber(results, "result", paid);
}

void Game::showMoney() {
    WindowFill::setNumber(windows.overlay, "text_money", PlayerStats::instance().money);
}
