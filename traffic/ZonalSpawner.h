#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Traffic {

class AgentManager;
class Structure;
struct GraphNode;
struct RoadGraph;

// A node where a car may appear, and the two it would drive to: a straight run of three nodes.
struct SpawnEntry {
    GraphNode* node = nullptr;
    GraphNode* next = nullptr;
    GraphNode* after = nullptr;
};

struct SpawnCell {
    std::vector<SpawnEntry> entries;
    float quota = 0;
};

// Cells in rows; without a size both dimensions are INT32_MIN and there are no cells.
class SpawnGrid {
public:
    SpawnGrid() = default;
    SpawnGrid(const SpawnGrid& other);
    SpawnGrid& operator=(const SpawnGrid& other);
    virtual ~SpawnGrid() = default;

    // w by h empty cells when both lie in 1..4096, else an empty grid and false.
    bool resize(int32_t w, int32_t h);
    void clear();
    SpawnCell& at(int32_t row, int32_t column) {
        return cells[size_t(row) * size_t(width) + size_t(column)];
    }

    std::unique_ptr<SpawnCell[]> cells;
    int32_t width = INT32_MIN, height = INT32_MIN;
};

// Keeps the traffic populated around the player: a grid over the network whose cells, visited
// in a dithered order, get a car when they lie far enough from the player and hold fewer than
// their share.
class ZonalSpawner {
public:
    // Throws Base::Errors::Simple when the network gives fewer than two places to spawn.
    void Init(Structure& structure, RoadGraph& graph, AgentManager& manager);
    void Tick(float dt);
    void Reset();

    Structure* structure = nullptr;
    RoadGraph* graph = nullptr;
    AgentManager* manager = nullptr;
    SpawnGrid grid;
    float originX = 0, originZ = 0;
    float cellSizeX = 0, cellSizeZ = 0;
    int32_t cellsPerSide = 32;
    int32_t searchDepth = 5;
    float timer = 0;
    int32_t lastPhase = -1;

private:
    void visit(SpawnCell& cell, float centreX, float centreZ);
    bool canSpawnAt(const SpawnEntry& entry) const;
};

}  // namespace Traffic
