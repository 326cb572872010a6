/*
 * Drives the garage window and its repair panel through their buttons and checks the texts, the
 * visibility and the game state that follow. Each test sets cars, money or state directly, then
 * lets showGarage or a click on a car refresh the window before it reads anything from it. The
 * expected prices and amounts are computed from the catalogue, so the tests hold when its numbers
 * change.
 */
#include "core/base/Random.h"
#include "game/Garage.h"
#include "game/HandlerScreens.h"
#include "game/WindowFill.h"
#include "support/DrawableText.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// In the game's own order, since the start hint test looks them up by index. The draw there is
// taken modulo 9, the number of hints, so both change together.
const std::u16string startHints[] = {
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

class GarageHandlers : public HandlerScreens {
protected:
    void SetUp() override {
        HandlerScreens::SetUp();
        game().gameInterface->selectScreen("garage");
        // Leaves the first car as the one owned, whatever the catalogue starts with: car 3 can
        // then be bought and car 1 refuses repairs.
        for (CarCatalogEntry& car : cars()) car.owned = false;
        cars()[0].owned = true;
    }
    static GUI::BaseComponent& playButton() { return *game().windows.playButton; }
    static std::u16string playCaption() {
        // Casting to a reference throws if the play button is no StaticText, which fails the test
        // instead of reading a null pointer.
        return dynamic_cast<GUI::StaticText&>(playButton()).textRun.text;
    }
    // Calls the handler itself and not the button, so it also works while the button is hidden;
    // ACarOneRoubleBeyondTheMoneyOffersNoButton relies on that.
    static void clickPlay() { EXPECT_TRUE(game().onPlayClick(nullptr)); }
    static void clickRepair(const char* button) { click(&Windows::repairPanel, button); }
};

}  // namespace

TEST_F(GarageHandlers, ACarButtonShowsThatCarsNameAndPrice) {
    PlayerStats::instance().money = 1000;
    click(&Windows::garageWindow, "2");
    EXPECT_EQ(game().carIndex, 2);
    EXPECT_EQ(entityAs<Garage>(game().garage)->currentCar, 2);
    // The name is compared with the caption of the button clicked, so no car name is spelled out
    // here.
    EXPECT_EQ(text(&Windows::garageWindow, "car_name"), text(&Windows::garageWindow, "2"));
    EXPECT_EQ(text(&Windows::garageWindow, "car_money"),
              WindowFill::decimal(int64_t(cars()[2].price)));
    EXPECT_EQ(text(&Windows::garageWindow, "money"), u"1000");
    EXPECT_EQ(text(&Windows::repairPanel, "text_max"),
              WindowFill::decimal(int64_t(cars()[2].tankCapacity)));
}

TEST_F(GarageHandlers, TheFuelGaugeRisesFromItsBottomWithTheFuel) {
    const float capacity = cars()[0].tankCapacity;
    // Empty, a quarter, full, and twice the tank, which must look the same as full.
    for (const float fuel : {0.0f, capacity / 4, capacity, capacity * 2}) {
        SCOPED_TRACE(fuel);
        cars()[0].fuel = fuel;
        game().showGarage();
        const GUI::BaseComponent& gauge = component(&Windows::repairPanel, "levelF");
        // The bottom edge stays at 16 + 149 = 165 while the top moves. A quarter tank is 37.25
        // high and starts at 127.75; a full one is 149 high and starts at 16.
        const float length = 149 * std::min(fuel / capacity, 1.0f);
        EXPECT_FLOAT_EQ(gauge.height(), length);
        EXPECT_FLOAT_EQ(gauge.position().y, 16 + 149 - length);
        EXPECT_EQ(gauge.width(), 17);
    }
}

TEST_F(GarageHandlers, CarButtonsPastTheCatalogueAreHiddenAndIgnored) {
    // Three cars for seven buttons, so "0" to "2" stay. Of the others the first and the last, "3"
    // and "6", are clicked to cover both ends of the range without a car.
    cars().resize(3);
    game().showGarage();
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(shown(&Windows::garageWindow, std::to_string(i)), i < 3) << i;
    for (const char* button : {"3", "6"}) {
        click(&Windows::garageWindow, button);
        EXPECT_EQ(game().carIndex, 0) << button;
    }
}

