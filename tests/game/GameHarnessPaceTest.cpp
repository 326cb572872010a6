// The harness's game goes as its frames go, not as fast as the machine runs them.
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Where the traffic's cars are a second into a new game's first level, the intro played to its
// end, on a machine that takes that long over each frame besides the frame's own work.
std::vector<Vector3> trafficAfterStart(std::chrono::milliseconds slowness) {
    GameHarness harness(5);
    harness.play().afterFrame = [slowness](double) { std::this_thread::sleep_for(slowness); };
    EXPECT_TRUE(harness.startNewGame());
    EXPECT_TRUE(harness.playLevel());
    harness.frames(60);
    std::vector<Vector3> places;
    for (const Traffic::TrafficAgent& agent : AIBubble::instance()->agents.agents)
        places.push_back({agent.splineX, 0, agent.splineZ});
    return places;
}

TEST(GameHarnessPace, TheSameSeedPlaysTheSameTrafficOnAFastAndASlowMachine) {
    const std::vector<Vector3> fast = trafficAfterStart(std::chrono::milliseconds(0));
    const std::vector<Vector3> slow = trafficAfterStart(std::chrono::milliseconds(4));
    ASSERT_FALSE(fast.empty());
    ASSERT_EQ(fast.size(), slow.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].x, slow[i].x) << "car " << i;
        EXPECT_EQ(fast[i].z, slow[i].z) << "car " << i;
    }
}

}  // namespace
