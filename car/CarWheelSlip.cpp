/*
 * Turns each wheel's slip speed into a skid level and sends an event only when that level leaves
 * zero or returns to it, with the stored marks to detect the change.
 */
#include "car/CarWheelSlip.h"

#include "car/CarWheelContact.h"
#include "car/CarWheelEvents.h"

#include <algorithm>
#include <cmath>

float skidLevel(const CarWheelContact& contact) {
    if (!contact.inContact) return 0;
    const float speed = std::sqrt(contact.vx * contact.vx + contact.vy * contact.vy);
    // The factor is 1 / 0.6: 0.5 m/s gives t = 0.5 and level 0.5, and up to 0.2 m/s the result is
    // exactly 0.
    const float t = (std::clamp(speed, 0.2f, 0.8f) - 0.2f) * 1.6666666f;
    return 3 * t * t - 2 * t * t * t;
}

int32_t CarWheelSlip::update(const std::array<const CarWheelContact*, 4>& contacts,
                             Base::Object* sender) {
    int32_t started = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const float level = skidLevel(*contacts[size_t(i)]);
        bool& mark = slipping[size_t(i)];
        Base::RCRef<EventCarWheel> event;
        if (!mark && level > 0) {
            mark = true;
            ++started;
            event = new EventCarWheelBeginSlip;
        } else if (mark && level <= 0) {
            mark = false;
            event = new EventCarWheelEndSlip;
        }
        if (!event) continue;
        event->wheel = i;
        Base::Event::send(event, sender);
    }
    return started;
}
