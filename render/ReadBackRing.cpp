/*
 * Rotates read-back copies through a fixed set of slots, where next_ is both the slot to request
 * into and, once all are in use, the one requested longest ago.
 */
#include "render/ReadBackRing.h"

#include <utility>

ReadBackRing::ReadBackRing(Platform::GraphicsDevice& device, Platform::Format format,
                           int32_t width, int32_t height) {
    for (Slot& slot : slots_) slot.readBack = device.createReadBack(format, width, height);
}

bool ReadBackRing::complete() const {
    for (const Slot& slot : slots_)
        if (!slot.readBack) return false;
    return true;
}

const void* ReadBackRing::takeNewest(float& value) {
    const void* newest = nullptr;
    for (size_t i = 0; i < depth; ++i) {
        // Starting at next_ visits oldest to newest, so a later arrival replaces an earlier one:
        // with next_ at 1 the order is 1, 2, 0.
        Slot& slot = slots_[(next_ + i) % depth];
        if (!slot.pending || !slot.readBack) continue;
        const void* texels = slot.readBack->take();
        if (!texels) continue;
        slot.pending = false;
        // A forgotten copy must still be taken, since that is what frees its slot.
        if (std::exchange(slot.forgotten, false)) continue;
        newest = texels;
        value = slot.value;
    }
    return newest;
}

void ReadBackRing::request(Platform::Surface* source, float value) {
    Slot& slot = slots_[next_];
    if (slot.pending || !slot.readBack || !source) return;
    slot.readBack->request(source);
    slot.pending = true;
    slot.value = value;
    next_ = (next_ + 1) % depth;
}

void ReadBackRing::forgetPending() {
    for (Slot& slot : slots_) slot.forgotten = slot.pending;
}