TEST_F(GarageHandlers, TheBackButtonLeavesForTheMainMenu) {
    game().openGarage();
    ASSERT_TRUE(entityAs<Garage>(game().garage)->shown);
    // The back button follows the seven car buttons and the name tab.
    click(&Windows::garageWindow, "#10");
    EXPECT_FALSE(entityAs<Garage>(game().garage)->shown);
    EXPECT_EQ(currentScreen(), "main_menu");
    EXPECT_EQ(game().state, MainMenu);
}

TEST_F(GarageHandlers, ACarCostingExactlyTheMoneyIsBoughtDownToNothing) {
    const int32_t price = int32_t(cars()[3].price);
    // The boundary of what can be afforded: a price equal to the money still counts, and
    // ACarOneRoubleBeyondTheMoneyOffersNoButton takes the other side of it.
    PlayerStats::instance().money = price;
    click(&Windows::garageWindow, "3");
    ASSERT_TRUE(playButton().isVisible());
    EXPECT_EQ(playCaption(), u"      купить!");
    clickPlay();
    EXPECT_EQ(PlayerStats::instance().money, 0);
    EXPECT_TRUE(cars()[3].owned);
    // The same button serves for buying and playing, and its caption turns over as soon as the car
    // is owned.
    EXPECT_TRUE(playButton().isVisible());
    EXPECT_EQ(playCaption(), u"      играть!");
    EXPECT_EQ(text(&Windows::garageWindow, "money"), u"0");
    // Buying is no start.
    EXPECT_EQ(game().state, InGarage);
}

TEST_F(GarageHandlers, ACarOneRoubleBeyondTheMoneyOffersNoButton) {
    PlayerStats::instance().money = int32_t(cars()[3].price) - 1;
    click(&Windows::garageWindow, "3");
    EXPECT_FALSE(playButton().isVisible());
    // Even a click that slips through buys nothing.
    clickPlay();
    EXPECT_FALSE(cars()[3].owned);
    EXPECT_EQ(PlayerStats::instance().money, int32_t(cars()[3].price) - 1);
}

TEST_F(GarageHandlers, GameOverShowsItsMarkAndNoPlayButton) {
    game().state = GameOver;
    // The mark and the button are set from the state when the garage is shown, so each change of
    // state here is followed by a showGarage.
    game().showGarage();
    EXPECT_TRUE(shown(&Windows::garageWindow, "gameOver"));
    EXPECT_FALSE(playButton().isVisible());
    // A game loaded afterwards shows the garage without the mark.
    game().state = InGarage;
    game().showGarage();
    EXPECT_FALSE(shown(&Windows::garageWindow, "gameOver"));
    EXPECT_TRUE(playButton().isVisible());
}

// After a game over every car can still be looked at: the tab follows the chosen car.
TEST_F(GarageHandlers, AfterAGameOverTheTabShowsTheChosenCar) {
    // A condition chosen to be recognised as "30%" in the repair panel once car 2 is clicked.
    cars()[2].condition = 0.3f;
    game().showGarage();
    game().state = GameOver;
    game().showGarage();
    click(&Windows::garageWindow, "2");
    EXPECT_EQ(entityAs<Garage>(game().garage)->currentCar, 2);
    EXPECT_EQ(text(&Windows::garageWindow, "car_name"), text(&Windows::garageWindow, "2"));
    EXPECT_EQ(text(&Windows::garageWindow, "car_money"),
              WindowFill::decimal(int64_t(cars()[2].price)));
    EXPECT_EQ(text(&Windows::repairPanel, "text_max"),
              WindowFill::decimal(int64_t(cars()[2].tankCapacity)));
    EXPECT_EQ(text(&Windows::repairPanel, "text"), u"30%");
    EXPECT_TRUE(shown(&Windows::garageWindow, "gameOver"));
    EXPECT_FALSE(playButton().isVisible());
}

TEST_F(GarageHandlers, TheFirstStartHintIsTheFirstAndLaterOnesAreDrawn) {
    Base::srand(77);
    // The first start takes hint 0 without a draw, and the five after it draw one number each.
    // Seeding again with 77 makes the game repeat the draws made here, so a draw added anywhere in
    // the start would shift the hints and fail this test.
    std::vector<int32_t> expected = {0};
    for (int32_t i = 0; i < 5; ++i) expected.push_back(Base::rand() % 9);
    Base::srand(77);
    for (const int32_t hint : expected) {
        // The click before left the state at StartInfo, and the next start has to come from the
        // garage again.
        game().state = InGarage;
        clickPlay();
        EXPECT_EQ(text(&Windows::startInfoWindow, "text"), startHints[hint]);
        EXPECT_EQ(game().state, StartInfo);
        EXPECT_EQ(currentScreen(), "startInfo");
    }
    // All nine are checked, as the six starts above need not have shown each of them.
    for (const std::u16string& hint : startHints) expectDrawable(hint);
}

