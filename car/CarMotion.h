#pragma once

#include "platform/MotionSender.h"

#include <array>
#include <cstdint>
#include <string>

class CarModel;

// The five bytes the motion connector gets: gear (reverse 255), speed (1/5.1 m/s), engine speed
// (31.37 rpm), body roll and pitch (127 level).
struct MotionBytes {
    uint8_t gear = 0;
    uint8_t speed = 0;
    uint8_t engineSpeed = 0;
    uint8_t roll = 0;
    uint8_t pitch = 0;

    // Drive-line speeds in rad/s, suspension travels front left, front right, rear left, rear
    // right.
    static MotionBytes compute(int32_t gear, float shaftSpeed, float engineSpeed,
                               const std::array<float, 4>& travel);
    static MotionBytes of(CarModel& model);

    uint32_t wParam() const { return uint32_t(engineSpeed) << 16 | uint32_t(gear) << 8 | speed; }
    uint32_t lParam() const { return uint32_t(pitch) << 8 | roll; }
};

// The motion output shared by every car: the connector is looked for at the first car frame,
// and the bytes go out every 0.05 s of game time.
class CarMotionOutput {
public:
    static constexpr uint32_t messageNumber = 0x4400;

    // One car frame of dt seconds; true when the bytes were computed (and sent when connected).
    bool update(float dt, CarModel& model);

    std::string connectorName = "TConnForm/VR Connector";
    bool lookedUp = false;
    float clock = 0;
    float lastSend = 0;
    MotionBytes record;
    Platform::MotionSender sender;
};
