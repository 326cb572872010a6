/*
 * Joins a wheel to the chassis so that it can travel on a spring, steer and spin, and turns those
 * motions into constraint rows for ODE. The joint itself gives four permanent rows: the spring,
 * two that keep the anchors in line and one that keeps the angle between the axes. A second joint,
 * Motors, gives up to three more for the brake, the steering and the travel stop. Body 1 is the
 * chassis and body 2 the wheel throughout, and anchors and axes are kept in each body's own
 * coordinates. Attach the bodies and place them before setting anchors and axes, which are
 * converted through their current poses.
 */
#include "car/CarSuspensionJoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace BodyState;

void JointStop::setStiffness(float erp, float cfm) {
    erpLow = erpHigh = erp;
    cfmLow = cfmHigh = cfm;
}

void JointStop::test(float value) {
    // The low limit is tested first, so when both limits are equal and met exactly the state is 1
    // with no error. In state 0 the old error stays, and it must not be read then.
    if (value <= low) {
        state = 1;
        error = value - low;
    } else if (value >= high) {
        state = 2;
        error = value - high;
    } else {
        state = 0;
    }
}

dReal JointStop::setRow(JointRows& rows, int row, dReal fps) const {
    float erp, cfm;
    if (low == high) {
        // Held at one value from both sides.
        rows.setBounds(row, -FLT_MAX, FLT_MAX);
        erp = (erpLow + erpHigh) / 2;
        cfm = (cfmLow + cfmHigh) / 2;
    } else if (state == 1) {
        // The low stop may only push upwards and the high stop only downwards, so a stop never
        // pulls the joint back towards itself.
        rows.setBounds(row, 0, FLT_MAX);
        erp = erpLow;
        cfm = cfmLow;
    } else {
        rows.setBounds(row, -FLT_MAX, 0);
        erp = erpHigh;
        cfm = cfmHigh;
    }
    // 0.01 below the low limit, with an erp of 0.2 and 100 steps per second, asks for 0.2 per
    // second back towards the range. The value is returned so that a bounce can raise it.
    const dReal c = -erp * fps * error;
    rows.setRhs(row, c);
    rows.setCfm(row, cfm);
    return c;
}

// The second ODE joint of a suspension joint. When the world is destroyed with both joints in
// it, this one, made later and so nearer the head of the world's list, goes first.
class CarSuspensionJoint::Motors final : public CustomJoint {
public:
    Motors(dWorldID world, CarSuspensionJoint& owner) : CustomJoint(world), owner_(owner) {
        flags |= dJOINT_TWOBODIES;
    }
    // Clears the owner's pointer, so that the owner's destructor does not destroy this joint a
    // second time.
    ~Motors() override { owner_.motors_ = nullptr; }

    void getInfo1(Info1* info) override { owner_.getMotorInfo1(info); }
    void getInfo2(dReal fps, dReal, int rowskip, dReal* J1, dReal* J2, int pairskip,
                  dReal* pairRhsCfm, dReal* pairLoHi, int* findex) override {
        JointRows rows(rowskip, J1, J2, pairskip, pairRhsCfm, pairLoHi, findex);
        owner_.getMotorInfo2(fps, rows);
    }
    // Three rows here and four in the owner come to seven, while ODE allows a joint six.
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 3; }
    dsizeint size() const override { return sizeof(*this); }

private:
    CarSuspensionJoint& owner_;
};

CarSuspensionJoint::CarSuspensionJoint(dWorldID world) : CustomJoint(world) {
    flags |= dJOINT_TWOBODIES;
    // The world's values are copied once, here; changing them on the world later does not reach
    // this joint.
    const float erp = float(dWorldGetERP(world));
    const float cfm = float(dWorldGetCFM(world));
    suspensionErp = erp;
    suspensionCfm = cfm;
    steering.cfm = cfm;
    steering.stop.setStiffness(erp, cfm);
    brake.cfm = cfm;
    travelStop.setStiffness(erp, cfm);
    motors_ = new Motors(world, *this);
}

CarSuspensionJoint::~CarSuspensionJoint() {
    if (motors_) dJointDestroy(motors_);
}

dxJoint* CarSuspensionJoint::motorJoint() const {
    return motors_;
}

