#pragma once

#include "car/CarModelNode.h"
#include "car/CarRim.h"
#include "car/CarSuspensionJoint.h"
#include "car/CarTire.h"
#include "car/CarWheelContact.h"
#include "car/IDrivenWheel.h"
#include "core/base/Event.h"
#include "core/base/Pose.h"
#include "core/base/RCObject.h"
#include "physics/CustomJoint.h"
#include "physics/GeomTrimSphere.h"
#include "physics/PhysBody.h"

class CarSuspension;
class GeomShape;
class PhysWorld;

// The width of the wheel built last, m.
extern float lastWheelWidth;

// One wheel of an axle: a rigid body in the physics world with its rim and tyre, held on the
// chassis by its suspension joint.
class CarWheel : public CarModelNode, public IDrivenWheel {
    BASE_OBJECT(CarWheel)
public:
    Base::RCRef<Base::Object> clone() const override { return new CarWheel; }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Size, inertia, the body's mass and the tyre shape from the rim and the tyre.
    void build() override;

    // The wheel's body, hung on a new suspension joint from the chassis body, which exists, with
    // its tyre shape in the world's scene. The wheel makes its own contact joints.
    void createBody(const Base::RCRef<PhysWorld>& world);
    // Also destroys the suspension joint and takes the shape out of the scene.
    void destroyBody();

    // The contact handling of one step: slots emptied and the tyre shape moved to the body,
    // contacts sorted into the slots, joints made.
    void onCollideBeg(Base::RCRef<Base::Event>& event);
    void onContact(Base::RCRef<Base::Event>& event);
    void onCollideEnd(Base::RCRef<Base::Event>& event);
    // Sorts one contact of the tyre shape with another shape.
    void sortContact(GeomShape* first, GeomShape* second, const GeomContact& contact);
    // The tyre joint of the kept tread contact, with the friction the slip states give.
    void makeTireJoint();

    // Places the body at the anchor of the chassis at its pose, turned as the chassis, and lays
    // the suspension joint out from the axle's parameters. Points and directions are in chassis
    // coordinates: anchor1 where the wheel goes, anchor2 what the joint holds, axis1 the
    // steering axis, axis2 the axle; preload in metres of spring.
    void attachToChassis(const Pose& chassisPose, const Vector3& anchor1, const Vector3& anchor2,
                         const Vector3& axis1, const Vector3& axis2,
                         const Vector3& travelDirection, float preload);
    // Moves the body with the chassis to its new pose, keeping its travel, steering and spin.
    void placeOnChassis(const Pose& chassisPose);
    // The turn about the steering axis, in chassis coordinates.
    Quaternion getSteerRotation() const;
    // The body's spin about its axle: its pose relative to the steered hub.
    Pose getSpinPose() const;

    // The wheel's size and mass properties as its rim and tyre parameters give them.
    float computeRadius() const {
        return float(tire.height) * 0.001f + float(rim.diameter) * 0.0127f;
    }
    float computeMass() const { return tire.mass + rim.mass; }
    float computeInertia() const { return rim.inertia + tire.inertia; }

    // The suspension joint's travel; a wheel not yet hung on a joint rests at its static place.
    float getTravel() const { return joint ? joint->getTravel() : 0; }

    float getSpinRate() const override { return joint ? joint->getSpinRate() : 0; }
    float getSpinInertia() const override { return inertia; }
    // About the suspension joint's axle; no reaction on the chassis.
    void addDriveTorque(float torque) override;

    Embedded<CarRim> rim;
    Embedded<CarTire> tire;
    // Written by the build.
    float radius = 0;   // m
    float width = 0;    // m
    float inertia = 0;  // kg m² about the axle
    Vector3 hubAnchor;  // chassis coordinates, written by attachToChassis
    PhysBody body;
    JointHandle<CarSuspensionJoint> joint;  // body 1 the chassis, body 2 the wheel
    CarWheelContact contact;
    Base::RCRef<GeomTrimSphere> shape;

private:
    CarSuspension& axle() const;
    PhysBody& chassisBody() const;
    // The chassis at its pose, moved to the hub at the current travel and turned by the steering.
    Pose steeredHub(const Pose& chassisPose) const;

    float physicsStep_ = 0;      // of the world the body is in
    PhysWorld* world_ = nullptr;  // the world the body is in
};
