/*
 * Locates the centre of mass from bounds, wheel places and axle loads, then hands the distances
 * measured from it to the chassis.
 */
#include "car/CarFit.h"

#include "car/CarChassis.h"

CarFit CarFit::measure(const Extents& bounds, const std::array<Vector3, 4>& wheels,
                       float comHeight, float frontLoad, float rearLoad) {
    const Vector3 front = (wheels[0] + wheels[1]) * 0.5f;
    const Vector3 rear = (wheels[2] + wheels[3]) * 0.5f;
    CarFit fit;
    // The heavier axle draws the centre towards itself: axles at z 1.5 and -1.5 with loads 600 and
    // 400 put it at 0.3, which makes the axle distances 1.2 and 1.8.
    fit.centre = {(front.x + rear.x) / 2,
                  bounds.transform.translation.y - bounds.halfExtents.y + comHeight,
                  (front.z * frontLoad + rear.z * rearLoad) / (frontLoad + rearLoad)};
    fit.frontTrack = wheels[1].x - wheels[0].x;
    fit.frontHubHeight = front.y - fit.centre.y;
    fit.frontAxleDistance = front.z - fit.centre.z;
    fit.rearTrack = wheels[3].x - wheels[2].x;
    fit.rearHubHeight = rear.y - fit.centre.y;
    // Subtracted the other way round from the front, so both distances are positive and add up to
    // the wheelbase.
    fit.rearAxleDistance = fit.centre.z - rear.z;
    return fit;
}

void CarFit::applyTo(CarChassis& chassis) const {
    chassis.suspFront.track = frontTrack;
    chassis.suspFront.hubHeight = frontHubHeight;
    chassis.suspFront.axleDistance = frontAxleDistance;
    chassis.suspRear.track = rearTrack;
    chassis.suspRear.hubHeight = rearHubHeight;
    chassis.suspRear.axleDistance = rearAxleDistance;
    chassis.wheelbase = frontAxleDistance + rearAxleDistance;
}
