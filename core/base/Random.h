#pragma once

namespace Base {

// The largest value rand answers.
inline constexpr int randMax = 0x7fff;

// The process's one random generator, with the C library's interface: a 15-bit linear
// congruential generator, so that a seed gives the same draws on every platform. Draws from any
// thread are safe; the sequence is shared.
int rand();
// Restarts the sequence; a fresh process starts as if seeded with 1.
void srand(unsigned seed);

}  // namespace Base
