#pragma once

#include "car/CarTireJoint.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"
#include "physics/CustomJoint.h"
#include "physics/GeomContact.h"

#include <ode/ode.h>

// What a wheel's tyre touched in the last step: its tread and side contacts as collision gave
// them, and the tyre joint made of the tread contact with the slip measured for it.
struct CarWheelContact {
    bool inContact = false;  // a tyre joint was made in this step
    dJointFeedback feedback = {};
    // The contact frame: along the rolling direction, across it, and the normal.
    Vector3 t1 = Vector3::unitX, t2 = Vector3::unitY, n = Vector3::unitZ;
    Vector3 point;  // world
    // m/s
    float vx = 0, vy = 0;
    float rollingSpeed = 0;  // the hub's speed along t1
    float slipLong = 0;      // magnitude of the tyre's longitudinal slip state
    // A depth of -1 marks an empty slot.
    GeomContact tread, side;
    JointHandle<CarTireJoint> tireJoint;  // lives one step

    // The contact frame at the point: rows t1, t2, n.
    Transform frame() const {
        Transform t;
        t.matrix.setRow(0, t1);
        t.matrix.setRow(1, t2);
        t.matrix.setRow(2, n);
        t.translation = point;
        t.flags = Transform::Rotated | Transform::Translated;
        return t;
    }

    void clear() {
        inContact = false;
        tireJoint.release();
        tread.depth = side.depth = -1;
    }
};
