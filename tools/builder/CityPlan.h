#pragma once

#include "core/base/Vector2.h"
#include "core/base/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Builder {

// A rectangle on the ground. Ground points are Vector2s holding x and z (y is up, the ground
// at 0).
struct GroundRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;

    bool contains(const Vector2& p) const {
        return p.x >= minX && p.x <= maxX && p.y >= minZ && p.y <= maxZ;
    }
    Vector2 centre() const { return {(minX + maxX) / 2, (minZ + maxZ) / 2}; }
    // The rectangle moved in by that much on every side (out for a negative margin).
    GroundRect shrunk(float margin) const {
        return {minX + margin, minZ + margin, maxX - margin, maxZ - margin};
    }
};

// A straight two-way street between two ends of its centre line.
struct CityStreet {
    std::string name;
    Vector2 from, to;
    float width = 0;  // kerb to kerb

    // Its road surface: the centre line widened both ways and carried on by half the width at
    // each end, so that crossing streets cover their crossing whole.
    GroundRect surface() const;
};

struct CityBuilding {
    GroundRect footprint;
    float height = 0;  // of its roof above the ground
};

// The ground between streets up to the kerb line: a pavement along its edges, buildings inside.
// A park's open ground inside its pavement is grass; any other block's is paved, and a block
// without buildings that is no park is a square.
struct CityBlock {
    GroundRect bounds;
    int32_t district = 0;
    std::vector<CityBuilding> buildings;
    bool park = false;
};

struct CityDistrict {
    std::string name;
    GroundRect bounds;
};

// Paved ground at the road's level cut into a block from its kerb, so that a car leaves its
// street across the pavement into it: the garage's forecourt and the filling stations' bays.
struct CityForecourt {
    GroundRect ground;
};

// The garage: one of its block's buildings, behind its forecourt, with a gate in its front.
struct CityGarage {
    GroundRect building;
    Vector2 mouth;             // the forecourt's middle where it meets its street's kerb
    Vector2 gateFrom, gateTo;  // on the front wall
    float gateHeight = 0;
    Vector2 front;             // unit, out of the gate across the forecourt
};

// A filling station in a bay beside its street: a pump on a kerb-high island under a canopy on
// two pillars, and beside the pump where a car stops at it.
struct CityStation {
    Vector2 stop;   // the station's point: the middle of the bay's drive past the pump
    Vector2 along;  // unit, the way its street's near lane runs past it
    GroundRect island, pump;
    std::vector<GroundRect> pillars;
    GroundRect canopy;
    float pumpHeight = 0, canopyBottom = 0, canopyTop = 0;
};

// The one plan of the sample city, from which every city file is made: its streets, the blocks
// between them with their buildings, and its named districts, which tile the plan.
struct CityPlan {
    static constexpr float streetWidth = 12;
    static constexpr float pavementWidth = 3;
    static constexpr float kerbHeight = 0.15f;
    // Where the garage's entrance stands: on its forecourt, in both plans, off every street.
    static constexpr Vector3 garageEntrance{47.4f, 0.5f, 8.9f};

    // About 1,000 x 1,000 m: a ring road around a grid of streets, blocks of buildings along
    // their edges with parks and squares among them, and beyond the ring a belt of ground
    // closed by a wall of buildings.
    static const CityPlan& sample();
    // About 200 x 200 m: a ring road and three streets each way, 4 x 4 blocks, open at its edge.
    static const CityPlan& small();

    // The plan the builder writes the game folder from: sample() unless another was chosen.
    static const CityPlan& chosen();
    static void choose(const CityPlan& plan);

    // The district that holds a ground point, -1 outside the plan.
    int32_t districtAt(const Vector2& p) const;
    // Whether a ground point lies on some street's surface.
    bool onStreet(const Vector2& p) const;
    // Whether a ground point lies on some forecourt.
    bool onForecourt(const Vector2& p) const;

    GroundRect bounds;
    std::vector<CityStreet> streets;
    std::vector<CityBlock> blocks;
    std::vector<CityDistrict> districts;
    std::vector<CityForecourt> forecourts;
    CityGarage garage;
    std::vector<CityStation> stations;
};

}  // namespace Builder
