#pragma once

#include "core/base/TickCount.h"

#include <atomic>
#include <cmath>
#include <cstdint>

// The process's tick count moved by a scripted player's frames, in place of the steady clock
// while it lives: what times or seeds itself by the tick count (the movies, the music's draws)
// then goes as the frames go, however fast the machine runs them.
class FrameClock : public Base::TickSource {
public:
    explicit FrameClock(double frameSeconds) : frameSeconds_(frameSeconds) {
        Base::setTickSource(this);
    }
    ~FrameClock() override { Base::setTickSource(nullptr); }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // A movie takes a tick count of 0 for one not started: the clock starts later.
    uint32_t ticks() const override {
        return start + uint32_t(std::lround(double(frames_.load()) * frameSeconds_ * 1000));
    }
    void advance() { ++frames_; }

    static constexpr uint32_t start = 1000;

private:
    const double frameSeconds_;
    std::atomic<int64_t> frames_{0};
};
