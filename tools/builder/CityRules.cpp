#include "builder/CityRules.h"

#include "core/base/Errors.h"
#include "traffic/RuleTypes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Builder {

namespace {

namespace LineType = PDDCore::LineType;

// Distances along a lane, in metres.
constexpr float solidLineLength = 20;
constexpr float zoneLineIntoExit = 1;
constexpr float turnWatchBeforeStopLine = 10;
constexpr float turnWatchIntoExit = 5;

// A line across a lane from the centre line to the kerb, `distance` from the junction's mouth.
Formats::RuleBlockDesc acrossLane(std::string name, int32_t type, const RoadArm& arm,
                                  const RoadLane& lane, float distance) {
    const Vector2 onCentre = arm.mouth + arm.direction * distance;
    return {std::move(name), type, {onCentre, onCentre + lane.right() * lane.width}};
}

// The kerb on a lane's right, from mouth to mouth.
std::vector<Vector2> kerbOf(const RoadLane& lane) {
    const Vector2 out = lane.right() * (lane.width / 2);
    return {lane.start + out, lane.end + out};
}

// The kerb round a junction's square from an arm to the next one clockwise, broken only where
// streets leave it: a corner between two arms at right angles, the far side opposite an arm,
// around the corners where arms are missing. The plan's streets are of one width, so the
// square's corners lie a mouth's distance from its centre both ways.
std::vector<Vector2> kerbBetween(const CityPlan& plan, const RoadJunction& junction,
                                 const RoadArm& arm, const RoadArm& next) {
    const auto halfWidth = [&plan](const RoadArm& a) { return plan.streets[a.street].width / 2; };
    std::vector<Vector2> points = {arm.mouth + rightOf(arm.direction) * halfWidth(arm)};
    const float half = (arm.mouth - junction.centre).length();
    const auto isNext = [&next](const Vector2& d) { return d.dot(next.direction) > 0.999f; };
    // Quarter turns clockwise from the arm to the next; the corners between them that are no
    // mouth's kerb end.
    for (Vector2 side = rightOf(arm.direction); !isNext(side); side = rightOf(side))
        if (!isNext(rightOf(side)))
            points.push_back(junction.centre + (side + rightOf(side)) * half);
    points.push_back(next.mouth - rightOf(next.direction) * halfWidth(next));
    return points;
}

class RuleLines {
public:
    RuleLines(const CityPlan& plan, const CityRoads& roads) : plan_(plan), roads_(roads) {}

    Formats::RuleSceneDesc make() {
        approachLines();
        borders();
        speedZone();
        noLeftTurn();
        return std::move(scene_);
    }

private:
    const RoadLane& lane(size_t index) const { return roads_.lanes[index]; }

    // A stop line before each approach of a four-way junction, and a solid centre line over the
    // last stretch of every approach (half a short link).
    void approachLines() {
        for (const RoadJunction& junction : roads_.junctions) {
            const std::string at = "_" + std::to_string(junction.number);
            for (const RoadArm& arm : junction.arms) {
                if (junction.arms.size() == 4)
                    scene_.blocks.push_back(acrossLane(stopLineName(junction, arm), LineType::stop,
                                                       arm, lane(arm.approach),
                                                       CityRules::stopLineBeforeMouth));
                const float length = std::min(solidLineLength, lane(arm.approach).length() / 2);
                scene_.blocks.push_back({"solid" + std::to_string(arm.number) + at,
                                         LineType::solid,
                                         {arm.mouth + arm.direction * length, arm.mouth}});
            }
        }
    }

    // Every kerb line, broken where a street opens into a junction.
    void borders() {
        for (size_t l = 0; l < roads_.links.size(); ++l)
            for (size_t side = 0; side < 2; ++side)
                scene_.blocks.push_back(
                    {"kerbLink" + std::to_string(l + 1) + "_" + std::to_string(side + 1),
                     LineType::border, kerbOf(lane(roads_.links[l].lanes[side]))});
        for (const RoadJunction& junction : roads_.junctions)
            for (size_t a = 0; a < junction.arms.size(); ++a) {
                const RoadArm& arm = junction.arms[a];
                const RoadArm& next = junction.arms[(a + 1) % junction.arms.size()];
                std::vector<Vector2> kerb = kerbBetween(plan_, junction, arm, next);
                // Arms at right angles share their kerb's corner.
                if (kerb.size() == 2 && (kerb[1] - kerb[0]).length() < 0.001f) continue;
                scene_.blocks.push_back({"kerbJunction" + std::to_string(junction.number) + "_" +
                                             std::to_string(arm.number),
                                         LineType::border, std::move(kerb)});
            }
    }

