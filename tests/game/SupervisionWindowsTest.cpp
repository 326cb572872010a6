// The windows of the driving supervision on the sample game's screens: the fine window, the
// filling station and the towing prompt, driven through the game's own operations.
#include "game/DrivingRules.h"
#include "game/PlayerStats.h"
#include "support/DrawableText.h"
#include "ui/BuiltScreens.h"
#include "ui/Button.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DrivingRules::TowingCause;
using Windows = Game::Windows;

// The suite builds its screens once and shares them between the tests. SetUp puts back only the
// state, the money and the time scale, so whatever else a test changes, such as a window's
// visibility, the litres to buy or a car's fuel, is still there for the next one. A test therefore
// sets such values itself before it relies on them.
class SupervisionWindows : public testing::Test {
protected:
    static void SetUpTestSuite() { screens = new BuiltScreens(1024, 768); }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
    }
    void SetUp() override {
        game().state = Driving;
        money() = 1000;
        // Opening the towing prompt nearly stops the clock, and a test that never answers it would
        // pass that on.
        screens->application->setTimeScale(1.0f);
    }

    static Game& game() { return *screens->game; }
    static int32_t& money() { return PlayerStats::instance().money; }
    // The member pointer picks the window and the path names a part in it. A part that isn't found
    // gives "<missing>", so a comparison fails with readable words instead of crashing on a null
    // pointer.
    static std::u16string text(GUI::BaseComponent* Windows::*window, const std::string& path) {
        const auto* shown = screens->find<GUI::StaticText>(window, path);
        return shown ? shown->textRun.text : u"<missing>";
    }
    // A part that isn't found counts as hidden, so only a true answer also shows that the path
    // exists.
    static bool visible(GUI::BaseComponent* Windows::*window, const std::string& path) {
        const GUI::BaseComponent* part = screens->find(window, path);
        return part && part->isVisible();
    }
    static GUI::Button* button(GUI::BaseComponent* Windows::*window, const std::string& name) {
        return screens->find<GUI::Button>(window, name);
    }

    static BuiltScreens* screens;
};

BuiltScreens* SupervisionWindows::screens = nullptr;

TEST_F(SupervisionWindows, APoliceFineIsPaidFromTheMoneyOnlyWhileDriving) {
    const std::u16string fine = u"Штраф за превышение скорости 100";
    // Hidden first, so that finding it visible below is the work of the fine and not left over
    // from another test.
    game().windows.fineWindow->setVisible(false);
    game().chargeFine(fine, 100);
    EXPECT_EQ(game().state, TrafficFine);
    EXPECT_EQ(money(), 900);
    EXPECT_TRUE(game().windows.fineWindow->isVisible());
    EXPECT_EQ(text(&Windows::fineWindow, "result"), fine);
    expectDrawable(fine);

    // The first fine left the state at TrafficFine, and fines are taken only while Driving: the
    // money stays at 900 instead of falling to 800.
    game().chargeFine(fine, 100);
    EXPECT_EQ(money(), 900) << "the window already fines";
}

TEST_F(SupervisionWindows, AFineBeyondTheMoneyTakesItAllAndSaysTheCarIsLost) {
    // One rouble short of the fine: the money stops at 0 rather than -1, and the text puts the
    // loss of the car before the offence.
    money() = 299;
    const std::u16string fine = u"Штраф за проезд на запрещающий сигнал светофора 300";
    game().chargeFine(fine, 300);
    EXPECT_EQ(money(), 0);
    const std::u16string shown = text(&Windows::fineWindow, "result");
    EXPECT_EQ(shown,
              u"Недостаточно средств для эвакуации - автомобиль потерян. Нарушение: " + fine);
    expectDrawable(shown);

    // Now the money equals the fine. Both cases end at 0 roubles, so only the text tells a paid
    // fine from a lost car. The state has to go back to Driving first, or the second charge would
    // be ignored.
    money() = 300;
    game().state = Driving;
    game().chargeFine(fine, 300);
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(text(&Windows::fineWindow, "result"), fine) << "exactly the money is paid";
}

