/*
 * Reads the car and filling-station tables through one shared reader, readRecords, which checks
 * the count, calls the per-record function with each index and adds the property's name to read
 * errors. A failure throws, so no partial list comes back.
 */
#include "game/CarCatalog.h"

#include "core/base/Errors.h"
#include "core/base/RotationOrder.h"
#include "core/base/StreamEncoders.h"

namespace {

// The smallest record of each property: its floats and, for a car, three empty names.
constexpr int32_t smallestCar = 4 * 4 + 3;
// Six floats of 4 bytes make 24 for each station, with no variable part.
constexpr int32_t stationBytes = 6 * 4;

// The element type is whatever read returns, so a further kind of record needs just its reader and
// its smallest size.
template <typename Read>
auto readRecords(aistream& in, const char* property, int32_t smallestRecord, Read read) {
    std::vector<decltype(read(in, 0))> records;
    int32_t count = 0;
    try {
        count = readInt32(in);
        // Must come before the reserve below, so that a corrupt count is refused before it can ask
        // for a huge allocation.
        checkCountFits(in, count, smallestRecord, "records");
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(std::string("\"") + property + "\": " + error.what());
    }
    records.reserve(size_t(count));
    for (int32_t index = 0; index < count; ++index) {
        try {
            records.push_back(read(in, index));
        } catch (const Base::Errors::Unknown& error) {
            // The index counts from 0 and the message from 1: a failure at index 2 of 5 is told as
            // record 3 of 5.
            throw Base::Errors::Simple(std::string("\"") + property + "\": record " +
                                       std::to_string(index + 1) + " of " + std::to_string(count) +
                                       " is cut short: " + error.what());
        }
    }
    return records;
}

CarCatalogEntry readCar(aistream& in, int32_t index) {
    CarCatalogEntry car;
    car.price = readFloat(in);
    car.tankCapacity = readFloat(in);
    car.fuelConsumption = readFloat(in);
    car.damageThreshold = readFloat(in);
    car.contextName = readString(in);
    car.instanceName = readString(in);
    car.thirdName = readString(in);
    car.fuel = 10.0f;
    car.condition = 1.0f;
    car.firstCar = index == 0;
    return car;
}

Transform readStation(aistream& in, int32_t) {
    Vector3 position;
    position.x = readFloat(in);
    position.y = readFloat(in);
    position.z = readFloat(in);
    // Separate statements fix the reading order; as arguments of one call the three reads could
    // run in any order.
    const float a = readFloat(in);
    const float b = readFloat(in);
    const float c = readFloat(in);
    return stationTransform(position, a, b, c);
}

}  // namespace

std::vector<CarCatalogEntry> readCarCatalog(aistream& in) {
    return readRecords(in, "cars", smallestCar, readCar);
}

std::vector<Transform> readStations(aistream& in) {
    return readRecords(in, "petrol", stationBytes, readStation);
}

Transform stationTransform(const Vector3& position, float a, float b, float c) {
    Transform station;
    station.matrix = eulerToMatrix(RotationOrder::ZXY, a, b, c);
    station.translation = position;
    station.flags = Transform::Rotated | Transform::Translated;
    return station;
}
