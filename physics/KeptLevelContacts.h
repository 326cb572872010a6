#pragma once

#include "physics/GeomContact.h"

#include <cstdint>
#include <functional>
#include <vector>

class GeomShape;

// The level-geometry contacts of one physics step, gathered per moving shape until the collision
// pass is over. Each shape then keeps its deepest contact (the first on equal depth), which also
// takes the points of the shape's other level contacts that share its normal, deepest first, as
// many as fit: a shape across two triangles of one surface rests on the points of both.
class KeptLevelContacts {
public:
    void add(GeomShape* shape, const GeomContact& contact);
    // Hands each shape's kept contact to take, in shape address order, and forgets them all.
    void flush(const std::function<void(GeomShape* shape, const GeomContact& kept)>& take);

private:
    struct Entry {
        GeomShape* shape;
        int32_t order;  // of report
        GeomContact contact;
    };
    struct ExtraPoint {
        float depth;
        int32_t order;
        Vector3 point;
    };

    GeomContact kept(const Entry* begin, const Entry* end);

    std::vector<Entry> contacts_;
    std::vector<ExtraPoint> extraPoints_;  // scratch of kept
};
