#include "physics/BoxBoxCollider.h"

#include "physics/AxisMath.h"
#include "physics/ContactPolygon.h"
#include "physics/GeomBox.h"

#include <algorithm>
#include <cmath>

using namespace AxisMath;

namespace {

// Axis codes: face k of B, face k of A, and the cross product of B's axis i with A's axis j.
constexpr int32_t faceOfB = 0x200;
constexpr int32_t faceOfA = 0x100;
constexpr int32_t edgePair = 0xF00;

// An edge axis must beat the best face axis by more than rounding: boxes face to face, turned
// about their shared normal, have edge axes along that normal whose depths equal the face's, and
// their single edge point would leave such a box rocking.
bool edgeBeatsFace(float edgeDepth, float faceDepth) {
    return edgeDepth < faceDepth - (1e-3f * faceDepth + 1e-5f);
}

}  // namespace

int32_t BoxBoxCollider::collide(GeomShape* shapeA, GeomShape* shapeB, GeomContactCallback callback,
                                void* user) {
    auto& boxA = static_cast<GeomBox&>(*shapeA);
    auto& boxB = static_cast<GeomBox&>(*shapeB);
    frameA_ = boxA.worldTransform(boxA.transform);
    frameB_ = boxB.worldTransform(boxB.transform);
    bInA_ = frameA_.inverse() * frameB_;
    aInB_ = bInA_.inverseTranslation();
    for (int k = 0; k < 3; ++k) {
        halfA_[k] = at(boxA.extents.halfExtents, k);
        halfB_[k] = at(boxB.extents.halfExtents, k);
    }
    if (!findBestAxes()) return 0;

    // The better kind first; when it gives no point, the other.
    GeomContact contact;
    bool edgeFirst = edge_.code != 0 && edgeBeatsFace(edge_.depth, face_.depth);
    bool touching = edgeFirst ? edgeContact(contact) || faceContact(contact)
                              : faceContact(contact) || (edge_.code != 0 && edgeContact(contact));
    if (!touching) return 0;
    contact.materialA = boxA.material;
    contact.materialB = boxB.material;
    callback(user, shapeA, shapeB, contact);
    return 1;
}

bool BoxBoxCollider::findBestAxes() {
    const Matrix3& m = bInA_.matrix;  // row i: B's axis i in A's frame
    const Vector3& t = bInA_.translation;
    Matrix3 absM = m.absolute();
    face_ = Axis{};
    edge_ = Axis{};
    auto takeFace = [this](float depth, int32_t code, float offset) {
        if (!(depth < face_.depth)) return;
        face_ = {depth, code, offset > 0};
    };

    for (int k = 0; k < 3; ++k) {
        float r = halfB_[k] + absM.m[k][0] * halfA_[0] + absM.m[k][1] * halfA_[1] +
                  absM.m[k][2] * halfA_[2];
        float depth = r - std::fabs(at(aInB_, k));
        if (depth < 0) return false;
        takeFace(depth, faceOfB + k, at(aInB_, k));
    }
    for (int k = 0; k < 3; ++k) {
        float r = halfA_[k] + absM.m[0][k] * halfB_[0] + absM.m[1][k] * halfB_[1] +
                  absM.m[2][k] * halfB_[2];
        float depth = r - std::fabs(at(t, k));
        if (depth < 0) return false;
        takeFace(depth, faceOfA + k, at(t, k));
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vector3 l = m.row(i).cross(unit(j));
            float lengthSquared = l.dot(l);
            // Parallel edges: the face axes decide.
            if (lengthSquared < 0.0001f) continue;
            float r = 0;
            for (int k = 0; k < 3; ++k)
                r += std::fabs(at(l, k)) * halfA_[k] + std::fabs(l.dot(m.row(k))) * halfB_[k];
            float offset = t.dot(l);
            float depth = r - std::fabs(offset);
            if (depth < 0) return false;
            if (edge_.depth * edge_.depth * lengthSquared > depth * depth) {
                float length = std::sqrt(lengthSquared);
                edge_ = {depth / length, edgePair + 16 * i + j, offset > 0};
                edgeNormal_ = offset > 0 ? -l / length : l / length;
            }
        }
    }
    return true;
}

