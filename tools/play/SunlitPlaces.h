#pragma once

#include "builder/CityPlan.h"
#include "builder/SampleCars.h"
#include "builder/SampleScenes.h"
#include "car/CarCamera.h"

#include <algorithm>
#include <cmath>

// Seven places of the city plan where a view from the car may wash out (all sun, a dark wall
// ahead amid sunlit ground seen from both lanes and from the pavement, all shade, an open square,
// the garage's forecourt), and the camera modes the camera key leads through from the follow
// mode; shared by the sunlit-view test and sunlit_shots.

// Where a car is set down: above the ground, so that it drops onto its wheels.
constexpr float sunlitSetDownHeight = 1;

inline Transform sunlitCarAt(const Vector2& ground, const Vector2& heading) {
    return Builder::looking({ground.x, sunlitSetDownHeight, ground.y}, {heading.x, 0, heading.y});
}

inline const Builder::CityStreet& streetNearestTheMiddle(const Builder::CityPlan& plan,
                                                         bool alongZ) {
    const Vector2 middle = plan.bounds.centre();
    const Builder::CityStreet* nearest = nullptr;
    const auto offMiddle = [&](const Builder::CityStreet& s) {
        return alongZ ? std::fabs(s.from.x - middle.x) : std::fabs(s.from.y - middle.y);
    };
    for (const Builder::CityStreet& street : plan.streets)
        if ((street.from.x == street.to.x) == alongZ &&
            (!nearest || offMiddle(street) < offMiddle(*nearest)))
            nearest = &street;
    return *nearest;
}

// The plan's first block of buildings north of the middle street along x and east of the middle
// street along z: the garage's.
inline const Builder::CityBlock& blockNorthEastOfTheMiddle(const Builder::CityPlan& plan) {
    const float x = streetNearestTheMiddle(plan, true).from.x;
    const float z = streetNearestTheMiddle(plan, false).from.y;
    const Builder::CityBlock* found = &plan.blocks.front();
    for (const Builder::CityBlock& block : plan.blocks)
        if (block.bounds.minX > x && block.bounds.minZ > z &&
            (found->bounds.minX <= x || found->bounds.minZ <= z ||
             block.bounds.minX + block.bounds.minZ < found->bounds.minX + found->bounds.minZ))
            found = &block;
    return *found;
}

struct SunlitPlace {
    const char* name;
    Transform (*carPlacement)(const Builder::CityPlan& plan);
};

// The south-western building of the garage's block: its shaded west wall faces the middle street
// along z.
inline const Builder::CityBuilding& darkFacadeBuilding(const Builder::CityPlan& plan) {
    const auto corner = [](const Builder::CityBuilding& b) {
        return b.footprint.minX + b.footprint.minZ;
    };
    return *std::ranges::min_element(
        blockNorthEastOfTheMiddle(plan).buildings,
        [&](const Builder::CityBuilding& a, const Builder::CityBuilding& b) {
            return corner(a) < corner(b);
        });
}

// Where the hatch's centre of mass stands behind the back of its body box.
inline float hatchCentreBehindItsBack() {
    for (const Builder::SampleCar& car : Builder::sampleCars())
        if (car.name == "hatch") return car.bodySize.z / 2 - car.bodyCentre.z;
    return 0;
}

// How far the back of a car set down before a wall stands from it.
constexpr float sunlitWallClearance = 0.25f;

inline const SunlitPlace sunlitPlaces[] = {
    {"start", [](const Builder::CityPlan& plan) { return Builder::startPlace(plan); }},
    // On the middle street along z, across its lane away from the garage's block, facing the
    // shaded west wall of the block's south-western building, which fills the middle of the view
    // above the sunlit pavement before it.
    {"darkFacade",
     [](const Builder::CityPlan& plan) {
         return sunlitCarAt({blockNorthEastOfTheMiddle(plan).bounds.minX -
                                 Builder::CityPlan::streetWidth * 3 / 4,
                             darkFacadeBuilding(plan).footprint.centre().y},
                            {1, 0});
     }},
    // Across the lane next to the garage's block, facing the same wall over the sunlit pavement,
    // the kerb 4.75 m ahead: where a car set down across the pavement opposite came to rest when
    // the building behind it threw it out.
    {"darkFacadeFromTheNearLane",
     [](const Builder::CityPlan& plan) {
         return sunlitCarAt({blockNorthEastOfTheMiddle(plan).bounds.minX - 4.75f,
                             darkFacadeBuilding(plan).footprint.centre().y},
                            {1, 0});
     }},
    // Across the street from it, on the sunlit pavement in front of the opposite block's
    // buildings, facing the same wall: the back of the car just clear of the building behind it,
    // its front wheels down the kerb on the road.
    {"darkFacadeFromThePavement",
     [](const Builder::CityPlan& plan) {
         const float buildingLine = blockNorthEastOfTheMiddle(plan).bounds.minX -
                                    Builder::CityPlan::streetWidth -
                                    Builder::CityPlan::pavementWidth;
         return sunlitCarAt(
             {buildingLine + sunlitWallClearance + hatchCentreBehindItsBack(),
              darkFacadeBuilding(plan).footprint.centre().y},
             {1, 0});
     }},
    // On the middle street along z, halfway between its crossings north of the middle, heading
    // north on its lane, the buildings of the blocks on both sides beside it.
    {"shadedStreet",
     [](const Builder::CityPlan& plan) {
         const Builder::CityStreet& street = streetNearestTheMiddle(plan, true);
         const Builder::CityBlock& block = blockNorthEastOfTheMiddle(plan);
         return sunlitCarAt({street.from.x + street.width / 4, block.bounds.centre().y}, {0, 1});
     }},
    // In the middle of the first open block that is no park, heading east.
    {"openSquare",
     [](const Builder::CityPlan& plan) {
         const auto square = std::ranges::find_if(plan.blocks, [](const Builder::CityBlock& b) {
             return !b.park && b.buildings.empty();
         });
         return sunlitCarAt(square->bounds.centre(), {1, 0});
     }},
    // On the garage's forecourt where it meets its street, facing the gate.
    {"garageForecourt",
     [](const Builder::CityPlan& plan) {
         return sunlitCarAt(plan.garage.mouth, plan.garage.front * -1.0f);
     }},
};

struct SunlitView {
    const char* name;
    CarCamera::Mode mode;
};

// Each press of the camera key from the follow mode the level starts in, and the mode it leads
// to: the first person's two cameras are the driver's eye and the bonnet. One press more leads
// back to the follow mode.
inline const SunlitView sunlitViews[] = {{"follow", CarCamera::Follow},
                                         {"thirdPerson", CarCamera::ThirdPerson},
                                         {"driver", CarCamera::FirstPerson},
                                         {"bonnet", CarCamera::FirstPerson},
                                         {"free", CarCamera::Free}};
