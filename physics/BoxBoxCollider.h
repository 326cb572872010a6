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
    // The best axis of one kind found so far.
    struct Axis {
        float depth = 1e10f;
        int32_t code = 0;
        bool offsetPositive = false;  // the other box lies on the axis's positive side
    };

    // The separating-axis test in A's frame; false when an axis separates the boxes.
    bool findBestAxes();
    bool edgeContact(GeomContact& contact) const;
    bool faceContact(GeomContact& contact) const;

    // Frames of the current call.
    Transform frameA_, frameB_;
    Transform bInA_;  // B's frame expressed in A's frame
    Vector3 aInB_;    // A's centre in B's frame
    float halfA_[3], halfB_[3];

    Axis face_;           // the best face axis, of either box
    Axis edge_;           // the best edge crossing; code 0 when every crossing is degenerate
    Vector3 edgeNormal_;  // unit, in A's frame, from B towards A
};

// How deep two boxes lie in each other where they stand, metres; 0 when they are apart.
float boxOverlapDepth(GeomBox& a, GeomBox& b);
