#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"

// The event classes of the state diagrams. "Enter" and "Exit" only name the reactions a state runs
// when it is entered and left; nobody makes or sends them.
class EventEnter : public Base::Event {
    BASE_OBJECT(EventEnter)
public:
    ~EventEnter() override = 0;
};

inline EventEnter::~EventEnter() = default;

class EventExit : public Base::Event {
    BASE_OBJECT(EventExit)
public:
    ~EventExit() override = 0;
};

inline EventExit::~EventExit() = default;

// Sent by diagrams to end what a machine is doing; it carries nothing.
class EventAbort : public Base::Event {
    BASE_OBJECT(EventAbort)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventAbort(*this); }
};
