/*
 * Supports tests of joints by placing ODE bodies at given poses and asking a joint for its
 * constraint rows without stepping the world. JointRowsBuffer calls getInfo1 for the row count,
 * sizes its arrays by it, and then lets getInfo2 write into them. Tests read the result through
 * accessors that take a row index below m.
 */
#pragma once

#include "core/base/MathTestHelpers.h"
#include "core/base/Pose.h"
#include "core/base/RCObject.h"
#include "physics/CustomJoint.h"
#include "physics/OdeWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

inline Vector3 vectorOf(const dReal* v) {
    return {float(v[0]), float(v[1]), float(v[2])};
}

inline void setPose(dBodyID body, const Pose& pose) {
    const Quaternion& q = pose.rotation;
    // ODE puts the real part of a quaternion first, so w leads and x, y and z follow.
    const dQuaternion rotation = {q.w, q.x, q.y, q.z};
    dBodySetQuaternion(body, rotation);
    dBodySetPosition(body, pose.position.x, pose.position.y, pose.position.z);
}

// A body of the mass in a sphere of radius 0.3 m, at the pose.
inline dBodyID makeBody(const Base::RCRef<OdeWorld>& world, float mass, const Pose& pose) {
    dBodyID body = dBodyCreate(world->id());
    dMass parameters;
    dMassSetSphereTotal(&parameters, mass, 0.3);
    dBodySetMass(body, &parameters);
    setPose(body, pose);
    return body;
}

// The rows of one joint as the world step prepares them before getInfo2: zero terms, c = 0, the
// world's cfm, unbounded, no friction index.
struct JointRowsBuffer {
    JointRowsBuffer(dxJoint& joint, dReal cfm, dReal fps, dReal erp) {
        dxJoint::Info1 info;
        joint.getInfo1(&info);
        m = info.m;
        j1.assign(size_t(m) * 6, 0);
        j2.assign(size_t(m) * 6, 0);
        for (int row = 0; row < m; ++row) {
            rhsCfm.insert(rhsCfm.end(), {0, cfm});
            loHi.insert(loHi.end(), {-dInfinity, dInfinity});
        }
        findex.assign(size_t(m), -1);
        // A row takes six numbers in j1 and in j2, the linear part before the angular, and two in
        // rhsCfm and in loHi. The 6 and the 2 passed here are those strides, which the accessors
        // repeat: the angular part of row 1 begins at 1 * 6 + 3 = 9.
        joint.getInfo2(fps, erp, 6, j1.data(), j2.data(), 2, rhsCfm.data(), loHi.data(),
                       findex.data());
    }

    Vector3 linear1(int row) const { return vectorOf(&j1[size_t(row) * 6]); }
    Vector3 angular1(int row) const { return vectorOf(&j1[size_t(row) * 6 + 3]); }
    Vector3 linear2(int row) const { return vectorOf(&j2[size_t(row) * 6]); }
    Vector3 angular2(int row) const { return vectorOf(&j2[size_t(row) * 6 + 3]); }
    dReal c(int row) const { return rhsCfm[size_t(row) * 2]; }
    dReal cfm(int row) const { return rhsCfm[size_t(row) * 2 + 1]; }
    dReal lo(int row) const { return loHi[size_t(row) * 2]; }
    dReal hi(int row) const { return loHi[size_t(row) * 2 + 1]; }

    int m = 0;
    std::vector<dReal> j1, j2, rhsCfm, loHi;
    std::vector<int> findex;
};
