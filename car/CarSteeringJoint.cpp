/*
 * Ties the two front steering angles together with one ODE row, reading them from suspension
 * joints that must stay alive while they are set here.
 */
#include "car/CarSteeringJoint.h"

#include "car/CarSuspensionJoint.h"

CarSteeringJoint::CarSteeringJoint(dWorldID world) : CustomJoint(world) {
    flags |= dJOINT_TWOBODIES;
}

void CarSteeringJoint::getInfo1(Info1* info) {
    info->m = info->nub = jointA && jointB ? 1 : 0;
}

void CarSteeringJoint::getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2,
                                int pairskip, dReal* pairRhsCfm, dReal* pairLoHi, int* findex) {
    JointRows rows(rowskip, J1, J2, pairskip, pairRhsCfm, pairLoHi, findex);
    rows.setBody1(0, Vector3::zero, jointA->getSteerDirection() * -ratioA);
    rows.setBody2(0, Vector3::zero, jointB->getSteerDirection() * ratioB);
    // With ratioA 1.2, ratioB 1, left 0.10 rad and right 0.11, the error is -0.01 and the row
    // turns the right wheel further.
    rows.setRhs(0, -fps * erp *
                       (ratioB * jointB->getSteerAngle() - ratioA * jointA->getSteerAngle()));
}