void CarSuspensionJoint::attach(dBodyID chassis, dBodyID wheel) {
    dJointAttach(this, chassis, wheel);
    // Both joints need the same bodies in the same order, since the motor rows are written with
    // the owner's axes and signs.
    dJointAttach(motors_, chassis, wheel);
}

Vector3 CarSuspensionJoint::worldAxis1() const {
    return toWorld(body1(), axis1);
}

Vector3 CarSuspensionJoint::worldAxis2() const {
    return toWorld(body2(), axis2);
}

void CarSuspensionJoint::setAnchor(const Vector3& anchor) {
    anchor1 = anchor;
    // Finds the same world point in the wheel's coordinates, so the travel is zero at the pose
    // held when this is called.
    anchor2 = fromWorld(body2(), toWorld(body1(), anchor) - offset(body1(), body2()));
}

void CarSuspensionJoint::setAxis1(const Vector3& axis) {
    axis1 = axis;
    // The angle and the reference vectors depend on both axes, so each setter works them out
    // again, and the last call leaves them right.
    computeAxisAngle();
    computeReferenceVectors();
}

void CarSuspensionJoint::setAxis2(const Vector3& axis) {
    axis2 = axis;
    computeAxisAngle();
    computeReferenceVectors();
}

void CarSuspensionJoint::computeAxisAngle() {
    const Vector3 a1 = worldAxis1(), a2 = worldAxis2();
    // The cosine and sine of the angle between the axes, which the fourth row of getInfo2 holds.
    c0 = a1.dot(a2);
    s0 = a1.cross(a2).length();
}

void CarSuspensionJoint::computeReferenceVectors() {
    const Vector3 a1 = worldAxis1(), a2 = worldAxis2();
    // The axle's part at right angles to the steering axis marks steering angle zero. The two axes
    // must not be parallel, or nothing is left to normalize.
    const Vector3 w = (a2 - a1 * a1.dot(a2)).normalized();
    ref1 = fromWorld(body1(), w);
    // a1 x w, not w x a1: the angle grows as the wheel turns positively about the steering axis,
    // the way the steering rows, the steering joint and the wheel's steering rotation count it.
    ref2 = fromWorld(body1(), a1.cross(w));
}

void CarSuspensionJoint::setTravelAxis(const Vector3& direction) {
    travelDirection = direction;
    // Dividing by the squared length makes travel count in multiples of the direction. For (0.1,
    // 1, 0), moving the wheel by 0.05 times that vector reads as 0.05, the height gained, despite
    // the lean. The direction must not be zero.
    scaledDirection = direction / direction.dot(direction);
    planeSpace(direction.normalized(), travelP, travelQ);
}

void CarSuspensionJoint::setSpringDamper(float spring, float damping, float step) {
    // The usual ODE form of a spring and damper. A step of 0.01 s, a spring of 20000 and a damping
    // of 1800 give a stiffness of 200, an erp of 0.1 and a cfm of 0.0005. The step must be the
    // world's own, and spring and damping must not both be zero.
    const float stiffness = step * spring;
    suspensionErp = stiffness / (stiffness + damping);
    suspensionCfm = 1 / (stiffness + damping);
}

float CarSuspensionJoint::getTravel() const {
    const Vector3 s =
        offset(body1(), body2()) + toWorld(body2(), anchor2) - toWorld(body1(), anchor1);
    return s.dot(toWorld(body1(), scaledDirection));
}

float CarSuspensionJoint::getTravelRate() const {
    // The chassis's own turning is taken out, so a wheel carried round by a rolling or pitching
    // body does not count as travelling.
    const Vector3 relative = linearVelocity(body2()) - linearVelocity(body1()) -
                             angularVelocity(body1()).cross(offset(body1(), body2()));
    return relative.dot(toWorld(body1(), scaledDirection));
}

float CarSuspensionJoint::getSteerAngle() const {
    const Vector3 a = fromWorld(body1(), worldAxis2());
    // Both references are at right angles to the steering axis, so only the turn about it counts.
    // The result lies between -pi and pi.
    return std::atan2(ref2.dot(a), ref1.dot(a));
}

