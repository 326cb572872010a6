#pragma once

#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "physics/GeomBox.h"
#include "physics/GeomTrimSphere.h"
#include "physics/PhysBody.h"
#include "render/ITransform.h"

#include <string>
#include <vector>

namespace Traffic {
struct TrafficAgent;
}

// The body of one ambient car: a high- and a low-detail scene, a rigid body of a box on four tyres
// that joins the collision scene only near the player or a crashed car, and the agent that
// drives it.
class AIAmbientCar : public Entity {
    BASE_OBJECT(AIAmbientCar)
public:
    enum State : int32_t { Driven = 0, Idle = 1, Crashed = 3 };
    enum Lod : int32_t { High = 0, Low = 1, Hidden = 2 };
    // The scene of the special cars, which may be taken off the road for distance.
    static constexpr const char* specialScene = "policeScn";

    AIAmbientCar();
    ~AIAmbientCar() override;

    Base::RCRef<Base::Object> clone() const override { return new AIAmbientCar; }
    void execute() override {}
    void realize() override {}
    void create() override;
    void destroy() override;
    void enable() override {}
    void disable() override;

    // The scene trees of the type and its "_L" type, parked far away, and the body, idle.
    void buildCar(const std::string& sceneName);
    // Driven by the agent from now on; null gives the car back to a pool, idle and hidden.
    void attachAgent(Traffic::TrafficAgent* driver);
    // Follows the agent, or the body once crashed, at the detail the camera's distance calls for.
    void updateCar(const Vector3& cameraPos, const Vector3& playerPos);
    Vector3 getPosition() const;
    bool isCrashedBehindCamera() const;

    void setPhysical(bool on);
    void show(int32_t level);
    void hide(int32_t level);
    void selectLod(const Vector3& cameraPos, const Vector3& pos);
    // Lifts the transform onto the ground under it and tilts it to the slope.
    void followGround(::Transform& transform);
    void onCollide(Base::RCRef<Base::Event>& event);
    // Whether the box at the pose lies clear of every other body's box that collides.
    bool clearAt(const ::Transform& pose) const;

    int32_t state = Idle;
    Base::RCRef<Node::ITransform> curNode;
    Base::RCRef<Node::ITransform> hiNode, loNode;
    bool physical = false;
    Base::RCRef<GeomBox> shape;
    std::vector<Base::RCRef<GeomTrimSphere>> tyres;
    PhysBody body;
    bool hiShown = false, loShown = false;
    Traffic::TrafficAgent* agent = nullptr;
    float pitch = 0, roll = 0;
    int32_t lod = Hidden;
    bool special = false;

private:
    void updateDriven(const Vector3& cameraPos, const Vector3& playerPos);
    // Squared distance from a car of that reach within which the box collides.
    float hazardDistance2(float otherReach) const;
    void updateCrashed(const Vector3& cameraPos);
    // The shown tree, and the box when it collides, at the agent's point p on the ground.
    void place(const Vector3& p);
    // Stopped for good: the agent stands, the body moves under the physics world from now on.
    void crash();
    // Out of the crashed list, in the state given.
    void setState(int32_t newState);
    void onStepEnd(Base::RCRef<Base::Event>& event);
    // The box and the tyres where the body stands.
    void moveShapesWithBody();
    Base::RCRef<Node::ITransform> tree(int32_t level) const;
    bool& shown(int32_t level);

    Base::RCRef<HEntity> hiScene, loScene;
};
