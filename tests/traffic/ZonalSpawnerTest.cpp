/*
 * Drives the spawner over small hand-laid roads and checks which grid cells get a car, when, and
 * how many. A typical test lays its roads and adjusts the structure first, then calls init(),
 * which passes both to the spawner, then places the player through TrafficSharedState and advances
 * time with Tick(). Results are read from the manager's agents, from the grid cells or from the
 * text Init() logs.
 */
#include "traffic/AIAmbientCar.h"
#include "traffic/AgentManager.h"
#include "traffic/Structure.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficGraphFixtures.h"
#include "traffic/ZonalSpawner.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using Traffic::GraphNode;

// Seconds that take the spawner's phase from p - 1 to p within a cycle.
float untilPhase(float timer, int32_t phase) {
    // The phase advances 3.5794184 times a second. The added half aims at the middle of a phase,
    // so float rounding cannot tip the result into a neighbour: phase 15 from timer 0 takes 15.5 /
    // 3.5794184, about 4.33 s.
    return (float(phase) + 0.5f) / 3.5794184f - timer;
}

// A network 320 m square (cells of 10 m) with spawnable roads laid by the tests, a pool of idle
// cars, and the player far away.
class ZonalSpawnerTest : public TrafficStateTest {
protected:
    ZonalSpawnerTest() {
        structure.axes[1] = Traffic::Axis{};
        structure.axes[2].x = 320;
        structure.axes[2].y = 320;
        // The manager gets pointers into the vector, so cars must not be resized after this.
        for (auto& car : cars) manager.freeCars.push_back(&car);
    }

    // Five nodes 1 m apart in the cell: two of them may spawn a car.
    std::vector<GraphNode*> roadInCell(int32_t row, int32_t column) {
        // Rows run along z and columns along x: row 2, column 3 gives nodes from x 31 to 35 at z
        // 21, all inside the one cell.
        return addRoad(graph, pointsAlong({float(column) * 10 + 1, 0, float(row) * 10 + 1},
                                          {1, 0, 0}, 5));
    }

    void init() {
        testing::internal::CaptureStderr();
        try {
            manager.spawner.Init(structure, graph, manager);
        } catch (...) {
            // GoogleTest allows one stderr capture at a time, so a failed Init() must end it too,
            // or the next init() would abort. The text is dropped and log keeps its former value.
            testing::internal::GetCapturedStderr();
            throw;
        }
        log = testing::internal::GetCapturedStderr();
    }

    // Where the agents stand, by cell.
    std::set<std::pair<int32_t, int32_t>> occupiedCells() const {
        // Being a set, this shows which cells are filled but not how many agents stand in one.
        std::set<std::pair<int32_t, int32_t>> cells;
        for (const Traffic::TrafficAgent& agent : manager.agents)
            cells.insert({int32_t(agent.path.cur->z / 10), int32_t(agent.path.cur->x / 10)});
        return cells;
    }

    // Agents and cars back to the pool, as if they had driven off.
    void clearRoad() {
        while (!manager.activeCars.empty()) manager.ReleaseCar(manager.activeCars.front(), false);
        // With the agents gone, agents.size() after the next Tick() counts that visit alone.
        manager.agents.clear();
    }

    Traffic::Structure structure;
    Traffic::RoadGraph graph;
    // The cars outlive the manager, which lets go of its active cars when it ends.
    std::vector<AIAmbientCar> cars = std::vector<AIAmbientCar>(20);
    Traffic::AgentManager manager;
    std::string log;
};

TEST_F(ZonalSpawnerTest, CellsCloserThan50MetresAreNotFilled) {
    roadInCell(0, 0);
    init();
    EXPECT_NE(log.find("GridSpawner: "), std::string::npos);
    EXPECT_NE(log.find("total nodes: 5 attached nodes: 2"), std::string::npos) << log;
    for (const float distance : {49.0f, 51.0f}) {
        clearRoad();
        manager.spawner.timer = 0;
        // No phase counts as visited yet, so one step to phase 15 takes in the whole cycle,
        // whichever phase the cell belongs to.
        manager.spawner.lastPhase = -1;
        // The centre of cell (0, 0) is at (5, 5), so the player stands at x 54 and then x 56, just
        // inside and just outside the 50 m limit.
        TrafficSharedState::instance().centreX = 5 + distance;
        TrafficSharedState::instance().centreZ = 5;
        manager.spawner.Tick(untilPhase(0, 15));
        EXPECT_EQ(manager.agents.size(), distance < 50 ? 0u : 1u) << distance;
    }
}

