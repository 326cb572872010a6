#pragma once

#include "builder/CityPlan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Builder {

// The roads of a plan as traffic drives them: a junction wherever two centre lines meet, a link
// along a street between neighbouring junctions, and on every link one lane each way, right-hand
// traffic. Everything follows from the plan's streets, so it moves with the level mesh.
//
// Directions are ground vectors (x, z); the right of a heading (dx, dz) is (dz, -dx).

// A lane between the mouths of two junctions; its end is an approach of the junction it runs
// to, its start an exit of the one it leaves.
struct RoadLane {
    Vector2 start, end;  // on the lane's middle line, level with the mouths
    float width = 0;     // half its street's
    size_t link = 0;
    size_t fromJunction = 0, toJunction = 0;
    int32_t exit = 0;      // its number at fromJunction
    int32_t approach = 0;  // its number at toJunction

    float length() const { return (end - start).length(); }
    // Unit, along the traffic.
    Vector2 direction() const;
    Vector2 right() const;
};

// A street's way out of a junction. Its approach and exit share its number.
struct RoadArm {
    int32_t number = 0;  // 1, 2, ... clockwise from +z
    Vector2 direction;   // unit, away from the junction along the centre line
    Vector2 mouth;       // on the centre line where the street leaves the junction's square
    size_t street = 0;
    size_t link = 0;
    size_t approach = 0;  // the lane that arrives along the arm
    size_t exit = 0;      // the lane that leaves along it
};

struct RoadJunction {
    int32_t number = 0;  // 1, 2, ... by z, then x
    Vector2 centre;
    std::vector<RoadArm> arms;  // in number order

    // The arm a driver arriving along `arm` reaches by going straight, turning left or right;
    // null where the junction has none.
    const RoadArm* straightFrom(const RoadArm& arm) const;
    const RoadArm* leftFrom(const RoadArm& arm) const;
    const RoadArm* rightFrom(const RoadArm& arm) const;
};

// A street's stretch between two neighbouring junctions; the first lane runs from the first
// junction to the second, along the street's direction.
struct RoadLink {
    size_t street = 0;
    std::array<size_t, 2> junctions{};
    std::array<size_t, 2> lanes{};
};

// The plan's streets must run along x or along z and cross at right angles; a street's stretch
// beyond its last junction is no link. Throws Base::Errors::Simple for a street along neither
// axis and for junctions too close for a lane between their mouths.
class CityRoads {
public:
    explicit CityRoads(const CityPlan& plan);

    std::vector<RoadJunction> junctions;  // by z, then x
    std::vector<RoadLink> links;
    std::vector<RoadLane> lanes;

    // The lane whose middle line passes nearest a ground point.
    const RoadLane& nearestLane(const Vector2& point) const;
};

// The right of a ground heading.
inline Vector2 rightOf(const Vector2& heading) {
    return {heading.y, -heading.x};
}

}  // namespace Builder
