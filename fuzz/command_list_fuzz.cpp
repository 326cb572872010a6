// The command lists of the entity data, run on the entity manager of the running game as the
// game runs "startup": each list in turn, the creations, states and contexts they ask for
// included. A list that fails ends; the next one runs.
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "fuzz/support/GameEnvironment.h"
#include "fuzz/support/HarnessEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<GameEnvironment> game;
    EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
    std::vector<CommandList> lists;
    try {
        aimstream in(data, int32_t(size));
        lists = readEntityData(in, "entity.bin").commandLists;
        aimstream again(data, int32_t(size));
        EntityMng::instance()->load(again, "entity.bin");
    } catch (const Base::Errors::Unknown&) {
    }
    for (const CommandList& list : lists) {
        try {
            EntityMng::instance()->runCmds(list.name);
        } catch (const Base::Errors::Unknown&) {
        }
    }
    EntityMng::setInstance(nullptr);
    game->forgetDeviceCalls();
    return 0;
}
