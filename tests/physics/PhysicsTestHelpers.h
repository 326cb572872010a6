#pragma once

#include "core/base/Matrix3.h"
#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "physics/GeomBox.h"

inline Transform makeTransform(const Vector3& position, const Matrix3& rotation = Matrix3::identity) {
    Transform t;
    t.matrix = rotation;
    t.translation = position;
    t.flags = Transform::Rotated | Transform::Translated;
    return t;
}

inline Base::RCRef<GeomBox> makeBox(const Vector3& halfExtents, const Transform& frame) {
    Base::RCRef<GeomBox> box(new GeomBox);
    box->extents.halfExtents = halfExtents;
    box->setTransform(frame);
    return box;
}
