// A clip file read as an animation's load reads it; every clip it accepts is played on a small
// tree, forwards and backwards, firing its time events.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "scene/ANIMATION.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

// The child's parent is an index into the returned list, so the root has to stay first. Only the
// root has a curve, keyed at 0 and 1.
JointDefinitions smallTree() {
    auto root = std::make_shared<IJoint>();
    root->name = "root";
    root->curves = {{"translateX", {{0, 0}, {1, 1}}}};
    auto child = std::make_shared<IJoint>();
    child->name = "child";
    child->parent = 0;
    return {root, child};
}

class Listener : public Base::RCObject {
public:
    void receive(Base::RCRef<Base::Event>&) { ++heard; }
    int64_t heard = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Clamping before the cast keeps a huge size from turning into a negative length.
    aimstream in(data, int32_t(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
    try {
        Clips clips = readAnimationClips(in, "bin\\ani\\fuzz.bin");
        ANIMATION animation("fuzz", smallTree(), clips);
        Base::RCRef<Listener> listener(new Listener);
        animation.addListener(IAnim::EventTime::staticClassInfo(),
                              Base::EventHandler::of<&Listener::receive>(listener.get()));
        // One try block covers reading and playing, so a clip that throws also ends the run for
        // the clips after it.
        for (const auto& [name, clip] : clips) {
            animation.createPlayer(name, 0.5f)->bind("root");
            // The steps add up to 0.02, 1.52, 0.82 and 40.82, so time moves on, back and then far
            // ahead; evaluate runs once, after the last step.
            for (float dt : {0.02f, 1.5f, -0.7f, 40.0f}) animation.advance(dt);
            animation.evaluate();
        }
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
