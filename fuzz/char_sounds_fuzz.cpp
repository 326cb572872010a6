// The pedestrians' voices, "glob\ChrsSndMgr"'s "res": the shared list and the sets.
#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "game/CharsSoundManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        aimstream in(data, int32_t(std::min<size_t>(size, 0x7fffffff)));
        for (const auto& [name, set] : readCharSoundSets(in))
            if (!set) __builtin_trap();
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
