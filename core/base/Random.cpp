#include "core/base/Random.h"

#include <atomic>
#include <cstdint>

namespace Base {

namespace {

std::atomic<std::uint32_t> state{1};

constexpr std::uint32_t advance(std::uint32_t x) {
    return x * 214013u + 2531011u;
}

}  // namespace

int rand() {
    std::uint32_t previous = state.load(std::memory_order_relaxed);
    while (!state.compare_exchange_weak(previous, advance(previous), std::memory_order_relaxed)) {
    }
    return static_cast<int>((advance(previous) >> 16) & randMax);
}

void srand(unsigned seed) {
    state.store(seed, std::memory_order_relaxed);
}

}  // namespace Base
