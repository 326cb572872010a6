#pragma once

// The joint that holds a wheel on its axle, as the rest of the car model reads it.
class ICarSuspensionJoint {
public:
    virtual ~ICarSuspensionJoint() = default;
    // Suspension travel in metres from the static position, positive when compressed.
    virtual float getTravel() const = 0;
};
