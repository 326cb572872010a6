#pragma once

#include "core/base/Streams.h"
#include "core/base/Vector3.h"

#include <string>
#include <vector>

namespace Formats {

// One car of the game interface's "cars".
struct CatalogCarDesc {
    float price = 0;            // roubles
    float tankCapacity = 0;     // litres
    float fuelConsumption = 0;  // litres per second at full throttle
    float damageThreshold = 0;
    std::string contextName;
    std::string instanceName;
    std::string thirdName;
};

// One filling station of "petrol": its position and its angles about x, y and z, in radians.
struct StationDesc {
    Vector3 position;
    Vector3 angles;
};

// "cars": the count, then per car its four floats and three names (one length byte each).
void writeCars(aostream& out, const std::vector<CatalogCarDesc>& cars);
// "petrol": the count, then per station six floats.
void writePetrol(aostream& out, const std::vector<StationDesc>& stations);

}  // namespace Formats
