#pragma once

#include "platform/GraphicsDevice.h"

#include <array>
#include <cstdint>
#include <memory>

// Copies of one small render target in flight over a few frames: each frame takes the newest
// copy that has arrived and requests the next, so that neither waits for the frame's draws. A
// copy carries the value it was requested with (what the target was drawn with).
class ReadBackRing {
public:
    static constexpr size_t depth = 3;

    // Incomplete when the device cannot read that format back.
    ReadBackRing(Platform::GraphicsDevice& device, Platform::Format format, int32_t width,
                 int32_t height);
    bool complete() const;

    // The newest copy that has arrived since the last call, with its value; null when none has.
    // The texels stay valid until the next call.
    const void* takeNewest(float& value);
    // A copy of the surface with that value; none while every slot is still on its way.
    void request(Platform::Surface* source, float value);
    // The copies on their way are never handed out: they show a scene no longer drawn.
    void forgetPending();

private:
    struct Slot {
        std::unique_ptr<Platform::ReadBack> readBack;
        bool pending = false;
        bool forgotten = false;
        float value = 0;
    };
    // Slots are requested in turn: the one after the last requested is the oldest.
    std::array<Slot, depth> slots_;
    size_t next_ = 0;
};