    // The district's edges run along centre lines, so each lane lies in the zone or out of it
    // as a whole, and a drive crosses the edge in a junction: the exits there carry the limit's
    // start into the zone and its end out of it.
    void speedZone() {
        int32_t zone = -1;
        for (size_t d = 0; d < plan_.districts.size(); ++d)
            if (plan_.districts[d].name == CityRules::slowDistrict) zone = int32_t(d);
        if (zone < 0) return;
        const auto inZone = [&](size_t index) {
            const RoadLane& l = lane(index);
            return plan_.districtAt((l.start + l.end) * 0.5f) == zone;
        };
        for (const RoadJunction& junction : roads_.junctions) {
            bool fromInside = false, fromOutside = false;
            for (const RoadArm& arm : junction.arms)
                (inZone(arm.approach) ? fromInside : fromOutside) = true;
            for (const RoadArm& arm : junction.arms) {
                const bool inside = inZone(arm.exit);
                if (inside ? !fromOutside : !fromInside) continue;
                const std::string name = (inside ? "zone40_" : "zoneEnd_") +
                                         std::to_string(arm.number) + "_" +
                                         std::to_string(junction.number);
                scene_.blocks.push_back(
                    acrossLane(name, inside ? LineType::speedLimit40 : LineType::speedLimitEnd, arm,
                               lane(arm.exit), zoneLineIntoExit));
            }
        }
    }

    // At the junction ahead of the garage's entrance, the first a player meets, no left turn
    // from the entrance's lane: its approach and the forbidden exit are marked by lines the sign
    // names.
    void noLeftTurn() {
        const RoadLane& start = noLeftTurnLane(roads_);
        const RoadJunction& junction = roads_.junctions[start.toJunction];
        const RoadArm& arm = junction.arms[size_t(start.approach - 1)];
        const RoadArm* forbidden = junction.leftFrom(arm);
        if (junction.arms.size() != 4 || !forbidden)
            throw Base::Errors::Simple("CityRules failed: the junction ahead of the garage at " +
                                       std::to_string(junction.centre.x) + ", " +
                                       std::to_string(junction.centre.y) + " is no crossing");

        const std::string at = "_" + std::to_string(junction.number);
        PDDCore::Sign sign;
        sign.type = PDDCore::SignType::noLeftTurn;
        sign.name = "noLeft" + at;
        sign.controllerA = "approach" + std::to_string(arm.number) + at;
        sign.controllerB = "exit" + std::to_string(forbidden->number) + at;
        scene_.blocks.push_back(
            acrossLane(sign.controllerA, LineType::shortDashes, arm, lane(arm.approach),
                       CityRules::stopLineBeforeMouth + turnWatchBeforeStopLine));
        scene_.blocks.push_back(acrossLane(sign.controllerB, LineType::shortDashes, *forbidden,
                                           lane(forbidden->exit), turnWatchIntoExit));
        scene_.signs.push_back(sign);
    }

    const CityPlan& plan_;
    const CityRoads& roads_;
    Formats::RuleSceneDesc scene_;
};

}  // namespace

const RoadLane& noLeftTurnLane(const CityRoads& roads) {
    return roads.nearestLane({CityPlan::garageEntrance.x, CityPlan::garageEntrance.z});
}

std::string stopLineName(const RoadJunction& junction, const RoadArm& arm) {
    return "sl" + std::to_string(arm.number) + "_" + std::to_string(junction.number) + "_1";
}

CityRules::CityRules(const CityPlan& plan, const CityRoads& roads)
    : scene(RuleLines(plan, roads).make()) {}

void CityRules::write(const std::string& folder) const {
    const std::filesystem::path path = std::filesystem::path(folder) / "PC" / "scene.pddscene";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << Formats::ruleSceneText(scene);
    if (!file.flush())
        throw Base::Errors::Simple("CityRules::write failed: cannot write " + path.string());
}

}  // namespace Builder
