// The HUD's "res" payload as the game reads it: seven image names, then a wide text.
#include <algorithm>

#include "car/CarHUD.h"
#include "core/base/Errors.h"
#include "core/base/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        aimstream in(data, int32_t(std::min<size_t>(size, 0x7fffffff)));
        const CarHUD::Resources read = CarHUD::readResources(in);
        for (const std::string& name : read.images)
            if (name.size() > 255) __builtin_trap();
        if (read.text.size() > 255) __builtin_trap();
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
