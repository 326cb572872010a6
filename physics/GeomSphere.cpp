#include "physics/GeomSphere.h"

BASE_REGISTER_CLASS(GeomSphere, "GeomSphere", GeomConvex)

Transform GeomSphere::worldTransform(const Transform& frame) const {
    Transform result = frame;
    result.translation = transformPoint(frame, centre);
    result.flags |= Transform::Translated;
    return result;
}

void GeomSphere::computeAABB(const Transform& frame, Vector3& min, Vector3& max) const {
    // Under scale or shear the sphere is an ellipsoid: only the support queries are exact.
    if (!frame.isRigid()) {
        GeomConvex::computeAABB(frame, min, max);
        return;
    }
    Vector3 c = transformPoint(frame, centre);
    Vector3 r{radius, radius, radius};
    min = c - r;
    max = c + r;
}

Vector3 GeomSphere::support(const Vector3& dir) const {
    return dir * (radius / dir.length());
}
