#pragma once

#include "core/base/Event.h"
#include "core/base/Pose.h"
#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "physics/OdeWorld.h"

#include <ode/ode.h>

#include <cstdint>

class GeomShape;
class PhysWorld;
struct GeomContact;

// An ODE rigid body owned by value by a car, a wheel or an object, and linked from the owner's
// collision shapes. Through its own registry the owner hears EventPhysCollideContact for every
// contact of its shapes. Owners call the other ODE body functions on `body` directly.
class PhysBody : public Base::EventSource {
public:
    enum Flags : uint32_t {
        // Contacts of this body make no automatic contact joints (the car's wheels).
        OwnContacts = 1,
    };

    PhysBody() = default;
    ~PhysBody() override;
    PhysBody(const PhysBody&) = delete;
    PhysBody& operator=(const PhysBody&) = delete;

    // The key is EventPhysCollideContact's class; false before create.
    bool addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) override;
    bool removeListener(const Base::ClassInfo* eventClass,
                        const Base::EventHandler& handler) override;

    // A new ODE body in the world, with a fresh registry: listeners of an earlier body are lost.
    void create(const Base::RCRef<PhysWorld>& world);
    // Safe on a body that was never created.
    void destroy();

    // The inertia tensor's off-diagonal terms come in the order I12, I23, I13; the centre of mass
    // is the body's origin. Parameters that are not a valid mass throw Base::Errors::Simple.
    void setMass(float mass, float i11, float i22, float i33, float i12, float i23, float i13);
    // A world point in the body's frame.
    Vector3 worldToLocal(const Vector3& point) const;
    // The body's placement, with its quaternion brought back to unit length.
    Pose getPose() const;
    void setPose(const Pose& pose);
    // No linear nor angular velocity.
    void stop();

    // Hands one contact report to this body's listeners, with the world as the event's source.
    void sendContact(PhysWorld& world, GeomShape* first, GeomShape* second,
                     const GeomContact& contact);

    Base::RCRef<Base::EventRegistry> eventRegistry;
    Base::RCRef<Base::EventSender> contactSender;
    uint32_t flags = 0;
    // A body on free wheels (a crashed ambient car): against static geometry it rolls along this
    // axis of its own with this friction and grips across it as any body; zero for none.
    Vector3 rollingAxis;
    float rollingFriction = 0;
    void* user = nullptr;  // the owner, for code that meets the body without it
    dBodyID body = nullptr;

private:
    void requireBody(const char* operation) const;

    Base::RCRef<OdeWorld> world_;  // kept alive while the body exists
};