TEST_F(SupervisionWindows, APassengersFineHidesThePoliceMarksAndZeroOnlyTells) {
    // Shown beforehand, so that the check below proves the call hid them.
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        screens->find(&Windows::overlay, mark)->setVisible(true);
    game().showFinesResult(u"Заказ провален", 0);
    EXPECT_EQ(game().state, PassengerFine);
    EXPECT_EQ(money(), 1000);
    EXPECT_EQ(text(&Windows::fineWindow, "result"), u"Заказ провален");
    for (const char* mark : {"ruleCount0", "ruleCount1", "ruleCount2"})
        EXPECT_FALSE(visible(&Windows::overlay, mark)) << mark;

    // Unlike the police fine, this one also acts outside Driving, here from the results, and takes
    // the full 1000 roubles.
    game().state = Results;
    game().showFinesResult(u"Штраф", 1000);
    EXPECT_EQ(game().state, PassengerFine) << "in any state";
    EXPECT_EQ(money(), 0);
}

TEST_F(SupervisionWindows, TheFuelWindowSellsWhatTheTankTakesAndTheMoneyPays) {
    CarCatalogEntry* car = GameProcess::instance().catalogueEntry(game().carIndex);
    ASSERT_NE(car, nullptr);
    car->fuel = 10;
    const float tank = car->tankCapacity;
    // With 10 litres in the tank, more than 12 leaves over 2 litres free. The money's limit of 1.5
    // litres is then reached before the tank's.
    ASSERT_GT(tank, 12);
    // A litre costs 20 roubles, so 30 roubles pay for 1.5 litres.
    money() = 30;
    game().state = FuelStation;
    game().litresToBuy = 0;
    game().atStation = false;
    game().showFuelWindow();
    EXPECT_EQ(text(&Windows::fuelWindow, "text"), u"0L");
    EXPECT_EQ(text(&Windows::fuelWindow, "text_money"), u"0");
    // The bar covers the empty part of the tank and narrows as litres are added: with a tank of
    // 40, 10 litres would give 112 * (1 - 0.25) = 84.
    EXPECT_FLOAT_EQ(screens->find(&Windows::fuelWindow, "level")->width(),
                    112 * (1 - 10 / tank));

    GUI::Button* more = button(&Windows::fuelWindow, "more");
    GUI::Button* less = button(&Windows::fuelWindow, "less");
    ASSERT_TRUE(more && less);
    game().onFuelClick(more);
    EXPECT_FLOAT_EQ(game().litresToBuy, 1);
    EXPECT_EQ(text(&Windows::fuelWindow, "text"), u"1L");
    EXPECT_EQ(text(&Windows::fuelWindow, "text_money"), u"20");
    // Three whole litres would cost 60 roubles; the amount stops at the 1.5 that 30 roubles cover,
    // not at the last whole litre.
    game().onFuelClick(more);
    game().onFuelClick(more);
    EXPECT_FLOAT_EQ(game().litresToBuy, 1.5f) << "what 30 roubles pay";
    EXPECT_EQ(text(&Windows::fuelWindow, "text_money"), u"30");
    // The litres chosen but not yet paid for count as well: 10 + 1.5 = 11.5.
    EXPECT_FLOAT_EQ(screens->find(&Windows::fuelWindow, "level")->width(),
                    112 * (1 - 11.5f / tank));

    // Two steps down from 1.5 litres end at 0, not below it.
    game().onFuelClick(less);
    game().onFuelClick(less);
    EXPECT_FLOAT_EQ(game().litresToBuy, 0);

    // With this much money only the free volume limits the amount. A click adds one litre, so 100
    // clicks are enough while no more than 100 litres are free.
    money() = 100000;
    for (int i = 0; i < 100; ++i) game().onFuelClick(more);
    EXPECT_FLOAT_EQ(game().litresToBuy, tank - 10) << "the free tank volume";

    // The clicks above changed only the amount to buy, so the car still holds 10 litres. Applying
    // takes 1.5 * 20 = 30 roubles, adds the fuel and goes back to driving.
    game().litresToBuy = 1.5f;
    game().onFuelClick(button(&Windows::fuelWindow, "apply"));
    EXPECT_EQ(money(), 100000 - 30);
    EXPECT_FLOAT_EQ(car->fuel, 11.5f);
    EXPECT_EQ(game().state, Driving);
    EXPECT_TRUE(game().atStation);
}