float CarSuspensionJoint::getSpinRate() const {
    const Vector3 a1 = worldAxis1(), a2 = worldAxis2();
    const float c = a1.dot(a2);
    const Vector3 spin = angularVelocity(body2()) - angularVelocity(body1());
    // Splits the relative rotation into a part about each axis and returns the axle's, so steering
    // does not show up as wheel spin even when the axes are not square. With square axes c is 0
    // and this is a plain projection.
    return spin.dot(a2 - a1 * c) / (1 - c * c);
}

Vector3 CarSuspensionJoint::getSteerDirection() const {
    const Vector3 a1 = worldAxis1(), a2 = worldAxis2();
    const float c = a1.dot(a2);
    // The counterpart of getSpinRate: a relative rotation projected on this vector gives the
    // steering rate, with the wheel's spin cancelled out. It is longer than 1 when the axes are
    // not square.
    return (a1 - a2 * c) / (1 - c * c);
}

Vector3 CarSuspensionJoint::getTravelAxis() const {
    return toWorld(body1(), travelDirection);
}

Vector3 CarSuspensionJoint::getAnchor1() const {
    return position(body1()) + toWorld(body1(), anchor1);
}

Vector3 CarSuspensionJoint::getAnchor2() const {
    return position(body2()) + toWorld(body2(), anchor2);
}

void CarSuspensionJoint::getInfo1(Info1* info) {
    // All four rows are unbounded, which ODE is told through nub.
    info->m = info->nub = 4;
}

void CarSuspensionJoint::getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2,
                                  int pairskip, dReal* pairRhsCfm, dReal* pairLoHi,
                                  int* findex) {
    JointRows rows(rowskip, J1, J2, pairskip, pairRhsCfm, pairLoHi, findex);
    const Vector3 a1 = toWorld(body1(), anchor1);
    const Vector3 a2 = toWorld(body2(), anchor2);
    const Vector3 s = offset(body1(), body2()) + a2 - a1;

    // The spring along the travel, loaded by the preload at zero travel.
    const Vector3 u = toWorld(body1(), scaledDirection);
    rows.setBody1(0, -u, a1.cross(-u));
    rows.setBody2(0, u, a2.cross(u));
    // At rest the erp and cfm of setSpringDamper reduce this to a force of spring x (travel +
    // preload). 20000 N/m with a preload of 0.1 m pushes the wheel down and the chassis up with
    // 2000 N at zero travel.
    rows.setRhs(0, -fps * suspensionErp * (s.dot(u) + preload));
    rows.setCfm(0, suspensionCfm);

    // The anchors stay together across the travel.
    const Vector3 across[2] = {toWorld(body1(), travelP), toWorld(body1(), travelQ)};
    for (int row = 1; row <= 2; ++row) {
        const Vector3& v = across[row - 1];
        rows.setBody1(row, -v, a1.cross(-v));
        rows.setBody2(row, v, a2.cross(v));
        rows.setRhs(row, -fps * erp * s.dot(v));
    }

    // The angle between the steering axis and the axle stays as it was set.
    const Vector3 w1 = worldAxis1(), w2 = worldAxis2();
    const Vector3 normal = w1.cross(w2);
    const float sine = normal.length();
    rows.setBody1(3, Vector3::zero, normal / sine);
    rows.setBody2(3, Vector3::zero, -normal / sine);
    // The bracket is the sine of the present angle minus the set one: set at 90 degrees and now at
    // 91, it is 0.0175, and the row closes the angle again.
    rows.setRhs(3, fps * erp * (c0 * sine - s0 * w1.dot(w2)));
}

void CarSuspensionJoint::getMotorInfo1(Info1* info) {
    int rows = brake.maxTorque > 0 ? 1 : 0;

    JointStop& stop = steering.stop;
    constexpr float pi = std::numbers::pi_v<float>;
    // getSteerAngle stays within pi either way, so a stop with both limits beyond that is skipped
    // as out of reach.
    if ((stop.low >= -pi || stop.high <= pi) && stop.low <= stop.high)
        stop.test(getSteerAngle());
    else
        stop.state = 0;
    // The stop and the motor share one row. The states found here are read again by getMotorInfo2,
    // whose conditions must match these or the row count will be wrong.
    if (stop.state != 0 || steering.maxTorque > 0) ++rows;

    if ((travelStop.low > -FLT_MAX || travelStop.high < FLT_MAX) &&
        travelStop.low <= travelStop.high)
        travelStop.test(getTravel());
    else
        travelStop.state = 0;
    if (travelStop.state != 0) ++rows;

    info->m = duint8(rows);
    info->nub = 0;
}

