#pragma once

#include "physics/GeomContact.h"

#include <cstdint>

class GeomShape;

// Receives every contact a collider finds; user is what the caller of the collision pass passed.
using GeomContactCallback = void (*)(void* user, GeomShape* shapeA, GeomShape* shapeB,
                                     const GeomContact& contact);

// The narrow phase for one pair of shape types. A collider keeps working state in itself, so it
// serves one call at a time.
class GeomCollider {
public:
    virtual ~GeomCollider() = default;
    // Tests shapeA (the lower type) against shapeB; returns the number of contacts reported.
    virtual int32_t collide(GeomShape* shapeA, GeomShape* shapeB, GeomContactCallback callback,
                            void* user) = 0;
};
