/*
 * Casts a vertical ray through the transform's position against the physics scene and moves only
 * its height to the hit.
 */
#include "physics/SnapToGround.h"

#include "physics/PhysWorld.h"

namespace {

constexpr float castAbove = 100;
constexpr float castBelow = 110;
// Keeps what stands on the ground from touching it.
constexpr float clearance = 0.001f;

}  // namespace

bool snapToGround(::Transform& transform) {
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world || !world->scene()) return false;
    const Vector3 from = transform.translation + Vector3{0, castAbove, 0};
    const Vector3 to = transform.translation - Vector3{0, castBelow, 0};
    float fraction = 1;
    if (!world->scene()->rayCast(from, to, fraction)) return false;
    // From y = 0 the ray runs from 100 to -110; a hit at fraction 0.5 gives -5, plus the
    // clearance.
    transform.translation.y = from.y + (to.y - from.y) * fraction + clearance;
    transform.flags |= ::Transform::Translated;
    return true;
}
