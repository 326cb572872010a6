#pragma once

// The fuel of the car's catalogue record, which the drive line burns.
struct CarFuel {
    float fuel = 0;             // litres
    float fuelConsumption = 0;  // litres per second at full throttle
};