TEST_F(ZonalSpawnerTest, AQuotaBelowOneIsAChanceAndAboveOneStillOneCarAVisit) {
    roadInCell(0, 0);
    init();
    TrafficSharedState::instance().centreX = 100;
    for (const float quota : {0.3f, 2.5f}) {
        manager.spawner.grid.at(0, 0).quota = quota;
        int32_t spawned = 0;
        for (int32_t visit = 0; visit < 1000; ++visit) {
            manager.spawner.Tick(untilPhase(0, 15));
            spawned += int32_t(manager.agents.size());
            EXPECT_LE(manager.agents.size(), 1u);
            clearRoad();
        }
        if (quota < 1) {
            // 1000 visits at a chance of 0.3 give 300 on average with a standard deviation of
            // about 14.5, so the margin of 60 is some four deviations and a chance failure is
            // rare.
            EXPECT_NEAR(spawned, 300, 60);
        } else {
            EXPECT_EQ(spawned, 1000);
        }
    }
}

TEST_F(ZonalSpawnerTest, NoCellSpawnsWithTheFullCountOnTheRoad) {
    roadInCell(0, 0);
    roadInCell(0, 1);
    structure.vehicleCount = 1;
    init();
    TrafficSharedState::instance().centreX = 100;
    manager.spawner.Tick(untilPhase(0, 15));
    EXPECT_EQ(manager.agents.size(), 1u);
    // Five more steps of the same length give the empty cell its opportunities; the full count has
    // to hold it back.
    for (int32_t cycle = 0; cycle < 5; ++cycle) manager.spawner.Tick(untilPhase(0, 15));
    EXPECT_EQ(manager.agents.size(), 1u);
}

TEST_F(ZonalSpawnerTest, ALongStepVisitsEveryPhaseItSkipped) {
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) roadInCell(row, column);
    // 32 is more than the 16 cells, and so is the pool of 20 cars, so neither limit keeps a cell
    // empty here.
    structure.vehicleCount = 32;
    init();
    TrafficSharedState::instance().centreX = 100;
    TrafficSharedState::instance().centreZ = 100;
    manager.spawner.Tick(untilPhase(0, 2));
    ASSERT_EQ(manager.spawner.lastPhase, 2);
    const auto early = occupiedCells();
    // One step from phase 2 to phase 9, passing over 3 to 8, whose cells must be filled as well.
    manager.spawner.Tick(untilPhase(manager.spawner.timer, 9));
    ASSERT_EQ(manager.spawner.lastPhase, 9);
    // The expected visiting order of a 4 x 4 block, counted from 1. Phases up to 2 are the entries
    // 1, 2 and 3, which are cells (0, 1), (3, 2) and (2, 0); phases up to 9 make ten cells.
    const int32_t table[16] = {13, 1, 5, 9, 8, 12, 16, 4, 3, 7, 11, 15, 10, 14, 2, 6};
    std::set<std::pair<int32_t, int32_t>> expectEarly, expectAll;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            const int32_t phase = table[row * 4 + column] - 1;
            if (phase <= 2) expectEarly.insert({row, column});
            if (phase <= 9) expectAll.insert({row, column});
        }
    }
    EXPECT_EQ(early, expectEarly);
    EXPECT_EQ(occupiedCells(), expectAll);
}

TEST_F(ZonalSpawnerTest, TooFewSpawnPlacesFailTheSetUp) {
    addRoad(graph, pointsAlong({1, 0, 1}, {1, 0, 0}, 4));  // one node with two single ways on
    EXPECT_EQ(failureOf([&] { init(); }),
              "ZonalSpawner::Init() failed: owerall node count too low");
    Traffic::Structure empty;
    EXPECT_EQ(failureOf([&] { manager.spawner.Init(empty, graph, manager); }),
              "ZonalSpawner::Init() failed: source structure has no even one axis");
}

TEST_F(ZonalSpawnerTest, JunctionsAndTheFarEdgeNeverSpawn) {
    const auto road = roadInCell(2, 2);
    // A junction two nodes on: the start of the road can no longer spawn.
    GraphNode& side = addNode(graph, 30, 30);
    road[2]->turns.push_back({road[1], &side});
    // x 320 divided by 10 gives column 32, one past the last column, 31.
    const auto edge = addRoad(graph, pointsAlong({320, 0, 50}, {0, 0, 1}, 5));
    roadInCell(5, 5);
    init();
    std::set<const GraphNode*> spawnable;
    for (int32_t i = 0; i < 32 * 32; ++i)
        for (const Traffic::SpawnEntry& entry : manager.spawner.grid.cells[i].entries)
            spawnable.insert(entry.node);
    EXPECT_EQ(spawnable.size(), 2u) << "only the plain road of cell (5, 5)";
    for (const GraphNode* node : road) EXPECT_EQ(spawnable.count(node), 0u);
    for (const GraphNode* node : edge) EXPECT_EQ(spawnable.count(node), 0u);
}

}  // namespace
