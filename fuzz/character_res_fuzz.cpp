// A pedestrian type's "res" as the game reads it: the figure's type, then the voice and terms.
#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "game/Character.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        aimstream in(data, int32_t(std::min<size_t>(size, 0x7fffffff)));
        readName(in);
        const CharacterParameters read = readCharacterParameters(in);
        if (read.soundSetName.size() > 255) __builtin_trap();
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
