#pragma once

#include "core/base/Vector3.h"
#include "physics/CustomJoint.h"

// A tyre's contact with the ground: a row that keeps the wheel (body 1) out of the ground and up
// to three friction rows whose limits scale with the normal force. Body 2, when there is one,
// takes the opposite of every row at the contact point.
class CarTireJoint final : public CustomJoint {
public:
    using CustomJoint::CustomJoint;

    // The normal row and one row for each friction coefficient above 0.
    void getInfo1(Info1* info) override;
    void getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2, int pairskip,
                  dReal* pairRhsCfm, dReal* pairLoHi, int* findex) override;
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 4; }
    dsizeint size() const override { return sizeof(*this); }

    // Contact frame: rolling direction, lateral direction, normal out of the ground.
    Vector3 t1 = Vector3::unitX, t2 = Vector3::unitY, n = Vector3::unitZ;
    Vector3 point;  // world
    float depth = 0;
    // Where along t1 the lateral force acts, from the contact point.
    float trail = 0;
    float muLong = 0, muLat = 0, muRoll = 0;
    float bounce = 0;
    // The least approach speed that bounces.
    float bounceVelocity = 0;
};
