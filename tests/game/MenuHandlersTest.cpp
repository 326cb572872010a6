/*
 * Drives the main menu through its click and hover handlers and checks the state, the windows and
 * the texts that result. The fixture puts the game in the main menu first; a test then clicks a
 * component by its name and reads the outcome from the game, the player's statistics, the car
 * catalogue or the garage. Those objects are reached through shared instances, so what one step
 * leaves in them is seen by the next. The new-game test relies on this: it spoils them first and
 * expects the first values back.
 */
#include "app/Application.h"
#include "car/Car.h"
#include "game/Garage.h"
#include "game/HandlerScreens.h"
#include "support/DrawableText.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

namespace {

class MenuHandlers : public HandlerScreens {
protected:
    // Besides its run before each test, the button test calls this again for each of its cases, so
    // it has to bring the menu back from whatever state and screen the last click led to.
    void SetUp() override {
        HandlerScreens::SetUp();
        game().state = MainMenu;
        game().gameInterface->selectScreen("main_menu");
    }
    // The character portraits follow the window's background.
    static std::string portrait(int32_t character) { return "#" + std::to_string(character + 1); }
};

// What a finished game leaves behind: little money, much earned, a lower tariff, a later car
// owned and worn, every flag and timer set.
void playSomeGame(Game& game) {
    // Each value set here differs from the one a new game must show, so a field that is not reset
    // fails its check: money 500 against 1000, tariff 1.6 against 2.5, carIndex 2 against 0.
    PlayerStats& stats = PlayerStats::instance();
    stats.money = 500;
    stats.earned = 23000;
    stats.tariffFactor = 1.6f;
    stats.playTime = 3600;
    stats.character = 2;
    // The first car is spoiled like the others: a new game has to restore its fuel and condition
    // yet leave it owned, while the rest lose their ownership.
    for (CarCatalogEntry& car : GameProcess::instance().catalogue) {
        car.owned = true;
        car.fuel = 3;
        car.condition = 0.3f;
        car.damageText = "0120";
    }
    game.carIndex = 2;
    game.previousCarIndex = 2;
    game.atStation = true;
    game.litresToBuy = 12;
    game.garageMarkerShown = true;
    game.speedingTimer = 4;
    game.violationMessageTimer = 2;
    game.briefingExplained.fill(true);
    game.hintShown.fill(true);
    game.rulesHintTimer = 1;
    game.speedingHintTimer = 1;
    for (const char* mark : {"task_back", "pdd_back", "ruleCount0", "ruleCount1", "ruleCount2"})
        game.windows.overlay->findChild(mark)->setVisible(true);
    game.windows.fineWindow->setVisible(true);
    game.windows.garageWindow->findChild("gameOver")->setVisible(true);
}

}  // namespace

TEST_F(MenuHandlers, ANewGameStartsFromTheFirstValuesWhateverTheLastGameLeft) {
    playSomeGame(game());
    // Shown beforehand, so that the cursor mode of 0 expected at the end can only come from
    // starting the game.
    Application::instance()->inputMap().setCursorVisible(true);
    click(&Windows::mainMenuWindow, "3");
    ASSERT_TRUE(game().windows.newGameWindow->isVisible());
    // The game starts with this second click, not with the menu button. Character 1 has the
    // portrait "#2", and differs from the character 2 of the finished game.
    click(&Windows::newGameWindow, portrait(1));

    const PlayerStats& stats = PlayerStats::instance();
    EXPECT_EQ(stats.money, 1000);
    EXPECT_EQ(stats.earned, 1000);
    EXPECT_EQ(stats.tariffFactor, 2.5f);
    EXPECT_EQ(stats.playTime, 0);
    EXPECT_EQ(stats.character, 1);
    for (size_t i = 0; i < cars().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cars()[i].owned, i == 0);
        EXPECT_EQ(cars()[i].fuel, 7.0f);
        EXPECT_EQ(cars()[i].condition, 1.0f);
        EXPECT_EQ(cars()[i].damageText, "");
    }
    const Game& g = game();
    EXPECT_EQ(g.carIndex, 0);
    EXPECT_EQ(g.previousCarIndex, -1);
    EXPECT_FALSE(g.atStation);
    EXPECT_EQ(g.litresToBuy, 0);
    EXPECT_FALSE(g.garageMarkerShown);
    EXPECT_EQ(g.speedingTimer, 0);
    EXPECT_EQ(g.violationMessageTimer, 0);
    // The braces make an array of all false, and the comparison covers every element, so one flag
    // left set is enough to fail.
    EXPECT_EQ(g.briefingExplained, (std::array<bool, 4>{}));
    EXPECT_EQ(g.hintShown, (std::array<bool, 11>{}));
    EXPECT_EQ(g.rulesHintTimer, 0);
    EXPECT_EQ(g.speedingHintTimer, 0);
    for (const char* mark : {"task_back", "pdd_back", "ruleCount0", "ruleCount1", "ruleCount2"})
        EXPECT_FALSE(shown(&Windows::overlay, mark)) << mark;
    EXPECT_FALSE(g.windows.fineWindow->isVisible());
    EXPECT_FALSE(g.windows.newGameWindow->isVisible());
    EXPECT_FALSE(shown(&Windows::garageWindow, "gameOver"));
    EXPECT_EQ(entityAs<Garage>(g.garage)->selectedVariant, 1);
    // The intro plays over no screen, the cursor out of the way.
    EXPECT_EQ(g.state, IntroMovie);
    EXPECT_EQ(currentScreen(), "");
    EXPECT_EQ(Application::instance()->inputMap().cursorMode(), 0);
}

