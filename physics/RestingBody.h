#pragma once

#include "core/base/Extents.h"
#include "core/base/Pose.h"
#include "core/base/RCObject.h"
#include "physics/GeomBox.h"
#include "physics/PhysBody.h"

class PhysWorld;

// A rigid body that rests, disabled, until something hits it, with one box for its shape: the
// objects and ambient cars that join the collision scene only near the player.

// The body in the world with the mass and the same inertia on each axis, disabled.
void createRestingBody(PhysBody& body, const Base::RCRef<PhysWorld>& world, float mass,
                       float inertia);
// The body still and disabled again.
void restBody(PhysBody& body);
// The body's box, of the given bounds.
Base::RCRef<GeomBox> makeBodyBox(PhysBody& body, const Extents& bounds);
// The body and its box placed at the pose.
void placeBodyBox(PhysBody& body, GeomBox& box, const Pose& pose);
// The box moved to where the physics world took the body.
void moveBoxWithBody(const PhysBody& body, GeomBox& box);
