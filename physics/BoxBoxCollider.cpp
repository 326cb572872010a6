#include "physics/BoxBoxCollider.h"

#include "physics/GeomBox.h"
#include "physics/RectClip.h"

#include <cmath>

namespace {

// Axis codes: face k of B, face k of A, and the cross product of B's axis i with A's axis j.
constexpr int32_t faceOfB = 0x200;
constexpr int32_t faceOfA = 0x100;
constexpr int32_t edgePair = 0xF00;

float& at(Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float at(const Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

Vector3 unit(int k) { return k == 0 ? Vector3::unitX : (k == 1 ? Vector3::unitY : Vector3::unitZ); }

Vector3 column(const Matrix3& m, int k) { return {m.m[0][k], m.m[1][k], m.m[2][k]}; }

// An incident axis this close to lying in the reference face is taken as lying in it: boxes resting
// on each other drift off exact alignment by rounding alone, and a corner picked by that rounding
// can miss the reference face altogether, dropping the contact of a resting box.
constexpr float freeAxisTolerance = 1e-5f;

float signOf(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

}  // namespace

int32_t BoxBoxCollider::collide(GeomShape* shapeA, GeomShape* shapeB,
                                GeomContactCallback callback, void* user) {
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
    if (!findBestAxis()) return 0;

    GeomContact contact;
    bool touching = (bestCode_ & 0xF00) == edgePair ? edgeContact(contact) : faceContact(contact);
    if (!touching) return 0;
    contact.materialA = boxA.material;
    contact.materialB = boxB.material;
    contact.depth = bestDepth_;
    for (int32_t p = 0; p < contact.count; ++p) contact.depths[p] = bestDepth_;
    callback(user, shapeA, shapeB, contact);
    return 1;
}

void BoxBoxCollider::takeFace(float depth, int32_t code, const Vector3& faceAxis,
                              const Vector3& other, bool offsetPositive) {
    if (!(depth < bestDepth_)) return;
    bestDepth_ = depth;
    bestCode_ = code;
    axis_ = normal_ = faceAxis;
    otherAxis_ = other;
    flip_ = offsetPositive;
}

bool BoxBoxCollider::findBestAxis() {
    const Matrix3& m = bInA_.matrix;  // row i: B's axis i in A's frame
    const Vector3& t = bInA_.translation;
    Matrix3 absM = m.absolute();
    bestDepth_ = 1e10f;
    bestCode_ = 0;

    for (int k = 0; k < 3; ++k) {
        float r = halfB_[k] + absM.m[k][0] * halfA_[0] + absM.m[k][1] * halfA_[1] +
                  absM.m[k][2] * halfA_[2];
        float depth = r - std::fabs(at(aInB_, k));
        if (depth < 0) return false;
        takeFace(depth, faceOfB + k, unit(k), m.row(k), at(aInB_, k) > 0);
    }
    for (int k = 0; k < 3; ++k) {
        float r = halfA_[k] + absM.m[0][k] * halfB_[0] + absM.m[1][k] * halfB_[1] +
                  absM.m[2][k] * halfB_[2];
        float depth = r - std::fabs(at(t, k));
        if (depth < 0) return false;
        takeFace(depth, faceOfA + k, unit(k), column(m, k), at(t, k) > 0);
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
            if (bestDepth_ * bestDepth_ * lengthSquared > depth * depth) {
                float length = std::sqrt(lengthSquared);
                bestDepth_ = depth / length;
                bestCode_ = edgePair + 16 * i + j;
                axis_ = l;
                otherAxis_ = unit(j);
                normal_ = l / length;
                flip_ = offset > 0;
            }
        }
    }
    if (flip_) {
        normal_ = -normal_;
        axis_ = -axis_;
        otherAxis_ = -otherAxis_;
    }
    return true;
}

// The crossing of A's edge nearest B with B's edge nearest A, all in A's frame.
bool BoxBoxCollider::edgeContact(GeomContact& contact) const {
    int i = (bestCode_ >> 4) & 0xF;  // B's axis
    int j = bestCode_ & 0xF;         // A's axis
    const Matrix3& m = bInA_.matrix;

    Vector3 edgeA;  // middle of A's edge
    for (int k = 0; k < 3; ++k)
        if (k != j) at(edgeA, k) = -signOf(at(normal_, k)) * halfA_[k];
    Vector3 edgeB;  // middle of B's edge, in B's frame
    for (int k = 0; k < 3; ++k)
        if (k != i) at(edgeB, k) = signOf(normal_.dot(m.row(k))) * halfB_[k];
    Vector3 endB0 = transformPoint(bInA_, edgeB + unit(i) * halfB_[i]);
    Vector3 endB1 = transformPoint(bInA_, edgeB - unit(i) * halfB_[i]);

    Vector3 planeNormal = unit(j).cross(normal_);
    float d0 = (endB0 - edgeA).dot(planeNormal);
    float d1 = (endB1 - edgeA).dot(planeNormal);
    if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0)) return false;
    float s = d0 == d1 ? 0.0f : d0 / (d0 - d1);
    float offset = at(endB0 + (endB1 - endB0) * s, j);
    if (std::fabs(offset) > halfA_[j]) return false;

