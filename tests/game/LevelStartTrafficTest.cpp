// The player's start place at the level starts of one game, played headless: a new game's, and
// again after the garage, a tow and a load, each time after the player stood at the start long
// enough for the traffic to come up behind him.
#include "car/Car.h"
#include "game/Game.h"
#include "game/PlayerStats.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

constexpr int32_t perSecond = 60;
// The start place, metres between the centres: half the player's car, a car's length of room and
// half a long car.
constexpr float startPlace = 10;

class LevelStartTraffic : public testing::Test {
protected:
    Game& game() { return harness.game(); }

    // The ground distance from the player's car to the nearest traffic car, metres between the
    // centres.
    float nearestTrafficCar() const {
        const Vector3 player = harness.car()->getTransform().translation;
        float nearest = 1e9f;
        for (const Traffic::TrafficAgent& agent : AIBubble::instance()->agents.agents)
            nearest = std::min(nearest, std::hypot(agent.position.x - player.x,
                                                   agent.position.z - player.z));
        return nearest;
    }

    GameHarness harness;
};

TEST_F(LevelStartTraffic, EveryLevelStartsWithItsStartPlaceClear) {
    enum Way { newGame, garage, tow, load };
    const char* const names[] = {"new game", "garage", "tow", "load"};
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_TRUE(game().saveGame(1));
    std::ostringstream table;
    bool clear = true;
    for (int32_t start = 0; start < 10; ++start) {
        const Way way = start == 0 ? newGame : Way(1 + (start - 1) % 3);
        SCOPED_TRACE(names[way]);
        switch (way) {
        case newGame:
            break;
        case garage:
            game().enterGarage();
            harness.frames(5);
            game().showGarage();
            break;
        case tow:
            PlayerStats::instance().money = 1000;
            harness.press("menuESC");
            ASSERT_TRUE(harness.runUntil([&] { return harness.state() == EvacuationPrompt; }, 1,
                                         "the towing prompt"));
            ASSERT_TRUE(harness.click("evacuator", "yes"));
            ASSERT_EQ(harness.state(), InGarage);
            harness.frames(5);
            game().showGarage();
            break;
        case load:
            game().enterGarage();
            harness.frames(5);
            ASSERT_EQ(game().loadGame(1), Game::SlotLoad::loaded);
            game().openGarage();
            break;
        }
        ASSERT_TRUE(harness.playLevel());
        const float nearest = nearestTrafficCar();
        table << names[way] << ": " << nearest << " m\n";
        clear = clear && nearest >= startPlace;
        // Parked at the start, the player lets the traffic come up behind him.
        harness.frames(perSecond / 2);
    }
    EXPECT_TRUE(clear) << "the nearest traffic car at each start, between the centres:\n"
                       << table.str();
}

}  // namespace
