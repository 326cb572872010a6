// The delivery places' and the zones' payloads as the game reads them: the same bytes as each
// property in turn, the time table over two zones and the groups over two places, then an order
// drawn from what was read.
#include <algorithm>
#include <functional>

#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/base/StreamEncoders.h"
#include "game/DeliveryPlacesMap.h"
#include "game/OrderGenerator.h"
#include "game/PlayerStats.h"
#include "game/Zones.h"

namespace {

// Makes a new stream on each call, so every property is read from the first byte. A refusal
// becomes false, and the entity stays with the caller in whatever state init left it.
bool readAs(Entity& entity, const char* property, const uint8_t* data, int32_t length) {
    try {
        aimstream in(data, length);
        entity.init(in, Base::Name(property), Entity::Fresh);
        return true;
    } catch (const Base::Errors::Unknown&) {
        return false;
    }
}

// Writes a known payload and reads back just the out.tell() bytes written, which must fit in 256.
// Nothing is caught here: a refused fixed payload escapes the harness instead of passing as bad
// input.
void readFixed(Entity& entity, const char* property, const std::function<void(aostream&)>& write) {
    std::vector<uint8_t> bytes(256);
    aomstream out(bytes.data(), int32_t(bytes.size()));
    write(out);
    aimstream in(bytes.data(), out.tell());
    entity.init(in, Base::Name(property), Entity::Fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = int32_t(std::min<size_t>(size, 0x7fffffff));
    Base::RCRef<Zones> zones(new Zones);
    // Once accepted, each zone's index must equal its position, and the table must have one row
    // per zone.
    if (readAs(*zones, "zones", data, length))
        for (size_t i = 0; i < zones->zones.size(); ++i)
            if (zones->zones[i].index != int32_t(i) || zones->table.size() != zones->zones.size())
                __builtin_trap();

    Base::RCRef<Zones> two(new Zones);
    readFixed(*two, "zones", [](aostream& out) {
        writeInt32(out, 2);
        writeString(out, "a");
        writeString(out, "b");
    });
    // The result is ignored because the table must stay two by two whether the bytes are accepted
    // or refused.
    readAs(*two, "time_table", data, length);
    if (two->table.size() != 2 || two->table[0].size() != 2 || two->table[1].size() != 2)
        __builtin_trap();
    readAs(*two, "names_translation", data, length);
    readAs(*two, "gameplay", data, length);

    Base::RCRef<DeliveryPlacesMap> places(new DeliveryPlacesMap);
    readAs(*places, "places", data, length);
    Base::RCRef<DeliveryPlacesMap> grouped(new DeliveryPlacesMap);
    // These places use the zone names "a" and "b" given to the two zones above, which bindZones is
    // later handed.
    readFixed(*grouped, "places", [](aostream& out) {
        writeInt32(out, 2);
        for (const char* zone : {"a", "b"}) {
            writeString(out, zone);
            writeWideString(out, zone[0] == 'a' ? u"Рынок" : u"Театр");
            writeVector3(out, {1, 0, 1});
        }
    });
    // Group sizes are checked and an order drawn only if the groups were accepted.
    if (readAs(*grouped, "groups", data, length)) {
        for (const auto* groups : {&grouped->allGroups, &grouped->anyGroups})
            for (const PlaceGroup& group : *groups)
                if (group.places.size() > size_t(DeliveryPlacesMap::maxGroupPlaces))
                    __builtin_trap();
        grouped->bindZones(*two);
        // Seeding from the input size lets the same input repeat the same random draws.
        Base::srand(uint32_t(size));
        PlayerStats stats;
        stats.earned = 20000;
        generateOrder(Order(), {two->zones[0], *two, *grouped, stats});
    }
    return 0;
}
