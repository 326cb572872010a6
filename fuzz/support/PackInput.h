#pragma once

#include "core/base/Errors.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "fuzz/support/GameEnvironment.h"
#include "fuzz/support/HarnessEnvironment.h"

#include <cstddef>
#include <cstdint>

// Reads the input as the pack "PC\fuzz.pak" of the running game, plain or compressed, the way the
// game reads its packs: through the resource manager, whose loaders make every entry.
inline void readPackInput(const uint8_t* data, size_t size, bool compressed) {
    HarnessEnvironment<GameEnvironment> game;
    writeFileBytes(*game / "PC/fuzz.pak", {data, size});
    try {
        Base::RCRef<ResPack> pack = ResourceMgr::instance().loadPack("fuzz", compressed);
    } catch (const Base::Errors::Unknown&) {
    }
    game->forgetDeviceCalls();
}
