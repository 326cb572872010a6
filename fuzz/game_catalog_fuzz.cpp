// The game interface's "cars" and "petrol" payloads as the game reads them: the same bytes as
// either property.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "game/CarCatalog.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = int32_t(std::min<size_t>(size, 0x7fffffff));
    try {
        aimstream in(data, length);
        for (const CarCatalogEntry& car : readCarCatalog(in))
            if (car.fuel != 10 || car.condition != 1 || car.owned) __builtin_trap();
    } catch (const Base::Errors::Unknown&) {
    }
    try {
        aimstream in(data, length);
        for (const Transform& station : readStations(in))
            if (!(station.flags & Transform::Translated)) __builtin_trap();
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
