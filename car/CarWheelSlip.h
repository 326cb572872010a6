#pragma once

#include <array>
#include <cstdint>

namespace Base {
class Object;
}
struct CarWheelContact;

// How hard a wheel skids, 0 to 1, from its contact's slip speed: nothing up to 0.2 m/s, full
// from 0.8 m/s, smooth between; 0 off the ground. Also the level of the skid sound.
float skidLevel(const CarWheelContact& contact);

// The slipping mark of each of the car's four wheels, which raises the begin and end events.
class CarWheelSlip {
public:
    // Once per rendered frame, wheels in their order: a wheel that starts skidding sends an
    // EventCarWheelBeginSlip, one that stops an EventCarWheelEndSlip, from the sender. Returns
    // the number of wheels that started.
    int32_t update(const std::array<const CarWheelContact*, 4>& contacts, Base::Object* sender);

    std::array<bool, 4> slipping = {};
};
