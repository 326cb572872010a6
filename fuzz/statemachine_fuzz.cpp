// A state diagram read from the bytes as a machine's "dyn" data, as the entity's handle hands it
// over; the machine then resets and runs one frame, so every program that passed the checks runs.
#include "core/base/Errors.h"
#include "core/base/Name.h"
#include "core/base/Streams.h"
#include "scene/StateMachine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Base::Name dyn("dyn");
    aimstream in(data, int32_t(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
    Base::RCRef<StateMachine> machine(new StateMachine);
    try {
        machine->init(in, dyn, Entity::Fresh);
        machine->execute();
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
