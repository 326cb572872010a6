#pragma once

#include "core/base/Event.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "core/entity/Entity.h"
#include "physics/GeomContact.h"
#include "physics/GeomScene.h"
#include "physics/KeptLevelContacts.h"
#include "physics/OdeWorld.h"

#include <ode/ode.h>

#include <cstdint>

class GeomShape;

// What one ODE contact joint is made from.
struct ContactParams {
    enum Flags : uint32_t {
        FrictionPyramid = 1,  // friction pyramid in both directions
        SecondMu = 2,         // mu2 is the second direction's coefficient
        FrictionDir = 4,      // frictionDir is the first friction direction
        Bounce = 16,          // restitution
    };

    uint32_t flags = 0;
    Vector3 position;
    Vector3 normal;
    float depth = 0;
    Vector3 frictionDir;
    float mu = 0;
    float mu2 = 0;
    float bounce = 0;
};

// The rigid-body simulation: one ODE world stepped at a fixed frequency from the frame time, its
// collision scene, and the contact joints of the current step in one group. It raises the frame,
// step and collision events around every frame and step, and turns the collidable meshes of every
// location scene that is shown into static level shapes. One instance is published at a time.
class PhysWorld : public Entity, public Base::EventSource, public Base::EventListener {
    BASE_OBJECT(PhysWorld)
public:
    PhysWorld() = default;
    ~PhysWorld() override;
    PhysWorld(const PhysWorld&) = delete;
    PhysWorld& operator=(const PhysWorld&) = delete;

    // The published world; null before create.
    static Base::RCRef<PhysWorld> instance();

    Base::RCRef<Base::Object> clone() const override { return new PhysWorld; }
    void execute() override;
    void realize() override {}
    void create() override;
    void destroy() override;
    void start(int32_t) override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    // "env": gravity x, y, z. "sim": one unused float, then the step from "physics"/"frequency";
    // a frequency that is not positive throws Base::Errors::Simple.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void enable() override;
    void disable() override;

    // The key is one of the world's six event classes; false before create.
    bool addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) override;
    bool removeListener(const Base::ClassInfo* eventClass,
                        const Base::EventHandler& handler) override;
    // Location scenes: their collidable meshes become level shapes while they are shown.
    void receive(const Base::RCRef<Base::Event>& event) override { onLocationScene(event); }
    void onLocationScene(const Base::RCRef<Base::Event>& event);

    // One frame of dt seconds: every whole step that fits into the time reached, between the
    // frame events. A frame of a second or more adds no time.
    void advance(float dt);
    // The time a frame of dt seconds adds to the simulation: none for a stall of a second or
    // more, so that it never turns into a burst of steps. What moves beside the bodies (the
    // traffic's agents) takes the same time, or it would run on while the bodies stand.
    static float simulatedTime(float dt) { return dt >= 1.0f ? 0 : dt; }

    // The collider callback; user is the world.
    static void contactCallback(void* user, GeomShape* shapeA, GeomShape* shapeB,
                                const GeomContact& contact);
    void onContact(GeomShape* shapeA, GeomShape* shapeB, const GeomContact& contact);
    // One joint per contact point, at that point's depth, between the shapes' bodies; second may
    // be null (the static environment).
    void addContactJoints(GeomShape* first, GeomShape* second, const GeomContact& contact);
    // A contact joint in this step's group, not yet attached.
    dJointID createContactJoint(const ContactParams& params);

    dWorldID world() const { return odeWorld_ ? odeWorld_->id() : nullptr; }
    const Base::RCRef<OdeWorld>& odeWorld() const { return odeWorld_; }
    dJointGroupID contactGroup() const { return contactGroup_; }
    const Base::RCRef<GeomScene>& scene() const { return scene_; }
    float step() const { return step_; }
    double frameTime() const { return frameTime_; }
    double simTime() const { return simTime_; }

private:
    void stepOnce();
    void flushMeshContacts();
    void addLocationScene(const Base::RCRef<Base::Object>& root);
    void removeLocationScene(const Base::RCRef<Base::Object>& root);
    void destroyContactGroup();

    // The level-geometry contacts of the current step.
    KeptLevelContacts levelContacts_;
    Base::RCRef<OdeWorld> odeWorld_;
    dJointGroupID contactGroup_ = nullptr;
    // Zero until "sim" is read: such a world does not step.
    float step_ = 0;
    // Accumulated in double: in float a 10 ms step stops advancing the clock within a day.
    double frameTime_ = 0;
    double simTime_ = 0;  // never beyond frameTime_
    Base::RCRef<GeomScene> scene_;
    Base::RCRef<Base::EventRegistry> eventRegistry_;
    Base::RCRef<Base::EventSender> frameBegSender_, frameEndSender_, collideBegSender_,
        collideEndSender_, stepBegSender_, stepEndSender_;
};