void CarSuspensionJoint::getMotorInfo2(dReal fps, JointRows& rows) {
    int row = 0;
    if (brake.maxTorque > 0) {
        const Vector3 axle = worldAxis2();
        rows.setBody1(row, Vector3::zero, -axle);
        rows.setBody2(row, Vector3::zero, axle);
        // The brake drives the wheel's spin towards this speed with no more than maxTorque either
        // way, so a wheel can still turn against a weak brake.
        rows.setRhs(row, brake.velocity);
        rows.setBounds(row, -brake.maxTorque, brake.maxTorque);
        rows.setCfm(row, brake.cfm);
        ++row;
    }

    const JointStop& stop = steering.stop;
    if (stop.state != 0 || steering.maxTorque > 0) {
        const Vector3 d = getSteerDirection();
        rows.setBody1(row, Vector3::zero, -d);
        rows.setBody2(row, Vector3::zero, d);
        // Steering held at one angle has no use for a motor, so equal limits leave only the stop's
        // row.
        if ((stop.state == 0 || stop.low != stop.high) && steering.maxTorque > 0) {
            rows.setCfm(row, steering.cfm);
            if (stop.state == 0) {
                rows.setRhs(row, steering.velocity);
                rows.setBounds(row, -steering.maxTorque, steering.maxTorque);
            } else {
                // One row cannot both hold the stop and drive the motor: the motor's torque is
                // applied directly, a share of it when it drives away from the stop.
                float torque = steering.velocity > 0 ? -steering.maxTorque : steering.maxTorque;
                if (stop.state == 1 && steering.velocity > 0) torque *= steering.factorLow;
                if (stop.state == 2 && steering.velocity < 0) torque *= steering.factorHigh;
                // The torque goes to the chassis with this sign and to the wheel with the opposite
                // one, so a positive velocity turns the wheel positively. Leaving the low stop
                // with a maxTorque of 1000 and a factorLow of 0.5 gives it 500.
                const Vector3 t = d * torque;
                dBodyAddTorque(body1(), t.x, t.y, t.z);
                dBodyAddTorque(body2(), -t.x, -t.y, -t.z);
            }
        }
        // Comes after the motor's settings, because the stop's bounds, target and cfm must replace
        // them in the shared row.
        if (stop.state != 0) stop.setRow(rows, row, fps);
        ++row;
    }

    if (travelStop.state != 0) {
        const Vector3 u = toWorld(body1(), scaledDirection);
        const Vector3 between = offset(body1(), body2());
        // The stop's force acts at the wheel's centre, so the wheel gets no torque and the whole
        // lever arm falls to the chassis.
        const Vector3 turn = u.cross(between);
        rows.setBody1(row, -u, turn);
        rows.setBody2(row, u, Vector3::zero);
        dReal c = travelStop.setRow(rows, row, fps);
        if (travelStop.high > travelStop.low &&
            (travelStop.bounceLow > 0 || travelStop.bounceHigh > 0)) {
            // Bouncing off a stop: the travel rate reverses, scaled by the stop's bounce.
            const float v = (linearVelocity(body2()) - linearVelocity(body1())).dot(u) +
                            angularVelocity(body1()).dot(turn);
            // Hitting the low stop at -2 m/s with a bounce of 0.3 asks for 0.6 m/s back. The
            // larger of bounce and correction is kept, so a weak bounce does not slow the way out
            // of the stop.
            if (travelStop.state == 1 && v < 0 && travelStop.bounceLow > 0)
                c = std::max(c, dReal(-v * travelStop.bounceLow));
            if (travelStop.state == 2 && v > 0 && travelStop.bounceHigh > 0)
                c = std::min(c, dReal(-v * travelStop.bounceHigh));
            rows.setRhs(row, c);
        }
    }
}
