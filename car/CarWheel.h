#pragma once

#include "car/CarModelNode.h"
#include "car/CarRim.h"
#include "car/CarTire.h"
#include "car/ICarSuspensionJoint.h"
#include "core/base/RCObject.h"
#include "physics/PhysBody.h"

#include <memory>

class PhysWorld;

// One wheel of an axle: a rigid body in the physics world with its rim and tyre, held on the
// chassis by its suspension joint.
class CarWheel : public CarModelNode {
    BASE_OBJECT(CarWheel)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarWheel; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    void createBody(const Base::RCRef<PhysWorld>& world);
    // Also lets go of the suspension joint.
    void destroyBody();

    // The wheel's size and mass properties as its rim and tyre parameters give them.
    float computeRadius() const {
        return float(tire.height) * 0.001f + float(rim.diameter) * 0.0127f;
    }
    float computeMass() const { return tire.mass + rim.mass; }
    float computeInertia() const { return rim.inertia + tire.inertia; }

    // The suspension joint's travel; a wheel not yet hung on a joint rests at its static place.
    float getTravel() const { return joint ? joint->getTravel() : 0; }

    Embedded<CarRim> rim;
    Embedded<CarTire> tire;
    PhysBody body;
    std::unique_ptr<ICarSuspensionJoint> joint;
};
