/*
 * Spreads ambient cars over the road network around the player. Init lays a 32 by 32 grid over the
 * bounding box of the axes, lists in each cell the nodes that begin a straight run, and gives the
 * cell a quota in proportion to their number. Tick then visits the cells a few at a time over a
 * repeating cycle, and each visit may ask the agent manager for a car. The structure, graph and
 * manager are borrowed and must outlive their use here; until Init has sized the grid, Tick finds
 * no cells to visit.
 */
#include "traffic/ZonalSpawner.h"

#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/base/TextParser.h"
#include "core/base/Vector2.h"
#include "traffic/AgentManager.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <locale>
#include <set>
#include <sstream>

namespace Traffic {

namespace {

constexpr int32_t maxGridSide = 4096;
// Phases per second: a cycle of 16 phases takes about 4.19 s.
constexpr float phasesPerSecond = 3.5794184f;
// Phases run from 0 to 15, one for each value in the dither table.
constexpr int32_t lastPhaseOfCycle = 15;
// The order in which the cells of each 4 x 4 block are visited over a cycle.
constexpr int32_t ditherTable[16] = {13, 1, 5, 9, 8, 12, 16, 4, 3, 7, 11, 15, 10, 14, 2, 6};
// Cells nearer the player than this (squared metres) are never filled: cars appear out of sight.
constexpr float nearestSpawn2 = 2500;
constexpr float farthestSpawnMargin2 = 160000;
// Picks are random and may be refused, so this bounds the work spent on a blocked cell.
constexpr int32_t triesPerCell = 10;

// The node after node when it has a single way on; null otherwise.
GraphNode* singleWayOn(const GraphNode* node) {
    // A null node passes through as null, which lets calls be chained along a run without a check
    // between them.
    if (!node || node->turns.size() != 1) return nullptr;
    return node->turns.front().to;
}

bool hasSingleWayOn(const GraphNode* node) {
    return node && node->turns.size() == 1;
}

std::string vec2Text(float x, float y) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    Base::Parsers::writeVec2(text, Vector2{x, y});
    return text.str();
}

}  // namespace

SpawnGrid::SpawnGrid(const SpawnGrid& other) {
    *this = other;
}

SpawnGrid& SpawnGrid::operator=(const SpawnGrid& other) {
    // resize clears the cells first, so copying a grid onto itself would lose its contents.
    if (this == &other) return *this;
    // An empty source has dimensions of INT32_MIN, which resize refuses; this grid is then left
    // empty as well.
    if (!resize(other.width, other.height)) return *this;
    std::copy(other.cells.get(), other.cells.get() + size_t(width) * size_t(height), cells.get());
    return *this;
}

bool SpawnGrid::resize(int32_t w, int32_t h) {
    clear();
    // The bounds are tested before the sizes are multiplied, so a negative side never turns into a
    // huge size_t.
    if (w <= 0 || w > maxGridSide || h <= 0 || h > maxGridSide) return false;
    cells = std::make_unique<SpawnCell[]>(size_t(w) * size_t(h));
    width = w;
    height = h;
    return true;
}

void SpawnGrid::clear() {
    cells.reset();
    width = height = INT32_MIN;
}

void ZonalSpawner::Reset() {
    // An unsized grid has INT32_MIN for both sides; raising them to 0 avoids an overflowing
    // product and skips the loop.
    for (int32_t i = 0; i < std::max(grid.width, 0) * std::max(grid.height, 0); ++i)
        grid.cells[i].entries.clear();
    structure = nullptr;
    graph = nullptr;
    manager = nullptr;
}

void ZonalSpawner::Init(Structure& network, RoadGraph& roads, AgentManager& agents) {
    try {
        Reset();
        structure = &network;
        graph = &roads;
        manager = &agents;
        if (network.axes.empty())
            throw Base::Errors::Simple("source structure has no even one axis");
        // The limits start inside out, so the first axis sets all four.
        float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
        for (const auto& [id, axis] : network.axes) {
            minX = std::min(minX, axis.x);
            maxX = std::max(maxX, axis.x);
            minZ = std::min(minZ, axis.y);
            maxZ = std::max(maxZ, axis.y);
        }
        cellsPerSide = 32;
        originX = minX;
        originZ = minZ;
        // Axes from x = -160 to x = 160 give cells 10 wide.
        cellSizeX = (maxX - minX) / float(cellsPerSide);
        cellSizeZ = (maxZ - minZ) / float(cellsPerSide);
        grid.resize(cellsPerSide, cellsPerSide);

        std::set<const GraphNode*> attached;
        for (int32_t r = 0; r < grid.height; ++r) {
            const float z0 = originZ + float(r) * cellSizeZ;
            const float z1 = originZ + float(r + 1) * cellSizeZ;
            for (int32_t c = 0; c < grid.width; ++c) {
                const float x0 = originX + float(c) * cellSizeX;
                const float x1 = originX + float(c + 1) * cellSizeX;
                SpawnCell& cell = grid.at(r, c);
                cell.entries.clear();
                for (GraphNode& node : roads.nodes) {
                    // The lower bound counts and the upper does not, so a node on a border between
                    // two cells belongs to the one that starts there.
                    if (node.x < x0 || node.x >= x1 || node.z < z0 || node.z >= z1) continue;
                    if (attached.count(&node)) continue;
                    // All three nodes of the run need exactly one way on, the last included,
                    // although the node it leads to is not kept.
                    GraphNode* next = singleWayOn(&node);
                    GraphNode* after = singleWayOn(next);
                    if (!hasSingleWayOn(&node) || !hasSingleWayOn(next) || !hasSingleWayOn(after))
                        continue;
                    // The entry keeps addresses into roads.nodes, so that container must not move
                    // its nodes while the grid is in use.
                    cell.entries.push_back({&node, next, after});
                    attached.insert(&node);
                }
            }
        }
        // This also keeps the division below from dividing by zero.
        if (attached.size() < 2) throw Base::Errors::Simple("owerall node count too low");
        // With 60 vehicles and 240 attached nodes each node is worth 0.25, so a cell of 6 nodes
        // has a quota of 1.5.
        const float perNode = float(network.vehicleCount) / float(attached.size());
        for (int32_t i = 0; i < grid.width * grid.height; ++i)
            grid.cells[i].quota = perNode * float(grid.cells[i].entries.size());

        Base::writeDiagnostic("GridSpawner: ");
        Base::writeDiagnostic("origin: " + vec2Text(originX, originZ) +
                              " size: " + vec2Text(maxX - minX, maxZ - minZ) +
                              " cells (^2): " + std::to_string(cellsPerSide));
        Base::writeDiagnostic("total nodes: " + std::to_string(roads.nodes.size()) +
                              " attached nodes: " + std::to_string(attached.size()));
    } catch (const Base::Errors::Unknown& failure) {
        throw Base::Errors::Simple("ZonalSpawner::Init() failed: " + failure.message());
    }
}

