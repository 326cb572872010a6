/*
 * Couples a rigid body that starts disabled with a box that takes its transform from the body's
 * pose. The body is created first, then given a box, then placed.
 */
#include "physics/RestingBody.h"

#include "physics/PhysWorld.h"

void createRestingBody(PhysBody& body, const Base::RCRef<PhysWorld>& world, float mass,
                       float inertia) {
    body.create(world);
    body.setMass(mass, inertia, inertia, inertia, 0, 0, 0);
    dBodyDisable(body.body);
}

void restBody(PhysBody& body) {
    if (!body.body) return;
    body.stop();
    dBodyDisable(body.body);
}

Base::RCRef<GeomBox> makeBodyBox(PhysBody& body, const Extents& bounds) {
    Base::RCRef<GeomBox> box(new GeomBox);
    box->extents = bounds;
    box->body = &body;
    return box;
}

void placeBodyBox(PhysBody& body, GeomBox& box, const Pose& pose) {
    if (!body.body) return;
    body.setPose(pose);
    // The box reads the pose back from the body, so the two cannot disagree.
    moveBoxWithBody(body, box);
}

void moveBoxWithBody(const PhysBody& body, GeomBox& box) {
    box.setTransform(::Transform::fromPose(body.getPose()));
}
