#include "builder/CityPlan.h"

#include "builder/CityBuildings.h"
#include "builder/CityYards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace Builder {

namespace {

// The centre lines of the streets: in x the streets along z, named west to east, and in z the
// streets along x, named south to north. The outer two each way make the ring; the districts
// meet on the middle ones.
struct StreetGrid {
    std::vector<float> xs, zs;
    std::vector<const char*> alongZ, alongX;
    float planHalf = 0;

    float ringOuter() const { return xs.back() + CityPlan::streetWidth / 2; }
};

// The garage's block between Chekhova and Vostochnaya north of Lenina.
const StreetGrid smallGrid = {{-88, -44, 0, 28, 88},
                              {-88, -44, -8, 44, 88},
                              {"Zapadnaya", "Gagarina", "Mira", "Chekhova", "Vostochnaya"},
                              {"Yuzhnaya", "Sadovaya", "Lenina", "Pushkina", "Severnaya"},
                              100};

// 100 to 125 m apart; the garage stands in the block north of Lenina, in the middle, between
// Mira and Chekhova.
const StreetGrid sampleGrid = {
    {-450, -340, -225, -110, 0, 115, 230, 340, 450},
    {-450, -330, -215, -110, -10, 115, 235, 345, 450},
    {"Zapadnaya", "Gagarina", "Lermontova", "Tolstogo", "Mira", "Chekhova", "Gorkogo", "Kirova",
     "Vostochnaya"},
    {"Yuzhnaya", "Sadovaya", "Shkolnaya", "Zavodskaya", "Lenina", "Pushkina", "Sovetskaya",
     "Komsomolskaya", "Severnaya"},
    500};

// The grown plan's blocks without buildings, by column (west to east) and row (south to north):
// a park and a square in each district.
struct OpenBlock {
    size_t column, row;
    bool park;
};
constexpr std::array<OpenBlock, 8> openBlocks = {{
    {1, 1, true}, {3, 1, false}, {6, 2, true}, {5, 0, false},
    {1, 6, true}, {2, 5, false}, {6, 6, true}, {5, 5, false},
}};

// How deep the wall along the grown plan's edge is.
constexpr float wallDepth = 20;

GroundRect overlap(const GroundRect& a, const GroundRect& b) {
    return {std::max(a.minX, b.minX), std::max(a.minZ, b.minZ), std::min(a.maxX, b.maxX),
            std::min(a.maxZ, b.maxZ)};
}

bool isEmpty(const GroundRect& r) { return r.minX >= r.maxX || r.minZ >= r.maxZ; }

// The streets from ring to ring on every line, the districts as the quarters between the middle
// lines, named as the game's districts.
CityPlan gridPlan(const StreetGrid& grid) {
    CityPlan city;
    const float half = grid.planHalf;
    city.bounds = {-half, -half, half, half};
    const float mx = grid.xs[grid.xs.size() / 2], mz = grid.zs[grid.zs.size() / 2];
    city.districts = {{"zavodskoy", {-half, -half, mx, mz}},
                      {"vokzalny", {mx, -half, half, mz}},
                      {"zarechny", {-half, mz, mx, half}},
                      {"tsentralny", {mx, mz, half, half}}};
    const float west = grid.xs.front(), east = grid.xs.back();
    const float south = grid.zs.front(), north = grid.zs.back();
    for (size_t i = 0; i < grid.xs.size(); ++i)
        city.streets.push_back(
            {grid.alongZ[i], {grid.xs[i], south}, {grid.xs[i], north}, CityPlan::streetWidth});
    for (size_t j = 0; j < grid.zs.size(); ++j)
        city.streets.push_back(
            {grid.alongX[j], {west, grid.zs[j]}, {east, grid.zs[j]}, CityPlan::streetWidth});
    return city;
}

// A block between each two neighbouring lines each way, filled by its column and row.
void addGridBlocks(CityPlan& city, const StreetGrid& grid,
                   const std::function<void(CityBlock&, size_t, size_t)>& fill) {
    const float half = CityPlan::streetWidth / 2;
    for (size_t i = 0; i + 1 < grid.xs.size(); ++i)
        for (size_t j = 0; j + 1 < grid.zs.size(); ++j) {
            CityBlock block;
            block.bounds = {grid.xs[i] + half, grid.zs[j] + half, grid.xs[i + 1] - half,
                            grid.zs[j + 1] - half};
            block.district = city.districtAt(block.bounds.centre());
            fill(block, i, j);
            city.blocks.push_back(std::move(block));
        }
}

// The ground outside the ring, in pieces that each lie in one district: per district the cells
// of its ground cut along the ring's outer edge that lie outside it.
std::vector<GroundRect> borderPieces(const CityPlan& city, float ringOuter) {
    std::vector<GroundRect> pieces;
    for (const CityDistrict& district : city.districts) {
        const GroundRect& d = district.bounds;
        const auto cuts = [&](float low, float high) {
            std::vector<float> at = {low};
            for (float edge : {-ringOuter, ringOuter})
                if (edge > low && edge < high) at.push_back(edge);
            at.push_back(high);
            return at;
        };
        const std::vector<float> xs = cuts(d.minX, d.maxX), zs = cuts(d.minZ, d.maxZ);
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            for (size_t j = 0; j + 1 < zs.size(); ++j) {
                const GroundRect cell{xs[i], zs[j], xs[i + 1], zs[j + 1]};
                const Vector2 c = cell.centre();
                if (std::fabs(c.x) > ringOuter || std::fabs(c.y) > ringOuter)
                    pieces.push_back(cell);
            }
    }
    return pieces;
}

// Lots inside a block's pavement: four towers, two slabs, or one large house.
std::vector<GroundRect> smallLots(const GroundRect& inner, int32_t pattern) {
    const float gap = 2, x0 = inner.minX, z0 = inner.minZ, x1 = inner.maxX, z1 = inner.maxZ;
    const float mx = (x0 + x1) / 2, mz = (z0 + z1) / 2;
    switch (pattern) {
        case 0:
            return {{x0, z0, mx - gap / 2, mz - gap / 2},
                    {mx + gap / 2, z0, x1, mz - gap / 2},
                    {x0, mz + gap / 2, mx - gap / 2, z1},
                    {mx + gap / 2, mz + gap / 2, x1, z1}};
        case 1: return {{x0, z0, x1, mz - gap / 2}, {x0, mz + gap / 2, x1, z1}};
        default: return {{x0 + 3, z0 + 3, x1 - 3, z1 - 3}};
    }
}

CityPlan makeSmall() {
    // Building heights in metres, 8 to 30, taken in turn.
    constexpr std::array<float, 11> heights = {12, 24, 9, 18, 30, 15, 8, 21, 27, 11, 16};
    CityPlan city = gridPlan(smallGrid);
    size_t heightIndex = 0;
    addGridBlocks(city, smallGrid, [&](CityBlock& block, size_t i, size_t j) {
        const GroundRect inner = block.bounds.shrunk(CityPlan::pavementWidth);
        for (const GroundRect& lot : smallLots(inner, int32_t(i + 2 * j) % 3))
            block.buildings.push_back({lot, heights[heightIndex++ % heights.size()]});
    });
    for (const GroundRect& piece : borderPieces(city, smallGrid.ringOuter()))
        city.blocks.push_back({piece, city.districtAt(piece.centre()), {}, false});
    addGarage(city);
    addStations(city);
    return city;
}

CityPlan makeSample() {
    CityPlan city = gridPlan(sampleGrid);
    addGridBlocks(city, sampleGrid, [](CityBlock& block, size_t i, size_t j) {
        const auto at = [&](const OpenBlock& b) { return b.column == i && b.row == j; };
        const auto open = std::find_if(openBlocks.begin(), openBlocks.end(), at);
        if (open != openBlocks.end()) {
            block.park = open->park;
            return;
        }
        const uint32_t seed = uint32_t(i * 16 + j);
        const int32_t count = 2 + int32_t(7 * planVariation(seed, 0, 0));
        block.buildings =
            edgeBuildings(block.bounds.shrunk(CityPlan::pavementWidth), count, seed);
    });
    // The wall stands on a square band along the plan's edge, a belt of grass between it and the
    // ring: its runs in each border piece.
    const float wallOuter = sampleGrid.planHalf, wallInner = wallOuter - wallDepth;
    const std::array<GroundRect, 4> wallBands = {{
        {-wallOuter, -wallOuter, wallOuter, -wallInner},
        {-wallOuter, wallInner, wallOuter, wallOuter},
        {-wallOuter, -wallInner, -wallInner, wallInner},
        {wallInner, -wallInner, wallOuter, wallInner},
    }};
    for (const GroundRect& piece : borderPieces(city, sampleGrid.ringOuter())) {
        CityBlock border{piece, city.districtAt(piece.centre()), {}, true};
        for (const GroundRect& band : wallBands) {
            const GroundRect run = overlap(piece, band);
            if (isEmpty(run)) continue;
            const auto seed = uint32_t(1000 + city.blocks.size() * 4 + border.buildings.size());
            for (const CityBuilding& building : wallBuildings(run, seed))
                border.buildings.push_back(building);
        }
        city.blocks.push_back(std::move(border));
    }
    addGarage(city);
    addStations(city);
    return city;
}

const CityPlan* chosenPlan = nullptr;

}  // namespace