// The crossing of A's edge nearest B with B's edge nearest A, all in A's frame.
bool BoxBoxCollider::edgeContact(GeomContact& contact) const {
    int i = (edge_.code >> 4) & 0xF;  // B's axis
    int j = edge_.code & 0xF;         // A's axis
    const Matrix3& m = bInA_.matrix;
    const Vector3& normal = edgeNormal_;

    Vector3 edgeA;  // middle of A's edge
    for (int k = 0; k < 3; ++k)
        if (k != j) at(edgeA, k) = -signOf(at(normal, k)) * halfA_[k];
    Vector3 edgeB;  // middle of B's edge, in B's frame
    for (int k = 0; k < 3; ++k)
        if (k != i) at(edgeB, k) = signOf(normal.dot(m.row(k))) * halfB_[k];
    Vector3 endB0 = transformPoint(bInA_, edgeB + unit(i) * halfB_[i]);
    Vector3 endB1 = transformPoint(bInA_, edgeB - unit(i) * halfB_[i]);

    Vector3 planeNormal = unit(j).cross(normal);
    float d0 = (endB0 - edgeA).dot(planeNormal);
    float d1 = (endB1 - edgeA).dot(planeNormal);
    if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0)) return false;
    float s = d0 == d1 ? 0.0f : d0 / (d0 - d1);
    float offset = at(endB0 + (endB1 - endB0) * s, j);
    if (std::fabs(offset) > halfA_[j]) return false;

    at(edgeA, j) = offset;
    contact.count = 0;
    contact.addPoint(transformPoint(frameA_, edgeA), edge_.depth);
    contact.depth = edge_.depth;
    contact.normal = frameA_.transformNormal(normal);
    return true;
}

// The incident box's face most opposed to the reference face, clipped to the reference face's
// rectangle; its points inside the reference box, each with its own depth, moved onto that face.
bool BoxBoxCollider::faceContact(GeomContact& contact) const {
    bool referenceIsA = (face_.code & 0xF00) == faceOfA;
    int k = face_.code & 0xF;
    const float* halfRef = referenceIsA ? halfA_ : halfB_;
    const float* halfInc = referenceIsA ? halfB_ : halfA_;
    Transform incidentToReference = referenceIsA ? bInA_ : bInA_.inverse();
    // The reference face lies at side * h[k] and looks at the incident box.
    float side = face_.offsetPositive ? 1.0f : -1.0f;

    int incidentAxis = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(incidentToReference.matrix.m[a][k]) >
            std::fabs(incidentToReference.matrix.m[incidentAxis][k]))
            incidentAxis = a;
    // Its outward normal points against the reference face's.
    float incidentSide = incidentToReference.matrix.m[incidentAxis][k] * side > 0 ? -1.0f : 1.0f;
    int u = (incidentAxis + 1) % 3, v = (incidentAxis + 2) % 3;
    Vector3 centre = unit(incidentAxis) * (incidentSide * halfInc[incidentAxis]);
    Vector3 alongU = unit(u) * halfInc[u], alongV = unit(v) * halfInc[v];
    const Vector3 corners[4] = {
        transformPoint(incidentToReference, centre + alongU + alongV),
        transformPoint(incidentToReference, centre - alongU + alongV),
        transformPoint(incidentToReference, centre - alongU - alongV),
        transformPoint(incidentToReference, centre + alongU - alongV),
    };
    ContactPolygon polygon(corners, 4);
    polygon.clipToSlab((k + 1) % 3, halfRef[(k + 1) % 3]);
    polygon.clipToSlab((k + 2) % 3, halfRef[(k + 2) % 3]);

    const Transform& referenceFrame = referenceIsA ? frameA_ : frameB_;
    contact.count = 0;
    for (int32_t p = 0; p < polygon.count(); ++p) {
        Vector3 point = polygon[p];
        float depth = halfRef[k] - side * at(point, k);
        if (depth < 0) continue;
        at(point, k) = side * halfRef[k];
        contact.addPoint(transformPoint(referenceFrame, point), depth);
    }
    if (contact.count == 0) return false;
    contact.depth = face_.depth;
    // From B towards A: against the reference face's outward normal when it is A's.
    contact.normal = referenceFrame.transformNormal(unit(k) * (referenceIsA ? -side : side));
    return true;
}

float boxOverlapDepth(GeomBox& a, GeomBox& b) {
    float deepest = 0;
    BoxBoxCollider collider;
    collider.collide(
        &a, &b,
        [](void* user, GeomShape*, GeomShape*, const GeomContact& contact) {
            float& depth = *static_cast<float*>(user);
            depth = std::max(depth, contact.depth);
        },
        &deepest);
    return deepest;
}
