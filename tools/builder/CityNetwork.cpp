#include "builder/CityNetwork.h"

#include "builder/CityRules.h"
#include "formats/TrafficNetworkWriter.h"
#include "traffic/CityCalibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Builder {

namespace {

// Axes along a lane stand at most this far apart; the reader reports chords under 3.8 m.
constexpr float longestChord = 10;
// A curve across a junction gets an axis about every this many metres.
constexpr float curveStep = 5;
// Each controller's phases and change-overs, in seconds.
constexpr float phaseTime = 12, transitionTime = 2;

Vector2 inConstruction(const Vector2& world) {
    return Traffic::constructionPoint(world);
}

Vector2 approachAxis(const RoadLane& lane) {
    return lane.end -
           lane.direction() * (CityRules::stopLineBeforeMouth + CityNetwork::approachBeforeStopLine);
}

// The point where the lines through a along da and through b along db meet; the middle of a
// and b for parallel lines.
Vector2 corner(const Vector2& a, const Vector2& da, const Vector2& b, const Vector2& db) {
    const float across = da.x * db.y - da.y * db.x;
    if (std::fabs(across) < 1e-6f) return (a + b) * 0.5f;
    const Vector2 ab = b - a;
    return a + da * ((ab.x * db.y - ab.y * db.x) / across);
}

// The points strictly between a lane's approach axis and the next lane's mouth: a quadratic
// curve with its control point where the two lanes' lines meet.
std::vector<Vector2> curveBetween(const RoadLane& from, const RoadLane& to) {
    const Vector2 approach = approachAxis(from);
    const Vector2 control = corner(approach, from.direction(), to.start, to.direction());
    const int32_t pieces = std::max(1, int32_t((to.start - approach).length() / curveStep));
    std::vector<Vector2> points;
    for (int32_t i = 1; i < pieces; ++i) {
        const float t = float(i) / float(pieces), u = 1 - t;
        points.push_back(approach * (u * u) + control * (2 * u * t) + to.start * (t * t));
    }
    return points;
}

// Phase 1 gives way to the approaches along z, phase 2 to those along x.
int32_t phaseOf(const RoadArm& arm) {
    return std::fabs(arm.direction.y) > std::fabs(arm.direction.x) ? 1 : 2;
}

// The heading whose turn by -heading degrees about the vertical points an object's forward
// along the ground direction.
float lightHeading(const Vector2& direction) {
    return -std::atan2(direction.x, direction.y) * 180 / std::numbers::pi_v<float>;
}

}  // namespace

Vector2 lightTablePoint(const Vector2& world) {
    return {world.x + Traffic::lightTableOffsetX, -(world.y + Traffic::lightTableOffsetZ)};
}

Vector2 worldOfLightTablePoint(const Vector2& table) {
    return {table.x - Traffic::lightTableOffsetX, -table.y - Traffic::lightTableOffsetZ};
}

CityNetwork::CityNetwork(const CityRoads& roads) {
    Formats::TrafficNetworkWriter writer;
    for (const RoadLane& lane : roads.lanes) {
        const Vector2 approach = approachAxis(lane);
        const float length = (approach - lane.start).length();
        const int32_t count = std::max(3, int32_t(std::ceil(length / longestChord)) + 1);
        laneAxes.push_back(
            writer.multiAxis(inConstruction(lane.start), inConstruction(approach), count));
        writer.path(laneAxes.back());
    }

    const RoadLane* noLeft = &noLeftTurnLane(roads);
    for (const RoadJunction& junction : roads.junctions)
        for (const RoadArm& arm : junction.arms) {
            const RoadLane& from = roads.lanes[arm.approach];
            const std::vector<int32_t>& in = laneAxes[arm.approach];
            const RoadArm* left = &from == noLeft ? nullptr : junction.leftFrom(arm);
            for (const RoadArm* move : {junction.straightFrom(arm), junction.rightFrom(arm), left}) {
                if (!move) continue;
                const std::vector<int32_t>& out = laneAxes[move->exit];
                std::vector<int32_t> path = {in[in.size() - 2], in.back()};
                for (const Vector2& point : curveBetween(from, roads.lanes[move->exit]))
                    path.push_back(writer.axis(inConstruction(point)));
                path.push_back(out[0]);
                path.push_back(out[1]);
                writer.path(path);
            }
        }

    for (const RoadJunction& junction : roads.junctions) {
        if (junction.arms.size() != 4) continue;
        writer.host(junction.number, phaseTime, transitionTime);
        for (const RoadArm& arm : junction.arms) {
            const RoadLane& lane = roads.lanes[arm.approach];
            writer.stopLine(stopLineName(junction, arm), phaseOf(arm));
            writer.signal(phaseOf(arm), laneAxes[arm.approach].back());
            const Vector2 onStopLine = arm.mouth + arm.direction * CityRules::stopLineBeforeMouth;
            Traffic::TrafficLightRecord light;
            const std::string name = "trafficLight" + std::to_string(lights.size() + 1);
            light.name.assign(name.begin(), name.end());
            const Vector2 place = onStopLine + lane.right() * (lane.width + lightBehindKerb);
            const Vector2 table = lightTablePoint(place);
            light.x = table.x;
            light.y = table.y;
            light.phase = phaseOf(arm);
            light.host = junction.number;
            light.heading = lightHeading(lane.direction());
            writer.light(light);
            lights.push_back(light);
        }
    }
    bytes = writer.bytes();
}

}  // namespace Builder
