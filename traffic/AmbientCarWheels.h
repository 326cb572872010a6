#pragma once

#include "core/base/Extents.h"
#include "core/base/RCObject.h"
#include "physics/GeomTrimSphere.h"
#include "physics/PhysBody.h"
#include "render/ITransform.h"

#include <vector>

// A traffic car stands on its wheels: its box is raised off the road to the wheels' centres, so
// that a kerb meets its tyres, which roll up onto it or stop the car, rather than the box's side.

// The bounds of the tree's "Wheel" nodes, in the tree's frame.
std::vector<Extents> wheelBoundsOf(Node::ITransform& tree);
// The car's bounds from the highest wheel centre up; the whole bounds for a car without wheels.
Extents bodyAboveWheels(const Extents& bounds, const std::vector<Extents>& wheels);
// A tyre on the body at the wheel, its axle across the car.
Base::RCRef<GeomTrimSphere> makeTyre(PhysBody& body, const Extents& wheel);
