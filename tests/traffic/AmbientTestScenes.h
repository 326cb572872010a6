#pragma once

#include "scene/Transform.h"

// The two scenes of a test car type, "AmbientTestScn" and "AmbientTestScn_L": a car-sized box.
class AmbientTestScn : public Node::Transform {
    BASE_OBJECT(AmbientTestScn)
public:
    Base::RCRef<Base::Object> clone() const override { return new AmbientTestScn; }
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents{};
        out.halfExtents = {0.9f, 0.7f, 2.2f};
    }
};

class AmbientTestScn_L : public AmbientTestScn {
    BASE_OBJECT(AmbientTestScn_L)
public:
    Base::RCRef<Base::Object> clone() const override { return new AmbientTestScn_L; }
};
