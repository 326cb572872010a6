// The entity data file ("\bin\entity.bin") as the entity manager loads it at start-up.
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Base::RCRef<EntityMng> manager(new EntityMng);
    aimstream in(data, int32_t(size));
    try {
        manager->load(in, "entity.bin");
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