GroundRect CityStreet::surface() const {
    const float half = width / 2;
    return {std::min(from.x, to.x) - half, std::min(from.y, to.y) - half,
            std::max(from.x, to.x) + half, std::max(from.y, to.y) + half};
}

int32_t CityPlan::districtAt(const Vector2& p) const {
    for (size_t i = 0; i < districts.size(); ++i)
        if (districts[i].bounds.contains(p)) return int32_t(i);
    return -1;
}

bool CityPlan::onStreet(const Vector2& p) const {
    return std::any_of(streets.begin(), streets.end(),
                       [&p](const CityStreet& street) { return street.surface().contains(p); });
}

bool CityPlan::onForecourt(const Vector2& p) const {
    return std::any_of(forecourts.begin(), forecourts.end(),
                       [&p](const CityForecourt& forecourt) { return forecourt.ground.contains(p); });
}

const CityPlan& CityPlan::small() {
    static const CityPlan plan = makeSmall();
    return plan;
}

const CityPlan& CityPlan::sample() {
    static const CityPlan plan = makeSample();
    return plan;
}

const CityPlan& CityPlan::chosen() {
    return chosenPlan ? *chosenPlan : sample();
}

void CityPlan::choose(const CityPlan& plan) {
    chosenPlan = &plan;
}

}  // namespace Builder