// Filling up a tank that is no whole number of litres: the fuel and the free volume summed in
// floats may pass the tank by a step, which the save's reader would refuse.
TEST_F(SupervisionWindows, AFilledTankHoldsNoMoreThanItTakes) {
    CarCatalogEntry* car = GameProcess::instance().catalogueEntry(game().carIndex);
    ASSERT_NE(car, nullptr);
    // The catalogue entry outlives this test, so its tank is put back at the end. The assertion
    // that could leave early stands before the change.
    const float keptTank = car->tankCapacity;
    car->tankCapacity = 42.7f;
    money() = 100000;
    for (const float fuel : {2.08f, 3.33f, 4.01f, 10.0f}) {
        SCOPED_TRACE(fuel);
        car->fuel = fuel;
        game().state = FuelStation;
        game().litresToBuy = 0;
        // The emptiest start leaves 42.7 - 2.08 = 40.62 litres free, so 50 clicks reach the limit
        // in every round.
        for (int i = 0; i < 50; ++i) game().onFuelClick(button(&Windows::fuelWindow, "more"));
        game().onFuelClick(button(&Windows::fuelWindow, "apply"));
        // Compared exactly on purpose: EXPECT_FLOAT_EQ accepts a few float steps of difference,
        // which is the very overshoot to be ruled out.
        EXPECT_EQ(car->fuel, 42.7f);
    }
    car->tankCapacity = keptTank;
}

TEST_F(SupervisionWindows, ThePromptOffersTowingByCauseAndMoneyOverAGameAtRest) {
    // Each cause is tried at the price of 500 and one rouble below. With enough money both buttons
    // show; below it a stuck car keeps only "no", the other two causes only "yes". The reason is 0
    // for an empty tank and 1 otherwise.
    struct Case {
        TowingCause cause;
        int32_t money;
        int32_t reason;
        bool yes, no;
    } cases[] = {
        {TowingCause::stuck, 500, 1, true, true},   {TowingCause::stuck, 499, 1, false, true},
        {TowingCause::asked, 500, 1, true, true},   {TowingCause::asked, 499, 1, true, false},
        {TowingCause::noFuel, 500, 0, true, true},  {TowingCause::noFuel, 499, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cause) << ", " << c.money << " roubles");
        money() = c.money;
        game().state = Driving;
        game().openEvacuationPrompt(c.cause);
        EXPECT_EQ(game().state, EvacuationPrompt);
        EXPECT_EQ(game().evacuationReason, c.reason);
        // Almost stopped rather than zero: a real second moves the game by a tenth of a
        // millisecond.
        EXPECT_FLOAT_EQ(screens->application->getTimeScale(), 0.0001f);
        EXPECT_EQ(visible(&Windows::evacuatorWindow, "yes"), c.yes);
        EXPECT_EQ(visible(&Windows::evacuatorWindow, "no"), c.no);
        // The expected words come from the rules, so the window has to pass on both the cause and
        // the money.
        EXPECT_EQ(text(&Windows::evacuatorWindow, "text"),
                  DrivingRules::towingOffer(c.cause, c.money).text);
        expectDrawable(text(&Windows::evacuatorWindow, "text"));
    }
}

TEST_F(SupervisionWindows, TheClickTowsForFiveHundredOrLosesTheCar) {
    // Reason 1 tows home and reason 0 to a station, each for 500 roubles. With less, "yes" loses
    // the car and takes nothing; "no" loses it however much money there is.
    struct Case {
        int32_t reason;
        int32_t money;
        const char* button;
        int32_t moneyAfter;
        bool owned;
        int32_t state;
    } cases[] = {
        {1, 500, "yes", 0, true, 12},     // towed home
        {1, 499, "yes", 499, false, 12},  // lost
        {1, 5000, "no", 5000, false, 12},
        {0, 500, "yes", 0, true, 10},     // towed to a station, its window open
        {0, 499, "yes", 499, false, 12},
        {0, 5000, "no", 5000, false, 12},
    };
    CarCatalogEntry* car = GameProcess::instance().catalogueEntry(game().carIndex);
    ASSERT_NE(car, nullptr);
    // The rows with reason 0 need a station to be towed to.
    ASSERT_FALSE(GameProcess::instance().stations.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "reason " << c.reason << ", " << c.money << " roubles, " << c.button);
        // Rows that lose the car clear this flag, so each row starts by owning it again.
        car->owned = true;
        money() = c.money;
        game().state = EvacuationPrompt;
        game().evacuationReason = c.reason;
        // The prompt's slow clock is set by hand here, so the 1.0 below shows that the click
        // restored it.
        screens->application->setTimeScale(0.0001f);
        game().onEvacuatorClick(button(&Windows::evacuatorWindow, c.button));
        EXPECT_EQ(money(), c.moneyAfter);
        EXPECT_EQ(car->owned, c.owned);
        EXPECT_EQ(game().state, c.state);
        EXPECT_FLOAT_EQ(screens->application->getTimeScale(), 1.0f);
    }
}

}  // namespace