// A click moves the target by 0.1 within its bounds. With money for 0.15 of the price, two clicks
// go from 0.5 to 0.6 and then stop at 0.65. From 0.5, "more", "less", "less" gives 0.6, 0.5 and
// 0.5 again.
TEST_F(GarageHandlers, RepairStaysWithinTheMoneyTheWholeCarAndTheCurrentCondition) {
    const float price = cars()[0].price;
    const struct {
        const char* name;
        float condition;
        int32_t money;
        std::vector<const char*> clicks;
        float target;
    } cases[] = {
        {"a step up", 0.5f, 100000, {"more"}, 0.6f},
        {"no more than the whole car", 0.95f, 100000, {"more", "more"}, 1.0f},
        {"no more than the money pays", 0.5f, int32_t(price * 0.15f), {"more", "more"}, 0.65f},
        {"nothing with no money", 0.5f, 0, {"more"}, 0.5f},
        {"down again", 0.5f, 100000, {"more", "more", "less"}, 0.6f},
        {"never below the condition", 0.5f, 100000, {"more", "less", "less"}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cars()[0].condition = c.condition;
        PlayerStats::instance().money = c.money;
        game().showGarage();
        // Showing the garage puts the target back to the car's condition, so no case inherits the
        // clicks of the one before.
        EXPECT_EQ(game().repairTarget, c.condition);
        for (const char* button : c.clicks) clickRepair(button);
        EXPECT_NEAR(game().repairTarget, c.target, 1e-5f);
        // Worked out from the game's own target and not from the expected one: the percentage is
        // cut to a whole number, so a target a hair below 0.6 would rightly read 59%.
        EXPECT_EQ(text(&Windows::repairPanel, "text"),
                  WindowFill::decimal(int64_t(game().repairTarget * 100)) + u"%");
        EXPECT_EQ(text(&Windows::repairPanel, "text_money"),
                  WindowFill::decimal(int64_t((game().repairTarget - c.condition) * price)));
    }
}

TEST_F(GarageHandlers, ApplyPaysTheRepairAndAtTheConditionCostsNothing) {
    const float price = cars()[0].price;
    cars()[0].condition = 0.5f;
    PlayerStats::instance().money = 100000;
    game().showGarage();
    // With no step taken the target equals the condition, so applying it charges nothing.
    clickRepair("apply");
    EXPECT_EQ(PlayerStats::instance().money, 100000);
    EXPECT_EQ(cars()[0].condition, 0.5f);
    EXPECT_EQ(text(&Windows::repairPanel, "text_money"), u"0");

    clickRepair("more");
    clickRepair("more");
    // Taken before the click on "apply", from two steps up to about 0.7, and cut to whole roubles
    // as the panel shows it.
    const auto cost = int32_t((game().repairTarget - 0.5f) * price);
    EXPECT_EQ(text(&Windows::repairPanel, "text_money"), WindowFill::decimal(cost));
    clickRepair("apply");
    EXPECT_EQ(PlayerStats::instance().money, 100000 - cost);
    EXPECT_NEAR(cars()[0].condition, 0.7f, 1e-5f);
    EXPECT_EQ(text(&Windows::repairPanel, "text"), u"70%");
    EXPECT_EQ(text(&Windows::repairPanel, "text_money"), u"0");
    EXPECT_EQ(text(&Windows::garageWindow, "money"), WindowFill::decimal(100000 - cost));
}

TEST_F(GarageHandlers, ACarNotOwnedIsNotRepairedNorTakesTheLastCarsTarget) {
    cars()[0].condition = 0.5f;
    cars()[1].condition = 0.4f;
    PlayerStats::instance().money = 100000;
    game().showGarage();
    clickRepair("more");
    click(&Windows::garageWindow, "1");
    // Choosing car 1 has to replace the 0.6 left over from car 0 by its own 0.4; otherwise the
    // repair could be reckoned from another car's target.
    EXPECT_EQ(game().repairTarget, 0.4f);
    clickRepair("more");
    clickRepair("apply");
    EXPECT_EQ(cars()[1].condition, 0.4f);
    EXPECT_EQ(PlayerStats::instance().money, 100000);
}
