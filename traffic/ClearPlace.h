#pragma once

#include "core/base/Extents.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"

namespace Traffic {

class Structure;

// Whether a box (in the frame of the place) put at the place stands clear of every car the
// traffic drives or has crashed, by a small margin; only the ground plane counts.
bool IsClearOfTraffic(const Extents& box, const ::Transform& place);

// Where such a box, turned by rotation, stands clear on the road nearest to near: the nearest
// point of the nearest chord, else the next clear point along the chord forwards, else
// backwards; the nearest point itself when the chord has none. Throws "Empty structure" on a
// network without chords.
Vector3 ClearPointOnNearestChord(Structure& structure, const Vector3& near, const Extents& box,
                                 const Matrix3& rotation);

}  // namespace Traffic
