/*
 * Condenses a car's gear, speeds and body lean into five bytes and sends them as two message words
 * at a limited rate. CarMotionOutput::update reads the live car through MotionBytes::of, which
 * passes plain numbers on to compute.
 */
#include "car/CarMotion.h"

#include "car/CarModel.h"

#include <algorithm>

namespace {

uint8_t travelByte(float difference) {
    // No difference gives 127.5, cut to 127; 0.02 m gives 153, and 0.1 m or more gives 255.
    return uint8_t((std::clamp(difference, -0.1f, 0.1f) + 0.1f) * 1275.0f);
}

}  // namespace

MotionBytes MotionBytes::compute(int32_t gear, float shaftSpeed, float engineSpeed,
                                 const std::array<float, 4>& travel) {
    MotionBytes bytes;
    bytes.gear = uint8_t(uint32_t(gear) & 0xff);
    const float speed = CarDriveLine::roadSpeedOf(shaftSpeed);
    bytes.speed = uint8_t(std::min(speed, 50.0f) * 5.1f);
    const float rpm = engineSpeed * 9.549296f;
    bytes.engineSpeed = uint8_t(std::clamp(rpm, 0.0f, 8000.0f) * 0.031875f);
    const float left = (travel[0] + travel[2]) / 2, right = (travel[1] + travel[3]) / 2;
    const float front = (travel[0] + travel[1]) / 2, rear = (travel[2] + travel[3]) / 2;
    bytes.roll = travelByte(left - right);
    bytes.pitch = travelByte(front - rear);
    return bytes;
}

MotionBytes MotionBytes::of(CarModel& model) {
    std::array<float, 4> travel;
    const std::array<CarWheel*, 4> wheels = model.chassis.wheels();
    for (size_t i = 0; i < travel.size(); ++i) travel[i] = wheels[i]->getTravel();
    const CarDriveLine& line = model.driveLine;
    return compute(line.gearbox.gear, line.filteredShaftSpeed, line.filteredEngineSpeed, travel);
}

bool CarMotionOutput::update(float dt, CarModel& model) {
    if (!lookedUp) {
        // Set before the attempt, so a connect that fails is not tried again on later frames.
        lookedUp = true;
        sender.connect(connectorName);
    }
    clock += dt;
    if (!(clock - lastSend > 0.05f)) return false;
    // Time beyond the interval is not carried over: frames of 0.02 s send on every third one.
    lastSend = clock;
    record = MotionBytes::of(model);
    sender.send(messageNumber, record.wParam(), record.lParam());
    return true;
}
