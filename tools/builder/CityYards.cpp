#include "builder/CityYards.h"

#include "builder/CityRoads.h"
#include "builder/SampleScenes.h"
#include "core/base/Errors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace Builder {

namespace {

// A block's edge as a frame: a coordinate along the edge (x for an edge along x, else z) and a
// depth into the block from the edge's line.
struct EdgeFrame {
    bool alongX = true;
    float line = 0;    // the edge's z when it runs along x, else its x
    float inward = 1;  // the sign of the way into the block

    Vector2 point(float along, float depth) const {
        const float across = line + inward * depth;
        return alongX ? Vector2{along, across} : Vector2{across, along};
    }
    GroundRect rect(float along0, float along1, float depth0, float depth1) const {
        const Vector2 a = point(along0, depth0), b = point(along1, depth1);
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // Unit, from the block out to the street along the edge.
    Vector2 outward() const { return alongX ? Vector2{0, -inward} : Vector2{-inward, 0}; }
    float alongOf(const Vector2& p) const { return alongX ? p.x : p.y; }
    float depthOf(const Vector2& p) const { return ((alongX ? p.y : p.x) - line) * inward; }
};

// South, north, west and east edges.
std::array<EdgeFrame, 4> edgesOf(const GroundRect& b) {
    return {{{true, b.minZ, 1}, {true, b.maxZ, -1}, {false, b.minX, 1}, {false, b.maxX, -1}}};
}

// The garage: its forecourt runs this far past the entrance and is this wide; the house behind
// it is wider by a margin each side, this deep and high, its gate this wide and high.
constexpr float forecourtBeyond = 4, forecourtWidth = 16;
constexpr float garageMargin = 2, garageDepth = 14, garageHeight = 9;
constexpr float gateWidth = 8, gateHeight = 4;

// A station's bay: its length along the street and its depth from the kerb; the point a car
// stops at lies that deep, 8 m from the near lane's middle line. The island, the pump, the
// pillars and the canopy lie at depths and half-lengths from the bay's middle.
constexpr float bayLength = 30, bayDepth = 12, stopDepth = 5;
constexpr float islandHalf = 4, islandFrom = 7.5f, islandTo = 9;
constexpr float pumpHalf = 0.4f, pumpFrom = 7.9f, pumpTo = 8.6f, pumpHeight = 1.8f;
constexpr float pillarFrom = 3.4f, pillarTo = 3.8f, pillarDepthFrom = 8.05f, pillarDepthTo = 8.45f;
constexpr float canopyHalf = 7, canopyFrom = 3, canopyTo = 11, canopyBottom = 4.6f,
                canopyTop = 5.2f;
// Stations keep this far from the start and the garage's entrance.
constexpr float keepAway = 20;

bool overlap(const GroundRect& a, const GroundRect& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

bool within(const GroundRect& inner, const GroundRect& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minZ >= outer.minZ &&
           inner.maxZ <= outer.maxZ;
}

// The block's buildings that stand on or within a metre of the ground given way to.
void clearBuildings(CityBlock& block, const GroundRect& ground) {
    const GroundRect clear = ground.shrunk(-1);
    std::erase_if(block.buildings,
                  [&](const CityBuilding& b) { return overlap(b.footprint, clear); });
}

CityBlock* blockHolding(CityPlan& city, const Vector2& p) {
    for (CityBlock& block : city.blocks)
        if (block.bounds.contains(p)) return &block;
    return nullptr;
}

float groundDistance(const Vector2& a, const Vector2& b) {
    return (a - b).length();
}

}  // namespace

void addGarage(CityPlan& city) {
    const Vector2 entrance{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z};
    CityBlock* block = blockHolding(city, entrance);
    if (!block || city.onStreet(entrance))
        throw Base::Errors::Simple("addGarage failed: no block holds the garage's entrance");
    // The edge facing a street nearest the entrance.
    std::optional<EdgeFrame> nearest;
    for (const EdgeFrame& edge : edgesOf(block->bounds)) {
        const Vector2 street =
            edge.point(edge.alongOf(entrance), 0) + edge.outward() * (CityPlan::streetWidth / 2);
        if (city.onStreet(street) &&
            (!nearest || edge.depthOf(entrance) < nearest->depthOf(entrance)))
            nearest = edge;
    }
    if (!nearest) throw Base::Errors::Simple("addGarage failed: its block faces no street");
    const EdgeFrame& edge = *nearest;
    const float at = edge.alongOf(entrance), back = edge.depthOf(entrance) + forecourtBeyond;
    const GroundRect forecourt =
        edge.rect(at - forecourtWidth / 2, at + forecourtWidth / 2, 0, back);
    const float halfHouse = forecourtWidth / 2 + garageMargin;
    const GroundRect house = edge.rect(at - halfHouse, at + halfHouse, back, back + garageDepth);
    if (!within(forecourt, block->bounds) ||
        !within(house, block->bounds.shrunk(CityPlan::pavementWidth)))
        throw Base::Errors::Simple("addGarage failed: the garage does not fit in its block");
    clearBuildings(*block, forecourt);
    clearBuildings(*block, house);
    block->buildings.push_back({house, garageHeight});
    city.forecourts.push_back({forecourt});
    city.garage = {house, edge.point(at, 0), edge.point(at - gateWidth / 2, back),
                   edge.point(at + gateWidth / 2, back), gateHeight, edge.outward()};
}

void addStations(CityPlan& city) {
    const Vector3 start3 = startPlace(city).translation;
    const Vector2 start{start3.x, start3.z};
    const Vector2 garage{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z};
    const size_t count = city.streets.size();
    const size_t stride = std::max<size_t>(count / 3, 1);
    for (size_t i = 1; i < count * stride && city.stations.size() < 3; i += stride) {
        const CityStreet& street = city.streets[i % count];
        const Vector2 along = (street.to - street.from) * (1 / (street.to - street.from).length());
        const Vector2 right = rightOf(along);
        const Vector2 kerb = betweenCrossings(city, street) + right * (street.width / 2);
        CityBlock* block = blockHolding(city, kerb + right * 0.5f);
        if (!block) continue;
        const auto edges = edgesOf(block->bounds);
        const auto facing = std::find_if(edges.begin(), edges.end(), [&](const EdgeFrame& e) {
            return (e.outward() + right).length() < 1e-3f;
        });
        if (facing == edges.end()) continue;
        const EdgeFrame& edge = *facing;
        const float at = edge.alongOf(kerb);
        const GroundRect bay = edge.rect(at - bayLength / 2, at + bayLength / 2, 0, bayDepth);
        const Vector2 stop = edge.point(at, stopDepth);
        const bool taken = std::any_of(
            city.forecourts.begin(), city.forecourts.end(),
            [&](const CityForecourt& f) { return overlap(f.ground.shrunk(-keepAway), bay); });
        if (!within(bay, block->bounds) || taken || groundDistance(stop, start) < keepAway ||
            groundDistance(stop, garage) < keepAway || overlap(city.garage.building, bay))
            continue;
        clearBuildings(*block, bay);
        city.forecourts.push_back({bay});
        CityStation station;
        station.stop = stop;
        station.along = along;
        station.island = edge.rect(at - islandHalf, at + islandHalf, islandFrom, islandTo);
        station.pump = edge.rect(at - pumpHalf, at + pumpHalf, pumpFrom, pumpTo);
        for (float side : {-1.0f, 1.0f})
            station.pillars.push_back(edge.rect(at + side * pillarFrom, at + side * pillarTo,
                                                pillarDepthFrom, pillarDepthTo));
        station.canopy = edge.rect(at - canopyHalf, at + canopyHalf, canopyFrom, canopyTo);
        station.pumpHeight = pumpHeight;
        station.canopyBottom = canopyBottom;
        station.canopyTop = canopyTop;
        city.stations.push_back(std::move(station));
    }
}

Vector2 betweenCrossings(const CityPlan& plan, const CityStreet& street) {
    const bool alongX = street.from.y == street.to.y;
    // A ground point's coordinate along the street.
    const auto along = [alongX](const Vector2& p) { return alongX ? p.x : p.y; };
    const float lo = std::min(along(street.from), along(street.to));
    const float hi = std::max(along(street.from), along(street.to));
    std::vector<float> crossings = {lo, hi};
    for (const CityStreet& other : plan.streets) {
        const bool crossing = alongX ? other.from.x == other.to.x : other.from.y == other.to.y;
        const float at = along(other.from);
        const Vector2 meeting = alongX ? Vector2{at, street.from.y} : Vector2{street.from.x, at};
        if (crossing && other.surface().contains(meeting) && at > lo && at < hi)
            crossings.push_back(at);
    }
    std::sort(crossings.begin(), crossings.end());
    float middle = (lo + hi) / 2, longest = 0;
    for (size_t i = 1; i < crossings.size(); ++i)
        if (crossings[i] - crossings[i - 1] > longest) {
            longest = crossings[i] - crossings[i - 1];
            middle = (crossings[i] + crossings[i - 1]) / 2;
        }
    return alongX ? Vector2{middle, street.from.y} : Vector2{street.from.x, middle};
}

}  // namespace Builder
