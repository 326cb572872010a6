#pragma once

#include <cstdint>

namespace Base {

// A clock of whole milliseconds, wrapping at 32 bits.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t ticks() const = 0;
};

// The process's tick count: the steady clock's milliseconds, or those of the source put in its
// place. What times or seeds itself by the tick count (the movies, the music's draws) reads it.
uint32_t tickCount();
// Puts a clock in the steady clock's place, such as one a scripted player moves frame by frame;
// null puts the steady clock back. The source must outlive its use.
void setTickSource(const TickSource* source);

}  // namespace Base