TEST_F(MenuHandlers, APortraitUnderThePointerNamesItsCharacter) {
    const std::u16string names[] = {u"Виктор", u"Ольга", u"Степан"};
    for (int32_t character = 0; character < 3; ++character) {
        GUI::BaseComponent& button = component(&Windows::newGameWindow, portrait(character));
        // The hover event is sent straight to the subscribers, so neither a real pointer nor a
        // visible window is involved.
        button.mouseOverSubscribers.notify({&button, true});
        EXPECT_EQ(text(&Windows::newGameWindow, "name"), names[character]);
        expectDrawable(names[character]);
    }
}

TEST_F(MenuHandlers, EachMenuButtonOpensItsWindowOrState) {
    const struct {
        const char* button;
        int32_t state;
        std::string screen;
        bool loadSaveShown, newGameShown;
        std::u16string title;
    } cases[] = {
        {"0", 12, "garage", false, false, u""},
        {"1", 17, "main_menu", true, false, u"Загрузить игру"},
        {"2", 18, "main_menu", true, false, u"Сохранить игру"},
        {"3", 15, "main_menu", false, true, u""},
        {"4", 2, "", false, false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The previous click may have left the main menu: button "0" ends on the garage screen,
        // from which button "1" could not be tested as a menu click.
        SetUp();
        // Whichever window was open closes first.
        game().windows.newGameWindow->setVisible(true);
        game().windows.loadSaveWindow->setVisible(true);
        click(&Windows::mainMenuWindow, c.button);
        EXPECT_EQ(game().state, c.state);
        EXPECT_EQ(currentScreen(), c.screen);
        // Both windows were open before the click, so a false here shows that the handler closed
        // the window, and a true that it kept or reopened the one its button stands for.
        EXPECT_EQ(game().windows.loadSaveWindow->isVisible(), c.loadSaveShown);
        EXPECT_EQ(game().windows.newGameWindow->isVisible(), c.newGameShown);
        if (!c.title.empty()) {
            EXPECT_EQ(text(&Windows::loadSaveWindow, "title"), c.title);
            expectDrawable(c.title);
        }
    }
    EXPECT_FALSE(Application::instance()->quitRequested());
}

TEST_F(MenuHandlers, PlayOpensTheGarageOnTheCurrentCarWithTheMoney) {
    PlayerStats::instance().money = 2500;
    game().carIndex = 2;
    click(&Windows::mainMenuWindow, "0");
    const Garage& showroom = *entityAs<Garage>(game().garage);
    EXPECT_TRUE(showroom.shown);
    EXPECT_EQ(showroom.currentCar, 2);
    EXPECT_EQ(text(&Windows::garageWindow, "money"), u"2500");
    // The expected name is read from the component "2", matching carIndex, so the check does not
    // depend on what the car is called.
    EXPECT_EQ(text(&Windows::garageWindow, "car_name"), text(&Windows::garageWindow, "2"));
}

// Last: the application stops taking frames afterwards.
// On screens of its own: the application cannot be told to stay once it was asked to quit.
class MenuExit : public MenuHandlers {};

TEST_F(MenuExit, AsksTheApplicationToQuit) {
    click(&Windows::mainMenuWindow, "5");
    EXPECT_TRUE(Application::instance()->quitRequested());
}
