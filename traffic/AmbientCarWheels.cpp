/*
 * Splits a traffic car's bounds into a box that starts at wheel height and a tyre shape for each
 * wheel, all taken from the bounds of the direct children named "Wheel".
 */
#include "traffic/AmbientCarWheels.h"

#include <algorithm>

std::vector<Extents> wheelBoundsOf(Node::ITransform& tree) {
    std::vector<Extents> wheels;
    for (int32_t i = 0; i < tree.getChildCount(); ++i) {
        const Base::RCRef<Node::ITransform> child = tree.getChild(i);
        if (!child || child->getName() != "Wheel") continue;
        Extents bounds;
        child->getBounds(bounds, Node::SpaceParent, true);
        wheels.push_back(bounds);
    }
    return wheels;
}

Extents bodyAboveWheels(const Extents& bounds, const std::vector<Extents>& wheels) {
    const Vector3 centre = bounds.transform.translation;
    Vector3 min = centre - bounds.halfExtents;
    const Vector3 max = centre + bounds.halfExtents;
    // With the bounds' bottom at 0.2 and wheel centres at 0.35 and 0.4, the box starts at 0.4.
    for (const Extents& wheel : wheels) min.y = std::max(min.y, wheel.transform.translation.y);
    // A wheel centre above the roof would otherwise turn the box inside out; this leaves it flat.
    min.y = std::min(min.y, max.y);
    return Extents::fromMinMax(min, max);
}

Base::RCRef<GeomTrimSphere> makeTyre(PhysBody& body, const Extents& wheel) {
    Base::RCRef<GeomTrimSphere> tyre(new GeomTrimSphere);
    const float radius = wheel.halfExtents.y;
    // The wheel's half width is capped at its radius.
    tyre->setDimensions(radius, std::min(wheel.halfExtents.x, radius));
    tyre->setAxis(Vector3::unitX);
    tyre->frame.translation = wheel.transform.translation;
    tyre->frame.flags |= Transform::Translated;
    tyre->body = &body;
    return tyre;
}
