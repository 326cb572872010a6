#include "core/base/Pose.h"

// A pose turns a point the way the rotation's matrix does (Quaternion::rotate turns the other
// way), as the bodies of the physics library turn theirs.

Pose Pose::compose(const Pose& a, const Pose& b) {
    return {(a.rotation * b.rotation).normalized(),
            a.position + b.position * a.rotation.toMatrix()};
}

Pose Pose::inverse(const Pose& a) {
    const Quaternion& q = a.rotation;
    const Quaternion back = Quaternion{q.w, -q.x, -q.y, -q.z}.normalized();
    return {back, -(a.position * back.toMatrix())};
}
