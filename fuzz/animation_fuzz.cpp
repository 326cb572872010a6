// An object and curve file read as an animation's load reads it; what it accepts is played over
// the whole tree, blended and turned into skinning matrices.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "scene/ANIMATION.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    aimstream in(data, int32_t(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
    try {
        JointDefinitions objects = readAnimationObjects(in, "ani\\fuzz.an");
        IAnim::Clip all;
        all.end = 4;
        ANIMATION animation("fuzz", objects, {{"all", all}});
        animation.play("all");
        for (float dt : {0.3f, 1.7f, -2.9f}) {
            animation.advance(dt);
            animation.evaluate();
            animation.updateMatrices();
            animation.getSkinMatrices();
        }
        float value = 0;
        for (int32_t i = 0; i < animation.getObjectCount(); ++i)
            animation.getChannelValue(i, "visibility", value);
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