// The three counts are tested first, and the graph is searched only when all are zero. With
// searchDepth 5 the second search has depth 2, by whole-number division.
bool ZonalSpawner::canSpawnAt(const SpawnEntry& entry) const {
    return entry.node->count == 0 && entry.next->count == 0 && entry.after->count == 0 &&
           !RoadGraph::IsOccupiedWithin(entry.node, searchDepth, true) &&
           !RoadGraph::IsOccupiedWithin(entry.node, searchDepth / 2, false);
}

void ZonalSpawner::visit(SpawnCell& cell, float cellX, float cellZ) {
    if (!manager || !structure) return;
    // The limit for the whole network comes before the cell's own quota.
    if (int32_t(manager->agents.size()) >= structure->vehicleCount || cell.entries.empty())
        return;
    const TrafficSharedState& shared = TrafficSharedState::instance();
    // Distance is taken from the cell's centre, so all its entries are accepted or refused
    // together.
    const float dx = cellX - shared.centreX, dz = cellZ - shared.centreZ;
    const float d2 = dx * dx + dz * dz;
    if (d2 < nearestSpawn2 || d2 > cellSizeX * 1.45f + farthestSpawnMargin2) return;

    int32_t wanted = int32_t(std::floor(cell.quota));
    // A fraction becomes a chance: a quota of 0.25 wants a car when the draw is below 2048 of
    // 8192, one visit in four on average. Without this, the floor would leave such cells empty for
    // good.
    if (cell.quota > 0 && cell.quota < 1)
        wanted = float(Base::rand() % 8192) < cell.quota * 8192 ? 1 : 0;
    // A quota of 3.7 is floored to 3 and then cut to 1, so one visit adds at most one car.
    wanted = std::min(wanted, 1);
    int32_t present = 0;
    for (const SpawnEntry& entry : cell.entries) present += entry.node->count;
    // An agent counts itself on two nodes.
    present /= 2;
    for (int32_t tries = 0; present < wanted && tries < triesPerCell; ++tries) {
        const SpawnEntry& entry = cell.entries[size_t(Base::rand()) % cell.entries.size()];
        // A refused place or a failed spawn uses up a try and leaves present as it was.
        if (canSpawnAt(entry) && manager->SpawnAgent(entry.node)) ++present;
    }
}

void ZonalSpawner::Tick(float dt) {
    timer += dt;
    // At 1 s the product is about 3.58, so the phase is 3.
    const int32_t phase = int32_t(std::floor(timer * phasesPerSecond));
    if (phase == lastPhase) return;
    for (int32_t r = 0; r < grid.height; ++r) {
        for (int32_t c = 0; c < grid.width; ++c) {
            // The table holds 1 to 16, the slots 0 to 15. Row 5, column 6 reads entry 1 * 4 + 2 =
            // 6, which is 16, so that cell has slot 15.
            const int32_t slot = ditherTable[(r % 4) * 4 + (c % 4)] - 1;
            // Every slot passed since the last visit is taken, so a long step skips none: going
            // from phase 2 to 5 visits slots 3, 4 and 5.
            if (slot <= lastPhase || slot > phase) continue;
            visit(grid.at(r, c), originX + (float(c) + 0.5f) * cellSizeX,
                  originZ + (float(r) + 0.5f) * cellSizeZ);
        }
    }
    lastPhase = phase;
    // All 16 slots have had their turn. Setting lastPhase to -1 lets slot 0 pass the test again in
    // the next cycle.
    if (phase >= lastPhaseOfCycle) {
        timer = 0;
        lastPhase = -1;
    }
}

}  // namespace Traffic
