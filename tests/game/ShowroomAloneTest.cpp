// The showroom stands where the city does: while the garage is on screen the scene manager draws
// the showroom, its car and the character and nothing of the city, however the garage was
// reached; the next level start brings the city's traffic back.
#include "core/entity/HEntity.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "game/PlayerStats.h"
#include "game/WindowFill.h"
#include "render/SceneMgr.h"
#include "support/GameHarness.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "ui/Button.h"
#include "ui/ListBox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The tag by which toMainMenu() finds the garage window's button.
constexpr int32_t garageBackButton = 7;
constexpr int32_t perSecond = 60;

Node::ITransform* nodeOf(const Base::RCRef<HEntity>& handle) {
    // Gives null when the entity behind the handle is not a scene node.
    return dynamic_cast<Node::ITransform*>(HEntity::entityOf(handle).get());
}

// Climbs to the node without a parent. The argument must not be null, since its parent is asked
// for at once.
Node::ITransform* topOf(Node::ITransform* node) {
    while (Base::RCRef<Node::ITransform> parent = node->getParent()) node = parent.get();
    return node;
}

// The roots of every element the scene manager draws, besides those allowed, by name.
std::set<std::string> drawnBesides(const std::set<Node::ITransform*>& allowed) {
    // Names are collected rather than counted, so a failed comparison tells what was drawn. An
    // unnamed root gets a placeholder and still makes the set non-empty.
    std::set<std::string> others;
    const SceneMgr& scenes = *SceneMgr::instance();
    for (const auto* lists : {&scenes.mainLists(), &scenes.overlayLists()})
        for (const DrawList& list : *lists)
            for (const DrawElement& element : list.elements)
                if (Node::ITransform* root = topOf(element.node.get()); !allowed.contains(root))
                    others.insert(root->getName().empty() ? "(unnamed)" : root->getName());
    return others;
}

// The traffic cars whose scene the scene manager draws.
int32_t drawnTrafficCars() {
    int32_t drawn = 0;
    // An active car counts only if it has a node and the scene manager holds that scene; being
    // simulated is not enough.
    for (const AIAmbientCar* car : AIBubble::instance()->agents.activeCars)
        if (car->curNode && SceneMgr::instance()->hasScene(*car->curNode)) ++drawn;
    return drawn;
}

GUI::BaseComponent* buttonTagged(GUI::BaseComponent* window, int32_t tag) {
    // Looks at direct children only and returns the first button with the tag, or null when there
    // is no window or no match.
    if (window)
        for (GUI::BaseComponent* child : window->children())
            if (dynamic_cast<GUI::Button*>(child) && child->tag() == tag) return child;
    return nullptr;
}

class ShowroomAlone : public testing::Test {
protected:
    Game& game() { return harness.game(); }

    testing::AssertionResult toMainMenu() {
        return harness.click(buttonTagged(game().windows.garageWindow, garageBackButton));
    }

    testing::AssertionResult loadSlot(int32_t slot) {
        // Opens the slot list through the main menu, and hands back a failed click as the result
        // so the test reports that step.
        if (auto clicked = harness.click("main_menu", "1"); !clicked) return clicked;
        auto* list = dynamic_cast<GUI::ListBox*>(
            WindowFill::child(game().windows.loadSaveWindow, "loadSave"));
        if (!list) return testing::AssertionFailure() << "no slot list";
        return harness.click(list->items().at(size_t(slot)));
    }

    // What the scene manager draws beside the showroom and the car shown in it.
    std::set<std::string> cityInTheGarage() {
        const auto* showroom = dynamic_cast<Garage*>(game().getGarage().get());
        // A garage that is not shown returns a marker instead of an empty set, so the test cannot
        // pass just because nothing was drawn.
        if (!showroom || !showroom->shown) return {"(the garage is not shown)"};
        // Only two roots are allowed, so anything else drawn in the garage, the character
        // included, must hang under one of them.
        return drawnBesides({nodeOf(showroom->garageScene),
                             nodeOf(showroom->carScenes.at(size_t(showroom->currentCar)))});
    }

    GameHarness harness;
};

TEST_F(ShowroomAlone, TheGarageDrawsNothingOfTheCityHoweverItIsReached) {
    // The values index names[], so both lists must keep the same order.
    enum Way { newGame, driveIn, tow, load, mainMenu, gameOver };
    const char* const names[] = {"new game", "drive-in",       "tow",
                                 "load",     "the main menu", "game over"};
    ASSERT_TRUE(harness.startNewGame(0, true));
    EXPECT_EQ(cityInTheGarage(), std::set<std::string>{}) << names[newGame];
    // Writes the slot that the load case reads later.
    ASSERT_TRUE(game().saveGame(1));
    // Game over comes last because the loop ends there; each other way goes back to the garage for
    // the next round.
    for (Way way : {driveIn, tow, load, newGame, mainMenu, gameOver}) {
        SCOPED_TRACE(names[way]);
        ASSERT_TRUE(harness.playLevel());
        harness.frames(perSecond);
        // Guards the check below: if no traffic had been drawn in the level, an empty garage would
        // prove nothing.
        ASSERT_GT(drawnTrafficCars(), 0) << "the level's traffic is not drawn";
        switch (way) {
        case driveIn:
            // What the game does when the car reaches the entrance.
            game().enterGarage();
            break;
        case tow:
            ASSERT_TRUE(harness.towToGarage());
            break;
        case load:
            // Loading is reached from the garage by way of the main menu, so the city has already
            // been left once before the slot is loaded.
            game().enterGarage();
            ASSERT_TRUE(toMainMenu());
            ASSERT_TRUE(loadSlot(1));
            break;
        case newGame:
            game().enterGarage();
            ASSERT_TRUE(toMainMenu());
            ASSERT_TRUE(harness.startNewGame(0, true));
            break;
        case mainMenu:
            game().enterGarage();
            ASSERT_TRUE(toMainMenu());
            ASSERT_TRUE(harness.click("main_menu", "0"));
            break;
        case gameOver:
            game().enterGarage();
            // A car in poor condition and no money to go with it end the game on the next frame.
            GameProcess::instance().catalogue.at(0).condition = 0.1f;
            PlayerStats::instance().money = 0;
            harness.frames(1);
            ASSERT_EQ(harness.state(), GameOver);
            break;
        }
        // Lets a few frames pass so the draw lists are those of the garage and not of the level
        // just left.
        harness.frames(5);
        ASSERT_TRUE(harness.state() == InGarage || harness.state() == GameOver);
        EXPECT_EQ(cityInTheGarage(), std::set<std::string>{});
        if (way == gameOver) break;
        // The next round starts its level from the garage, which the way just tested may have left
        // in another state.
        game().showGarage();
    }
}

}  // namespace
