// The player's start place at the level starts of one game, played headless: a new game's, and
// again after the garage, a tow and a load. At each start the player stands long enough for the
// traffic to come up behind him, and none of it touches his car.
#include "car/Car.h"
#include "game/Game.h"
#include "support/GameHarness.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr int32_t perSecond = 60;
// The start place, metres between the centres: half the player's car, a car's length of room and
// half a long car.
constexpr float startPlace = 10;
// How long the player stands at each start, time to drive off.
constexpr int32_t standingSeconds = 10;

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

    // Whether a traffic car has touched the player's car standing at from: its first touch
    // crashes it, and may push the car along the ground (it settles on its wheels at the start).
    bool touched(const Vector3& from) const {
        for (const Traffic::TrafficAgent& agent : AIBubble::instance()->agents.agents)
            if (agent.crashed) return true;
        const Vector3 at = harness.car()->getTransform().translation;
        return std::hypot(at.x - from.x, at.z - from.z) > 0.1f;
    }

    // The least room, metres, between the front of a traffic car and the back of the player's
    // car standing in its lane ahead of it.
    float leastRoomBehind() const {
        const auto reach = [](const Extents& box) {
            const float centre = box.transform.translation.z;
            return std::max(std::fabs(centre + box.halfExtents.z),
                            std::fabs(centre - box.halfExtents.z));
        };
        const Vector3 player = harness.car()->getTransform().translation;
        const float playerReach = reach(harness.car()->getBounds());
        float least = 1e9f;
        for (const Traffic::TrafficAgent& agent : AIBubble::instance()->agents.agents) {
            const float dx = player.x - agent.splineX, dz = player.z - agent.splineZ;
            const float along = dx * std::sin(agent.heading) + dz * std::cos(agent.heading);
            const float aside = dx * std::cos(agent.heading) - dz * std::sin(agent.heading);
            if (along > 0 && std::fabs(aside) < 2 && agent.car)
                least = std::min(least, along - reach(agent.car->shape->extents) - playerReach);
        }
        return least;
    }

    GameHarness harness;
};

TEST_F(LevelStartTraffic, EveryLevelStartsWithItsStartPlaceClear) {
    enum Way { newGame, garage, tow, load };
    const char* const names[] = {"new game", "garage", "tow", "load"};
    ASSERT_TRUE(harness.startNewGame(0, true));
    ASSERT_TRUE(game().saveGame(1));
    std::ostringstream table;
    bool clear = true, untouched = true;
    float leastRoom = 1e9f;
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
            ASSERT_TRUE(harness.towToGarage());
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
        table << names[way] << ": " << nearest << " m";
        clear = clear && nearest >= startPlace;
        // Parked at the start, the player lets the traffic come up behind him.
        const Vector3 standing = harness.car()->getTransform().translation;
        int32_t frame = 0;
        float room = 1e9f;
        while (frame < standingSeconds * perSecond && !touched(standing)) {
            harness.frames(1);
            ++frame;
            room = std::min(room, leastRoomBehind());
        }
        const bool hit = touched(standing);
        if (room < 1e9f) table << ", room behind it " << room << " m";
        if (hit) table << ", touched after " << float(frame) / perSecond << " s";
        leastRoom = std::min(leastRoom, room);
        table << "\n";
        untouched = untouched && !hit;
    }
    EXPECT_TRUE(clear) << "the nearest traffic car at each start, between the centres:\n"
                       << table.str();
    EXPECT_TRUE(untouched) << table.str();
    EXPECT_GE(leastRoom, 1.0f) << table.str();
}

}  // namespace
