// A particle file read as the loader reads it; what it accepts is cloned as a node's copy and run
// for a few frames, then its state is saved and loaded back.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    aimstream in(data, int32_t(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
    try {
        Base::RCRef<ParticleSystem> cached = ParticleSystem::read(in, "bin\\particles\\fuzz.bin");
        Base::RCRef<IParticleSystem> system = cached->clone();
        system->reset();
        for (float dt : {0.016f, 0.05f, 0.0f, 0.1f}) system->update(dt);
        std::vector<uint8_t> state(size_t(system->getParticleCount()) * 140 + 4096);
        aomstream out(state.data(), int32_t(state.size()));
        system->save(out);
        aimstream back(state.data(), out.tell());
        cached->load(back);
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
