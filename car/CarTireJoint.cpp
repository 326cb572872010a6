/*
 * Describes a tyre contact to the solver as one normal row, which can push but not pull, and
 * friction rows bounded by multiples of its force. getInfo1 announces the number of rows and
 * getInfo2 fills them, so both must apply the same test to each coefficient. The normal stays at
 * row 0 because the friction rows refer to it by that index.
 */
#include "car/CarTireJoint.h"

#include <algorithm>
#include <cfloat>

using namespace BodyState;

void CarTireJoint::getInfo1(Info1* info) {
    info->m = duint8(1 + (muLong > 0) + (muLat > 0) + (muRoll > 0));
    info->nub = 0;
}

void CarTireJoint::getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2,
                            int pairskip, dReal* pairRhsCfm, dReal* pairLoHi, int* findex) {
    JointRows rows(rowskip, J1, J2, pairskip, pairRhsCfm, pairLoHi, findex);
    const Vector3 r1 = offset(body1(), point);
    const Vector3 r2 = body2() ? offset(body2(), point) : Vector3::zero;
    // A direction through the contact point on body 1 (and against it on body 2), with the
    // angular term of the given lever or of none.
    auto setRow = [&](int row, const Vector3& direction, const Vector3* lever) {
        rows.setBody1(row, direction, lever ? lever->cross(direction) : Vector3::zero);
        if (body2()) rows.setBody2(row, -direction, r2.cross(-direction));
    };

    const Vector3 normal = flags & dJOINT_REVERSE ? -n : n;
    setRow(0, normal, &r1);
    const dReal maxCorrection = dWorldGetContactMaxCorrectingVel(world);
    const dReal surfaceLayer = dWorldGetContactSurfaceLayer(world);
    // Only depth beyond the surface layer is corrected: 100 steps a second, erp 0.2, depth 0.011
    // and a layer of 0.001 give 0.2 m/s.
    dReal c = std::min(maxCorrection, fps * erp * std::max(depth - surfaceLayer, dReal(0)));
    if (bounce > 0) {
        Vector3 v = linearVelocity(body1()) + angularVelocity(body1()).cross(r1);
        if (body2()) v = v - linearVelocity(body2()) - angularVelocity(body2()).cross(r2);
        const float approach = -v.dot(normal);
        // The rebound is applied after the cap on the correction, so it may exceed that cap. A
        // negative bounceVelocity turns it off.
        if (bounceVelocity >= 0 && approach > bounceVelocity)
            c = std::max(c, dReal(bounce * approach));
    }
    rows.setRhs(0, c);
    rows.setBounds(0, 0, FLT_MAX);

    int row = 1;
    auto friction = [&](float mu, const Vector3& direction, const Vector3* lever) {
        if (!(mu > 0)) return;
        setRow(row, direction, lever);
        rows.setBounds(row, -mu, mu);
        rows.setFrictionIndex(row, 0);
        ++row;
    };
    // The shifted lever gives the lateral force a moment about the normal; a negative trail puts
    // it behind the contact point.
    const Vector3 trailed = r1 + t1 * trail;
    friction(muLong, t1, &r1);
    friction(muLat, t2, &trailed);
    // Rolling resistance slows the hub, not the wheel's spin.
    friction(muRoll, t1, nullptr);
}
