#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"

class GeomShape;
struct GeomContact;

// The vocabulary between the physics world and the simulation code. The world raises the frame,
// step and collision events through its own registry; each body raises the contact event through
// its own. Every send reuses its sender's one event object, so a handler copies what it needs.
class EventPhys : public Base::Event {
    BASE_OBJECT(EventPhys)
public:
    ~EventPhys() override = 0;
};

inline EventPhys::~EventPhys() = default;

// Raised before and after the steps of one frame, with the same two times.
class EventPhysFrameBeg : public EventPhys {
    BASE_OBJECT(EventPhysFrameBeg)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysFrameBeg(*this); }
    float previousTime = 0;
    float newTime = 0;
};

class EventPhysFrameEnd : public EventPhys {
    BASE_OBJECT(EventPhysFrameEnd)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysFrameEnd(*this); }
    float previousTime = 0;
    float newTime = 0;
};

// Encloses the collision pass of one step; handlers may add contact joints until the step.
class EventPhysCollideBeg : public EventPhys {
    BASE_OBJECT(EventPhysCollideBeg)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysCollideBeg(*this); }
};

class EventPhysCollideEnd : public EventPhys {
    BASE_OBJECT(EventPhysCollideEnd)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysCollideEnd(*this); }
};

// One contact report, sent to the body of each shape. The shapes are the pair as the collider
// reported it (lower shape type first) for both bodies; the contact is valid only in the handler.
class EventPhysCollideContact : public EventPhys {
    BASE_OBJECT(EventPhysCollideContact)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysCollideContact(*this); }
    GeomShape* firstShape = nullptr;
    GeomShape* secondShape = nullptr;
    const GeomContact* contact = nullptr;
};

// Around one simulation step: the simulated time before it, then after it.
class EventPhysStepBeg : public EventPhys {
    BASE_OBJECT(EventPhysStepBeg)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysStepBeg(*this); }
    float simTime = 0;
    float step = 0;
};

class EventPhysStepEnd : public EventPhys {
    BASE_OBJECT(EventPhysStepEnd)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventPhysStepEnd(*this); }
    float simTime = 0;
    float step = 0;
};
