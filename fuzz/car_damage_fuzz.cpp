// A saved damage text as the car reads it back, over zones of one, two and three pieces.
#include "car/CarDamage.h"
#include "core/base/Errors.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CarDamage damage;
    for (size_t pieces : {1u, 2u, 3u}) {
        CarDamage::Zone& zone = damage.zones.emplace_back();
        zone.pieces.resize(pieces);
        for (CarDamage::Piece& piece : zone.pieces) piece.columns = 3;
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        damage.read(in);
        damage.applyCondition(0.5f);
        std::ostringstream out;
        damage.write(out);
    } catch (const Base::Errors::Unknown&) {
    }
    for (const CarDamage::Zone& zone : damage.zones)
        if (zone.level < 0 || zone.level > 2) __builtin_trap();
    return 0;
}