    at(edgeA, j) = offset;
    contact.count = 1;
    contact.points[0] = transformPoint(frameA_, edgeA);
    contact.normal = frameA_.transformNormal(normal_);
    return true;
}

// The incident box's feature nearest the reference face, clipped to that face.
bool BoxBoxCollider::faceContact(GeomContact& contact) const {
    bool referenceIsA = (bestCode_ & 0xF00) == faceOfA;
    int k = bestCode_ & 0xF;
    const float* halfRef = referenceIsA ? halfA_ : halfB_;
    const float* halfInc = referenceIsA ? halfB_ : halfA_;
    Transform incidentToReference = referenceIsA ? bInA_ : bInA_.inverse();

    Vector3 corner;
    int freeAxes[3], freeCount = 0;
    for (int a = 0; a < 3; ++a) {
        float component = at(otherAxis_, a);
        if (std::fabs(component) < freeAxisTolerance)
            freeAxes[freeCount++] = a;
        else
            at(corner, a) = component > 0 ? halfInc[a] : -halfInc[a];
    }
    Vector3 feature[4];
    int featureCount = 0;
    if (freeCount == 0) {
        feature[featureCount++] = corner;
    } else if (freeCount == 1) {
        Vector3 along = unit(freeAxes[0]) * halfInc[freeAxes[0]];
        feature[featureCount++] = corner + along;
        feature[featureCount++] = corner - along;
    } else {
        Vector3 u = unit(freeAxes[0]) * halfInc[freeAxes[0]];
        Vector3 v = unit(freeAxes[1]) * halfInc[freeAxes[1]];
        feature[featureCount++] = corner + u + v;
        feature[featureCount++] = corner - u + v;
        feature[featureCount++] = corner - u - v;
        feature[featureCount++] = corner + u - v;
    }

    int axisU = (k + 1) % 3, axisV = (k + 2) % 3;
    Vector2 projected[4];
    for (int p = 0; p < featureCount; ++p) {
        Vector3 q = transformPoint(incidentToReference, feature[p]);
        projected[p] = {at(q, axisU), at(q, axisV)};
    }
    float halfU = halfRef[axisU], halfV = halfRef[axisV];
    Vector2 clipped[RectClip::maxPoints];
    int count = 0;
    if (featureCount == 1) {
        if (!RectClip::contains(projected[0], halfU, halfV)) return false;
        clipped[count++] = projected[0];
    } else if (featureCount == 2) {
        if (!RectClip::clipSegment(projected[0], projected[1], halfU, halfV)) return false;
        clipped[count++] = projected[0];
        clipped[count++] = projected[1];
    } else {
        count = RectClip::clipPolygon(projected, featureCount, halfU, halfV, clipped);
        if (count == 0) return false;
    }

    // The face of the reference box that looks at the incident box.
    float faceCoordinate = at(normal_, k) > 0 ? -halfRef[k] : halfRef[k];
    const Transform& referenceFrame = referenceIsA ? frameA_ : frameB_;
    for (int p = 0; p < count; ++p) {
        Vector3 q;
        at(q, k) = faceCoordinate;
        at(q, axisU) = clipped[p].x;
        at(q, axisV) = clipped[p].y;
        contact.points[p] = transformPoint(referenceFrame, q);
    }
    contact.count = count;
    // A face normal of B points from A towards B until here.
    contact.normal = referenceFrame.transformNormal(referenceIsA ? normal_ : -normal_);
    return true;
}
