/*
 * Writes the car and filling station tables, a count followed by fixed sequences of fields. The
 * order of the write calls is the file format, so the fields here must keep their places even if
 * the structs are rearranged.
 */
#include "formats/GameCatalogWriter.h"

#include "core/base/StreamEncoders.h"

namespace Formats {

void writeCars(aostream& out, const std::vector<CatalogCarDesc>& cars) {
    writeInt32(out, int32_t(cars.size()));
    for (const CatalogCarDesc& car : cars) {
        writeFloat(out, car.price);
        writeFloat(out, car.tankCapacity);
        writeFloat(out, car.fuelConsumption);
        writeFloat(out, car.damageThreshold);
        writeString(out, car.contextName);
        writeString(out, car.instanceName);
        writeString(out, car.thirdName);
    }
}

void writePetrol(aostream& out, const std::vector<StationDesc>& stations) {
    writeInt32(out, int32_t(stations.size()));
    for (const StationDesc& station : stations)
        for (float value : {station.position.x, station.position.y, station.position.z,
                            station.angles.x, station.angles.y, station.angles.z})
            writeFloat(out, value);
}

}  // namespace Formats
