#pragma once

#include "core/base/Errors.h"
#include "core/base/Matrix3.h"
#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "physics/GeomBox.h"
#include "physics/LevelGeometry.h"

#include <string>
#include <vector>

inline Transform makeTransform(const Vector3& position,
                               const Matrix3& rotation = Matrix3::identity) {
    Transform t;
    t.matrix = rotation;
    t.translation = position;
    // Both flags are set whatever the arguments, so even an identity rotation at the origin is
    // marked as rotated and translated.
    t.flags = Transform::Rotated | Transform::Translated;
    return t;
}

inline Base::RCRef<GeomBox> makeBox(const Vector3& halfExtents, const Transform& frame) {
    Base::RCRef<GeomBox> box(new GeomBox);
    box->extents.halfExtents = halfExtents;
    box->setTransform(frame);
    return box;
}

// A level mesh without a tree of its triangles: bounds and casts only, so no contacts.
class TreelessGeometry : public LevelGeometry {
public:
    bool walkTree(TreeVisitor, void*, bool) override { return false; }
    int32_t nodeTriangles(int32_t, std::vector<int32_t>&) override { return 0; }
    bool nodeTrianglesMeet(int32_t, const Vector3&, const Vector3&) const override { return false; }
    int32_t triangleCorners(int32_t, Vector3[3]) const override {
        // There are no corners to fill in, so a caller that gets this far is stopped instead of
        // reading an unset array.
        throw Base::Errors::Simple("A mesh without a tree hands out no triangles");
    }
    const std::string& partMaterialName(int32_t) const override {
        // The function returns a reference, so the empty name needs static storage to outlive the
        // call.
        static const std::string none;
        return none;
    }
};
