/*
 * Registers the physics events by name and base class: EventPhys under Base::Event, and the seven
 * concrete events directly under EventPhys, which is abstract and so never sent itself.
 */
#include "physics/PhysEvents.h"

BASE_REGISTER_CLASS(EventPhys, "EventPhys", Base::Event)
BASE_REGISTER_CLASS(EventPhysFrameBeg, "EventPhysFrameBeg", EventPhys)
BASE_REGISTER_CLASS(EventPhysFrameEnd, "EventPhysFrameEnd", EventPhys)
BASE_REGISTER_CLASS(EventPhysCollideBeg, "EventPhysCollideBeg", EventPhys)
BASE_REGISTER_CLASS(EventPhysCollideEnd, "EventPhysCollideEnd", EventPhys)
BASE_REGISTER_CLASS(EventPhysCollideContact, "EventPhysCollideContact", EventPhys)
BASE_REGISTER_CLASS(EventPhysStepBeg, "EventPhysStepBeg", EventPhys)
BASE_REGISTER_CLASS(EventPhysStepEnd, "EventPhysStepEnd", EventPhys)
