/*
 * Registers the wheel skid events and lets scripts read and write their wheel index through two
 * accessors bound as one property.
 */
#include "car/CarWheelEvents.h"

#include "core/base/Variant.h"

BASE_REGISTER_CLASS(EventCarWheel, "EventCarWheel", Base::Event)
BASE_REGISTER_CLASS(EventCarWheelBeginSlip, "EventCarWheelBeginSlip", EventCarWheel)
BASE_REGISTER_CLASS(EventCarWheelEndSlip, "EventCarWheelEndSlip", EventCarWheel)

void EventCarWheel::bindScript(Base::ClassBinder<EventCarWheel>& binder) {
    binder.property<&EventCarWheel::setWheelValue, &EventCarWheel::getWheelValue>("wheel");
}

void EventCarWheel::setWheelValue(const Base::Variant& value) {
    // Any integer is stored; WheelTrace::receive ignores an index outside 0 to 3.
    wheel = value.asInt();
}

void EventCarWheel::getWheelValue(Base::Variant& result) const {
    result.clear();
    result.setInt(wheel);
}
