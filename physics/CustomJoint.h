#pragma once

#include "core/base/Errors.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "physics/OdeJointInternals.h"
#include "physics/OdeWorld.h"

// Throws Base::Errors::Simple unless the ODE library in the process is built in double precision
// and lays its joints out as declared: a probe joint's bodies, feedback and data, set by ODE's
// public calls, must read back through the declaration. Checks once; JointHandle calls it.
void checkCustomJoints();

// Base of a joint type of our own, solved by ODE's world step beside its stock joints. The
// constructor links the joint into the world, new takes ODE's allocator and dJointDestroy frees.
class CustomJoint : public dxJoint {
public:
    explicit CustomJoint(dWorldID world) : dxJoint(world) {}

    dJointType type() const override { return dJointTypeNone; }

    dBodyID body1() const { return node[0].body; }
    dBodyID body2() const { return node[1].body; }
};

// The rows of one joint as the world step hands them to getInfo2.
class JointRows {
public:
    JointRows(int rowskip, dReal* j1, dReal* j2, int pairskip, dReal* pairRhsCfm, dReal* pairLoHi,
              int* findex)
        : rowskip_(rowskip), j1_(j1), j2_(j2), pairskip_(pairskip), rhsCfm_(pairRhsCfm),
          loHi_(pairLoHi), findex_(findex) {}

    void setBody1(int row, const Vector3& linear, const Vector3& angular) {
        set(j1_ + row * rowskip_, linear, angular);
    }
    void setBody2(int row, const Vector3& linear, const Vector3& angular) {
        set(j2_ + row * rowskip_, linear, angular);
    }
    void setRhs(int row, dReal c) { rhsCfm_[row * pairskip_] = c; }
    void setCfm(int row, dReal cfm) { rhsCfm_[row * pairskip_ + 1] = cfm; }
    void setBounds(int row, dReal lo, dReal hi) {
        loHi_[row * pairskip_] = lo;
        loHi_[row * pairskip_ + 1] = hi;
    }
    // The row's bounds scale with the force of the joint's row normalRow.
    void setFrictionIndex(int row, int normalRow) { findex_[row] = normalRow; }

private:
    static void set(dReal* terms, const Vector3& linear, const Vector3& angular) {
        terms[dDA_LX] = linear.x;
        terms[dDA_LY] = linear.y;
        terms[dDA_LZ] = linear.z;
        terms[dDA_AX] = angular.x;
        terms[dDA_AY] = angular.y;
        terms[dDA_AZ] = angular.z;
    }

    int rowskip_;
    dReal* j1_;
    dReal* j2_;
    int pairskip_;
    dReal* rhsCfm_;
    dReal* loHi_;
    int* findex_;
};

// Body state in the engine's float vectors. Positions far from the origin lose their small
// differences in float, so offsets between positions are taken in double first.
namespace BodyState {

inline Vector3 vector(const dReal* v) {
    return {float(v[0]), float(v[1]), float(v[2])};
}
inline Vector3 position(dBodyID body) {
    return vector(dBodyGetPosition(body));
}
inline Vector3 linearVelocity(dBodyID body) {
    return vector(dBodyGetLinearVel(body));
}
inline Vector3 angularVelocity(dBodyID body) {
    return vector(dBodyGetAngularVel(body));
}
// A body-frame direction in the world.
inline Vector3 toWorld(dBodyID body, const Vector3& v) {
    dVector3 result;
    dBodyVectorToWorld(body, v.x, v.y, v.z, result);
    return vector(result);
}
// A world direction in the body frame.
inline Vector3 fromWorld(dBodyID body, const Vector3& v) {
    dVector3 result;
    dBodyVectorFromWorld(body, v.x, v.y, v.z, result);
    return vector(result);
}
// The second body's position seen from the first's.
inline Vector3 offset(dBodyID from, dBodyID to) {
    const dReal* a = dBodyGetPosition(from);
    const dReal* b = dBodyGetPosition(to);
    return {float(b[0] - a[0]), float(b[1] - a[1]), float(b[2] - a[2])};
}
// A world point seen from the body's position.
inline Vector3 offset(dBodyID from, const Vector3& point) {
    const dReal* a = dBodyGetPosition(from);
    return {float(point.x - a[0]), float(point.y - a[1]), float(point.z - a[2])};
}

}  // namespace BodyState

// Owns one custom joint and keeps its ODE world alive while the joint exists, as a body does: a
// world destroyed first would free the joint under its owner.
template <class Joint>
class JointHandle {
public:
    JointHandle() = default;
    ~JointHandle() { release(); }
    JointHandle(const JointHandle&) = delete;
    JointHandle& operator=(const JointHandle&) = delete;

    // A new joint in the world, not attached, after the old one is destroyed.
    Joint& create(const Base::RCRef<OdeWorld>& world) {
        release();
        if (!world) throw Base::Errors::Simple("A joint needs a created physics world");
        checkCustomJoints();
        joint_ = new Joint(world->id());
        world_ = world;
        return *joint_;
    }
    // Destroys the joint; nothing without one.
    void release() {
        if (!joint_) return;
        dJointDestroy(joint_);
        joint_ = nullptr;
        world_.reset();
    }

    Joint* get() const { return joint_; }
    Joint* operator->() const { return joint_; }
    Joint& operator*() const { return *joint_; }
    explicit operator bool() const { return joint_ != nullptr; }

private:
    Joint* joint_ = nullptr;
    Base::RCRef<OdeWorld> world_;
};
