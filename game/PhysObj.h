#pragma once

#include "core/base/Event.h"
#include "game/SimpleObj.h"
#include "physics/GeomBox.h"
#include "physics/PhysBody.h"

// A placed model with a box-shaped rigid body. The body rests, disabled, until something hits it;
// its box takes part in collision only near the player's car.
class PhysObj : public SimpleObj {
    BASE_OBJECT(PhysObj)
public:
    // Within this distance of the player's car the box is in the collision scene.
    static constexpr float activeDistance = 100;

    PhysObj() { snapEvery = 0; }
    ~PhysObj() override;
    PhysObj(const PhysObj&) = delete;
    PhysObj& operator=(const PhysObj&) = delete;

    Base::RCRef<Base::Object> clone() const override { return new PhysObj; }
    void execute() override;
    // "res" is followed by the mass in kilograms.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void update(int32_t) override { createPhysics(); }
    void disable() override;
    void destroy() override;
    void setTransform(const ::Transform& placement) override;
    void resetToSpawn() override;

    // The body and its box, once, in the physics world; nothing without one.
    void createPhysics();
    void setPhysActive(bool on);
    void onStepEnd(Base::RCRef<Base::Event>& event);

    Base::RCRef<GeomBox> shape;
    PhysBody body;
    bool physActive = false;
    bool physCreated = false;
    float mass = 0;
    ::Transform physTransform;

private:
    bool nearPlayerCar();
    void placeBody(const ::Transform& placement);
    void followBody();
};
