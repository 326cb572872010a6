#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"

#include <cstdint>

// A wheel of the player's car starts or stops skidding. The script property "wheel" is its
// index: 0 front left, 1 front right, 2 rear left, 3 rear right.
class EventCarWheel : public Base::Event {
    BASE_OBJECT(EventCarWheel)
public:
    // Abstract: the registry makes only the two kinds below.
    ~EventCarWheel() override = 0;

    static void bindScript(Base::ClassBinder<EventCarWheel>& binder);

    int32_t wheel = 0;

private:
    void setWheelValue(const Base::Variant& value);
    void getWheelValue(Base::Variant& result) const;
};

inline EventCarWheel::~EventCarWheel() = default;

class EventCarWheelBeginSlip : public EventCarWheel {
    BASE_OBJECT(EventCarWheelBeginSlip)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventCarWheelBeginSlip(*this); }
};

class EventCarWheelEndSlip : public EventCarWheel {
    BASE_OBJECT(EventCarWheelEndSlip)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventCarWheelEndSlip(*this); }
};
