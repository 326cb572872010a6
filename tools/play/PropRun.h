#pragma once

#include "core/base/Transform.h"
#include "physics/GeomBSP.h"
#include "render/ITransform.h"

#include <optional>
#include <string>

class GeomBox;
class ObjManager;
class SimpleObj;

// A standing prop of the sample city where the builder's plan places it, and a car's run at it
// from across its street.
struct PropRun {
    Vector3 prop;      // the placement's position
    Transform car;     // on the road, its corners clear of the far kerb, heading at the prop
    float runUp = 0;   // from the car's front to the prop's position, along the heading
};

// The placement of that type (the placement scene's tag) nearest the point, beside a straight
// stretch of its street (30 m from either end, clear of the crossings), and the run at it of a
// car of those half extents, turned by the angle (radians) from straight across the street; the
// car at the point's height. None when the plan places no such prop.
std::optional<PropRun> propRun(const std::string& type, float angle, const Vector3& near,
                               const Vector3& carHalf);

// The manager's object placed there; null when there is none.
SimpleObj* placedObject(const ObjManager& objects, const Vector3& at);
// The first mesh under the node as it is shown, as a level mesh to measure against; none while it
// has no mesh with geometry.
std::optional<GeomBSP> shownModel(const Base::RCRef<Node::ITransform>& model);
// The object's model as it is shown; none while it has no live model with geometry.
std::optional<GeomBSP> shownModel(const SimpleObj& object);
// How deep the box reaches into the mesh; 0 when they do not touch.
float depthInto(GeomBox& box, GeomBSP& mesh);
