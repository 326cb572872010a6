#include "core/base/TickCount.h"

#include <atomic>
#include <chrono>

namespace Base {

namespace {

std::atomic<const TickSource*> replacement{nullptr};

}  // namespace

uint32_t tickCount() {
    if (const TickSource* source = replacement.load()) return source->ticks();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSource(const TickSource* source) {
    replacement.store(source);
}

}  // namespace Base
