#pragma once

#include "physics/CustomJoint.h"

class CarSuspensionJoint;

// Couples the steering angles of the two front wheels (body 1 the left, body 2 the right) so
// that ratioA x angle of joint A = ratioB x angle of joint B.
class CarSteeringJoint final : public CustomJoint {
public:
    explicit CarSteeringJoint(dWorldID world);

    // One row, none while either suspension joint is missing.
    void getInfo1(Info1* info) override;
    void getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2, int pairskip,
                  dReal* pairRhsCfm, dReal* pairLoHi, int* findex) override;
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 1; }
    dsizeint size() const override { return sizeof(*this); }

    // The suspension joints of the left (A) and the right (B) wheel; not owned.
    CarSuspensionJoint* jointA = nullptr;
    CarSuspensionJoint* jointB = nullptr;
    float ratioA = 1, ratioB = 1;
};
