/*
 * Works out a car's run at a prop from the city plan, then finds that prop among the live objects
 * and measures against its mesh. The position propRun returns is what placedObject looks up;
 * shownModel turns the object's node into a collision mesh in world space, and depthInto measures
 * a box against it.
 */
#include "tools/play/PropRun.h"

#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"
#include "game/ObjManager.h"
#include "game/SimpleObj.h"
#include "physics/BoxBspCollider.h"
#include "physics/GeomBox.h"
#include "render/IGEO.h"
#include "scene/Mesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Clear of a crossing, its lights and its kerb corners.
constexpr float fromStreetEnd = 30;
// Between the car's corners and the far kerb.
constexpr float kerbClearance = 0.5f;

}  // namespace

std::optional<PropRun> propRun(const std::string& type, float angle, const Vector3& near,
                               const Vector3& carHalf) {
    using Builder::CityPlan;
    const CityPlan& plan = CityPlan::chosen();
    std::optional<PropRun> best;
    float bestDistance = 0;
    for (const auto& group : Builder::objectPlacementScene(plan).children) {
        // Placement groups are tied to streets by name alone; a group that matches no street is
        // passed over.
        const auto street = std::find_if(plan.streets.begin(), plan.streets.end(),
                                         [&](const auto& s) { return s.name == group.name; });
        if (street == plan.streets.end()) continue;
        const Vector2 run = street->to - street->from;
        const Vector2 along = run * (1 / run.length());
        for (const auto& node : group.children) {
            if (node.tag != type) continue;
            const Vector3& at = node.transform.translation;
            const Vector2 ground{at.x, at.z};
            const float t = (ground - street->from).dot(along);
            // t is the distance along the street from its start, so a street shorter than 60 m
            // yields no prop.
            if (t < fromStreetEnd || t > run.length() - fromStreetEnd) continue;
            const float distance = (ground - Vector2{near.x, near.z}).length();
            if (best && distance >= bestDistance) continue;
            // Straight across the street at the prop, then turned by the angle.
            const Vector2 fromCentre = ground - (street->from + along * t);
            const float offset = fromCentre.length();
            // Points from the centre line towards the prop, so the car comes from the opposite
            // side whichever side the prop is on.
            const Vector2 in = fromCentre * (1 / offset);
            const float c = std::cos(angle), s = std::sin(angle);
            const Vector2 heading{in.x * c - in.y * s, in.x * s + in.y * c};
            // For an angle between zero and a quarter turn, this is how far the turned car extends
            // across the street from its centre, plus the clearance.
            const float reach = carHalf.z * c + carHalf.x * s + kerbClearance;
            // Dividing by c turns a distance across the street into one along the heading. With
            // angle 0, offset 6, width 10 and half extents 2 long and 1 wide, reach is 2.5, back
            // 8.5 and runUp 6.5.
            const float back = (offset + street->width / 2 - reach) / c;
            PropRun found;
            found.prop = at;
            // The y of these ground vectors holds the world's z, so the yaw is measured from the z
            // axis.
            found.car.setRotationY(std::atan2(heading.x, heading.y));
            found.car.translation = at - Vector3{heading.x, 0, heading.y} * back;
            found.car.translation.y = near.y;
            found.car.flags |= Transform::Translated;
            found.runUp = back - carHalf.z;
            best = found;
            bestDistance = distance;
        }
    }
    return best;
}

SimpleObj* placedObject(const ObjManager& objects, const Vector3& at) {
    for (const Base::RCRef<HEntity>& handle : objects.objects) {
        auto* object = dynamic_cast<SimpleObj*>(handle->entity());
        // Compares the spawn position, not the current one, within 1 cm.
        if (object && (object->spawnTransform.translation - at).length() < 0.01f) return object;
    }
    return nullptr;
}

std::optional<GeomBSP> shownModel(const SimpleObj& object) { return shownModel(object.node()); }

std::optional<GeomBSP> shownModel(const Base::RCRef<Node::ITransform>& model) {
    if (!model) return std::nullopt;
    int32_t position = 0;
    // The search goes on past nodes that have no mesh, or whose mesh has no level geometry.
    while (Base::RCRef<Node::ITransform> node = model->findNext(position, -1)) {
        auto* mesh = dynamic_cast<Node::IVisEntity*>(node.get());
        const Base::RCRef<ResGeo> resource = mesh ? mesh->getGeometry() : nullptr;
        auto* geometry =
            resource ? dynamic_cast<LevelGeometry*>(resource->geometry.get()) : nullptr;
        if (!geometry) continue;
        GeomBSP shown;
        shown.geometry = geometry;
        shown.setTransform(node->getTransform(Node::SpaceWorld));
        return shown;
    }
    return std::nullopt;
}

// The collider reports contacts through a plain callback, so the running maximum travels in the
// user pointer; starting at 0, it stays there without contacts.
float depthInto(GeomBox& box, GeomBSP& mesh) {
    float deepest = 0;
    BoxBspCollider().collide(
        &box, &mesh,
        [](void* user, GeomShape*, GeomShape*, const GeomContact& contact) {
            float& depth = *static_cast<float*>(user);
            depth = std::max(depth, contact.depth);
        },
        &deepest);
    return deepest;
}
