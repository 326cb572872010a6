/*
 * Turns the centre lines of a plan's streets into a graph of junctions, links and lanes that refer
 * to one another by index. The constructor does the work in passes: it finds the crossings, cuts
 * each street into links between neighbouring ones with a lane each way, then sorts each
 * junction's arms and hands their numbers to the lanes. The lookups afterwards only read the
 * finished vectors, so reordering one of them would break the indices held in the others.
 */
#include "builder/CityRoads.h"

#include "core/base/Errors.h"
#include "core/base/GroundPlane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Builder {

namespace {

// Centre lines meeting closer than this meet at one junction.
constexpr float samePoint = 0.001f;

// The comparison is exact: a street slightly askew, or one of no length, runs along neither axis
// and is refused by the constructor.
bool runsAlongX(const CityStreet& street) {
    return street.from.y == street.to.y && street.from.x != street.to.x;
}

bool runsAlongZ(const CityStreet& street) {
    return street.from.x == street.to.x && street.from.y != street.to.y;
}

// The vector must not be zero. The constructor's checks on streets and on the gap between mouths
// rule that out for the streets and lanes it builds.
Vector2 unit(const Vector2& v) {
    return v * (1 / v.length());
}

Vector2 directionOf(const CityStreet& street) {
    return unit(street.to - street.from);
}

bool between(float v, float a, float b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Where the centre lines of two streets meet, ends included; parallel streets never do.
std::optional<Vector2> meetingPoint(const CityStreet& a, const CityStreet& b) {
    if (runsAlongX(a) == runsAlongX(b)) return std::nullopt;
    const CityStreet& alongX = runsAlongX(a) ? a : b;
    const CityStreet& alongZ = runsAlongX(a) ? b : a;
    // Each street gives the coordinate it keeps constant: one along x at z 50 and one along z at x
    // 20 meet at (20, 50).
    const Vector2 p{alongZ.from.x, alongX.from.y};
    if (between(p.x, alongX.from.x, alongX.to.x) && between(p.y, alongZ.from.y, alongZ.to.y))
        return p;
    return std::nullopt;
}

// The angle of a direction clockwise from +z, in [0, 2 pi).
float clockwiseAngle(const Vector2& d) {
    // With x first the angle grows from +z towards +x: (1, 0) gives pi/2, while (-1, 0) gives
    // -pi/2 and is wrapped to 3 pi/2.
    const float angle = std::atan2(d.x, d.y);
    return angle < 0 ? angle + 2 * std::numbers::pi_v<float> : angle;
}

bool sameDirection(const Vector2& a, const Vector2& b) {
    return a.dot(b) > 0.999f;
}

struct Meeting {
    Vector2 centre;
    std::vector<size_t> streets;
};

// Every point where two centre lines meet, with the streets through it, by z, then x.
std::vector<Meeting> meetings(const CityPlan& plan) {
    std::vector<Meeting> found;
    for (size_t i = 0; i < plan.streets.size(); ++i)
        for (size_t j = i + 1; j < plan.streets.size(); ++j) {
            const auto p = meetingPoint(plan.streets[i], plan.streets[j]);
            if (!p) continue;
            // Several pairs can find the same point, as when two streets end to end are both met
            // there by a third; they must share one junction.
            auto at = std::find_if(found.begin(), found.end(), [&](const Meeting& m) {
                return (m.centre - *p).length() < samePoint;
            });
            if (at == found.end()) at = found.insert(found.end(), {*p, {}});
            for (size_t street : {i, j})
                if (std::find(at->streets.begin(), at->streets.end(), street) == at->streets.end())
                    at->streets.push_back(street);
        }
    std::sort(found.begin(), found.end(), [](const Meeting& a, const Meeting& b) {
        return a.centre.y != b.centre.y ? a.centre.y < b.centre.y : a.centre.x < b.centre.x;
    });
    return found;
}

// How far a street's mouth lies from the centre of a junction: half the crossing street's width.
float mouthDistance(const CityPlan& plan, const Meeting& meeting, size_t street) {
    // The widest of the other streets decides: beside one 12 wide the mouth lies 6 from the
    // centre.
    float distance = 0;
    for (size_t other : meeting.streets)
        if (other != street) distance = std::max(distance, plan.streets[other].width / 2);
    return distance;
}

std::string placeText(const Vector2& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

Vector2 RoadLane::direction() const {
    return unit(end - start);
}

Vector2 RoadLane::right() const {
    return rightOf(direction());
}

const RoadArm* RoadJunction::straightFrom(const RoadArm& arm) const {
    for (const RoadArm& other : arms)
        if (sameDirection(other.direction, arm.direction * -1)) return &other;
    return nullptr;
}

// An arm points away from the junction, so the driver heads against it and his left is the arm's
// own right. Arriving along the arm (0, 1) he heads (0, -1), and left is the arm (1, 0).
const RoadArm* RoadJunction::leftFrom(const RoadArm& arm) const {
    for (const RoadArm& other : arms)
        if (sameDirection(other.direction, rightOf(arm.direction))) return &other;
    return nullptr;
}

const RoadArm* RoadJunction::rightFrom(const RoadArm& arm) const {
    for (const RoadArm& other : arms)
        if (sameDirection(other.direction, rightOf(arm.direction) * -1)) return &other;
    return nullptr;
}

CityRoads::CityRoads(const CityPlan& plan) {
    for (const CityStreet& street : plan.streets)
        if (!runsAlongX(street) && !runsAlongZ(street))
            throw Base::Errors::Simple("CityRoads failed: the street " + street.name +
                                       " runs along neither x nor z");

    const std::vector<Meeting> found = meetings(plan);
    // Junctions keep the order of the meetings, so one index serves both vectors below.
    for (size_t j = 0; j < found.size(); ++j)
        junctions.push_back({int32_t(j + 1), found[j].centre, {}});

    for (size_t s = 0; s < plan.streets.size(); ++s) {
        const CityStreet& street = plan.streets[s];
        const Vector2 along = directionOf(street);
        // The junctions on the street in its direction.
        std::vector<std::pair<float, size_t>> onStreet;
        for (size_t j = 0; j < found.size(); ++j) {
            const auto& streets = found[j].streets;
            if (std::find(streets.begin(), streets.end(), s) != streets.end())
                onStreet.emplace_back((found[j].centre - street.from).dot(along), j);
        }
        // Sorting by distance from the street's start puts neighbours side by side, whichever way
        // the street runs along its axis.
        std::sort(onStreet.begin(), onStreet.end());

        for (size_t k = 0; k + 1 < onStreet.size(); ++k) {
            const size_t a = onStreet[k].second, b = onStreet[k + 1].second;
            const Vector2 mouthA = found[a].centre + along * mouthDistance(plan, found[a], s);
            const Vector2 mouthB = found[b].centre - along * mouthDistance(plan, found[b], s);
            // Crossings 12 apart under streets 12 wide have both mouths at the same point and are
            // refused, so a lane always has a length and a direction.
            if ((mouthB - mouthA).dot(along) <= 0)
                throw Base::Errors::Simple(
                    "CityRoads failed: the junctions at " + placeText(found[a].centre) + " and " +
                    placeText(found[b].centre) + " on " + street.name + " leave no lane between");

            // These indices are taken before the pushes, so the forward lane must be pushed first
            // and the other straight after it.
            const size_t link = links.size(), forward = lanes.size(), back = forward + 1;
            // A quarter of the width reaches the middle of the right-hand half: 3 from the centre
            // line on a street 12 wide. The lane back takes the opposite offset, which is its own
            // right.
            const Vector2 offset = rightOf(along) * (street.width / 4);
            links.push_back({s, {a, b}, {forward, back}});
            lanes.push_back({mouthA + offset, mouthB + offset, street.width / 2, link, a, b, 0, 0});
            lanes.push_back({mouthB - offset, mouthA - offset, street.width / 2, link, b, a, 0, 0});
            // The lane that leaves one junction arrives at the other, so forward and back change
            // places between the two arms.
            junctions[a].arms.push_back({0, along, mouthA, s, link, back, forward});
            junctions[b].arms.push_back({0, along * -1, mouthB, s, link, forward, back});
        }
    }

    for (RoadJunction& junction : junctions) {
        std::sort(junction.arms.begin(), junction.arms.end(),
                  [](const RoadArm& a, const RoadArm& b) {
                      return clockwiseAngle(a.direction) < clockwiseAngle(b.direction);
                  });
        for (size_t i = 0; i < junction.arms.size(); ++i) {
            RoadArm& arm = junction.arms[i];
            // Numbers follow the sorted order, so an arm's number less one is its index in arms.
            // They replace the zeros the lanes were built with.
            arm.number = int32_t(i + 1);
            lanes[arm.approach].approach = arm.number;
            lanes[arm.exit].exit = arm.number;
        }
    }
}

const RoadLane& CityRoads::nearestLane(const Vector2& point) const {
    // Without lanes there would be no element for the reference below to name.
    if (lanes.empty()) throw Base::Errors::Simple("CityRoads::nearestLane failed: no lanes");
    const auto distance = [&point](const RoadLane& lane) {
        return pointSegmentDistance2(point, lane.start, lane.end, lane.length());
    };
    return *std::min_element(lanes.begin(), lanes.end(), [&](const RoadLane& a, const RoadLane& b) {
        return distance(a) < distance(b);
    });
}

}  // namespace Builder
