#include "car/Car.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "support/GameHarness.h"
#include "ui/Button.h"
#include "ui/ListBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The played game in a harness, with the way through the menus a player clicks.
class GameMenuSaves : public testing::Test {
protected:
    Game& game() { return harness.game(); }
    GUI::BaseComponent* loadSaveWindow() { return game().windows.loadSaveWindow; }
    GUI::ListBox::Item* slotRow(int32_t slot) {
        auto* list = dynamic_cast<GUI::ListBox*>(WindowFill::child(loadSaveWindow(), "loadSave"));
        return list ? list->items().at(size_t(slot)) : nullptr;
    }
    // The garage's way back to the main menu: its one button without a name.
    testing::AssertionResult leaveTheGarage() {
        GUI::BaseComponent* back = nullptr;
        for (GUI::BaseComponent* child : game().windows.garageWindow->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == 7) back = child;
        if (auto clicked = harness.click(back); !clicked) return clicked;
        if (harness.state() != MainMenu)
            return testing::AssertionFailure() << "the garage's back button led to state "
                                               << harness.state();
        return testing::AssertionSuccess();
    }
    // The main menu's load ("1") or save ("2") button, then the slot's row.
    testing::AssertionResult useSlot(const char* button, int32_t slot) {
        if (auto clicked = harness.click("main_menu", button); !clicked) return clicked;
        return harness.click(slotRow(slot));
    }

    GameHarness harness;
};

}  // namespace

// A game saved to a slot through the menu, then given up for a new one, comes back through the
// menu's load with its money, play time, character, cars and their condition, and plays on with
// the car it was saved with.
TEST_F(GameMenuSaves, AGameSavedThroughTheMenuLoadsBackThroughIt) {
    ASSERT_TRUE(harness.startNewGame(1));
    ASSERT_TRUE(harness.playLevel());
    harness.frames(120);
    game().enterGarage();
    PlayerStats& stats = PlayerStats::instance();
    const float playTime = stats.playTime;
    EXPECT_GT(playTime, 1.9f);
    stats.money = 4321;
    CarCatalogEntry& sedan = GameProcess::instance().catalogue.at(2);
    sedan.owned = true;
    sedan.condition = 0.6f;
    sedan.fuel = 3;
    ASSERT_TRUE(harness.click("garage", "2"));
    ASSERT_EQ(game().carIndex, 2);

    ASSERT_TRUE(leaveTheGarage());
    ASSERT_TRUE(useSlot("2", 3));
    EXPECT_EQ(harness.state(), InGarage);
    EXPECT_EQ(harness.screen(), "garage");
    EXPECT_TRUE(std::filesystem::exists(harness.folder() / "save/player3.asg"));

    ASSERT_TRUE(leaveTheGarage());
    ASSERT_TRUE(harness.startNewGame(0));
    ASSERT_EQ(stats.money, 1000);
    ASSERT_FALSE(sedan.owned);

    ASSERT_TRUE(leaveTheGarage());
    ASSERT_TRUE(useSlot("1", 3));
    EXPECT_EQ(harness.state(), InGarage);
    EXPECT_EQ(harness.screen(), "garage");
    EXPECT_FALSE(loadSaveWindow()->isVisible());
    EXPECT_EQ(stats.money, 4321);
    EXPECT_EQ(stats.playTime, playTime);
    EXPECT_EQ(stats.character, 1);
    EXPECT_TRUE(sedan.owned);
    EXPECT_EQ(sedan.condition, 0.6f);
    EXPECT_EQ(sedan.fuel, 3.0f);
    EXPECT_EQ(game().carIndex, 2);
    EXPECT_EQ(WindowFill::text(game().windows.garageWindow, "money"), u"4321");
    EXPECT_EQ(WindowFill::text(game().windows.garageWindow, "car_name"), u"Седан");

    ASSERT_TRUE(harness.playLevel());
    EXPECT_EQ(game().currentCarContext, game().carContextNames.at(2));
    EXPECT_EQ(GameProcess::instance().catalogue.at(2).condition, 0.6f);
}

// Escape leaves the load or the save menu for the main menu with its slot window closed, so that
// no slot is left up that a click would do nothing with.
TEST_F(GameMenuSaves, EscapeLeavesTheSlotMenusForTheMainMenu) {
    ASSERT_TRUE(harness.startNewGame());
    // The garage's first frame lets the menu save.
    harness.frames(1);
    ASSERT_TRUE(leaveTheGarage());
    for (const char* button : {"1", "2"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(harness.click("main_menu", button));
        ASSERT_EQ(harness.state(), button == std::string("1") ? LoadMenu : SaveMenu);
        ASSERT_TRUE(loadSaveWindow()->isVisible());
        harness.press("menuESC");
        harness.frames(1);
        EXPECT_EQ(harness.state(), MainMenu);
        EXPECT_EQ(harness.screen(), "main_menu");
        EXPECT_FALSE(loadSaveWindow()->isVisible());
    }
}

// The menu's play and save are offered as soon as a game is under way, even to a player who
// leaves the garage in the frame it opened.
TEST_F(GameMenuSaves, TheGarageLeftInItsFirstFrameOffersPlayAndSave) {
    const auto button = [&](const char* name) {
        return dynamic_cast<GUI::Button*>(WindowFill::child(game().windows.mainMenuWindow, name));
    };
    harness.frames(1);
    ASSERT_NE(button("2"), nullptr);
    EXPECT_FALSE(button("0")->enabled) << "nothing to play on before a game";
    EXPECT_FALSE(button("2")->enabled) << "nothing to save before a game";
    ASSERT_TRUE(harness.startNewGame());
    ASSERT_TRUE(leaveTheGarage());
    EXPECT_TRUE(button("0")->enabled);
    EXPECT_TRUE(button("2")->enabled);
    ASSERT_TRUE(harness.click("main_menu", "2"));
    EXPECT_EQ(harness.state(), SaveMenu);
    EXPECT_TRUE(loadSaveWindow()->isVisible());
}
