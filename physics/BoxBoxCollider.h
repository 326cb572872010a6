#pragma once

#include "core/base/Transform.h"
#include "physics/GeomCollider.h"

class GeomBox;

// Two oriented boxes: the separating-axis test over their six face normals and nine edge
// crossings, then the contact points of the axis of least penetration.
class BoxBoxCollider : public GeomCollider {
public:
    int32_t collide(GeomShape* shapeA, GeomShape* shapeB, GeomContactCallback callback,
                    void* user) override;

private:
    // The separating-axis test in A's frame; false when an axis separates the boxes.
    bool findBestAxis();
    void takeFace(float depth, int32_t code, const Vector3& faceAxis, const Vector3& other,
                  bool offsetPositive);
    bool edgeContact(GeomContact& contact) const;
    bool faceContact(GeomContact& contact) const;

    // Frames of the current call.
    Transform frameA_, frameB_;
    Transform bInA_;  // B's frame expressed in A's frame
    Vector3 aInB_;    // A's centre in B's frame
    float halfA_[3], halfB_[3];

    Vector3 axis_;       // best axis as tested
    Vector3 otherAxis_;  // a face axis in the frame of the box that does not own it
    Vector3 normal_;     // unit best axis
    bool flip_ = false;
    float bestDepth_ = 0;
    int32_t bestCode_ = 0;
};
