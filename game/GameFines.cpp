// The fine window: police fines and the passengers' fines and losses.
#include "app/Application.h"
#include "car/Car.h"
#include "game/Game.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"

#include <string>

// A fine is dropped when the state is no longer Driving, so a second one cannot replace a window
// already open. Changing the state here is also what makes drive leave its frame.
void Game::chargeFine(std::u16string_view text, int32_t amount) {
    if (state != Driving) return;
    state = TrafficFine;
    if (const Base::RCRef<Car> car = getCar()) car->inputHeld = true;
    WindowFill::setShown(windows.fineWindow, true);
    showFine(text, amount);
}

// Unlike chargeFine, this does not ask for the Driving state.
void Game::showFinesResult(std::u16string_view text, int32_t amount) {
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        WindowFill::setVisible(windows.overlay, mark, false);
    state = PassengerFine;
    if (const Base::RCRef<Car> car = getCar()) car->inputHeld = true;
    WindowFill::setShown(windows.fineWindow, true);
    showFine(text, amount);
}

void Game::showFine(std::u16string_view text, int32_t amount) {
    playUiSound("money");
    int32_t& money = PlayerStats::instance().money;
    // The subtraction is done in 64 bits so it cannot overflow. With 500, a fine of 300 leaves
    // 200; with 200, it leaves 0 and the text says the car is lost.
    if (int64_t(money) - amount >= 0) {
        WindowFill::setText(windows.fineWindow, "result", text);
        money -= amount;
    } else {
        WindowFill::setText(windows.fineWindow, "result",
                    u"Недостаточно средств для эвакуации - автомобиль потерян. Нарушение: " +
                        std::u16string(text));
        money = 0;
    }
}
