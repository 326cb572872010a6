#include "traffic/ClearPlace.h"

#include "physics/BoxBoxCollider.h"
#include "physics/GeomBox.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/Structure.h"
#include "traffic/TrafficAgent.h"

namespace Traffic {

namespace {

// Room kept on every side between the box and a traffic car.
constexpr float margin = 0.3f;
// Height of the column the box's footprint is tested as, so that only the ground plane counts.
constexpr float columnHalfHeight = 50;
// Spacing of the points tried along a chord.
constexpr float chordStep = 0.5f;

// Where the traffic car's box stands: a crashed car's body, a driven one at its agent.
bool placeOf(const AIAmbientCar& car, ::Transform& place) {
    if (car.state == AIAmbientCar::Crashed && car.body.body) {
        place = ::Transform::fromPose(car.body.getPose());
        return true;
    }
    if (!car.agent) return false;
    place = ::Transform{};
    place.setRotationY(car.agent->heading);
    place.translation = car.agent->position;
    place.flags |= ::Transform::Translated;
    return true;
}

bool overlap(GeomBox& a, GeomBox& b) {
    bool touching = false;
    BoxBoxCollider collider;
    collider.collide(
        &a, &b, [](void* user, GeomShape*, GeomShape*, const GeomContact&) {
            *static_cast<bool*>(user) = true;
        },
        &touching);
    return touching;
}

}  // namespace

bool IsClearOfTraffic(const Extents& box, const ::Transform& place) {
    const AIBubble* bubble = AIBubble::instance();
    if (!bubble) return true;
    Base::RCRef<GeomBox> probe(new GeomBox);
    probe->extents = box;
    probe->extents.halfExtents =
        Vector3{box.halfExtents.x + margin, columnHalfHeight, box.halfExtents.z + margin};
    Base::RCRef<GeomBox> other(new GeomBox);
    for (const AIAmbientCar* car : bubble->agents.activeCars) {
        ::Transform carPlace;
        if (!car->shape || !placeOf(*car, carPlace)) continue;
        other->extents = car->shape->extents;
        other->setTransform(carPlace);
        // The column stands at the traffic car's height, wherever the box's own is.
        ::Transform column = place;
        column.translation.y += other->worldTransform(carPlace).translation.y -
                                probe->worldTransform(place).translation.y;
        probe->setTransform(column);
        if (overlap(*probe, *other)) return false;
    }
    return true;
}

Vector3 ClearPointOnNearestChord(Structure& structure, const Vector3& near, const Extents& box,
                                 const Matrix3& rotation) {
    const ChordProjection projection = structure.ProjectOnNearestChord(near);
    const Vector3 from{projection.chord->from.item->x, 0, projection.chord->from.item->y};
    const Vector3 to{projection.chord->to.item->x, 0, projection.chord->to.item->y};
    const float length = (to - from).length();
    const Vector3 along = length > 0 ? (to - from) * (1 / length) : Vector3{};
    const float nearest = (projection.position - from).length();
    ::Transform place;
    place.matrix = rotation;
    place.flags = ::Transform::Rotated | ::Transform::Translated;
    const auto clearAt = [&](float distance) {
        place.translation = from + along * distance;
        return IsClearOfTraffic(box, place);
    };
    for (float s = nearest; s <= length; s += chordStep)
        if (clearAt(s)) return place.translation;
    for (float s = nearest - chordStep; s >= 0; s -= chordStep)
        if (clearAt(s)) return place.translation;
    return projection.position;
}

}  // namespace Traffic
