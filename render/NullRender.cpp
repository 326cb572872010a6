/*
 * Creating the device cannot fail here, and reading an unset global adds no entry to the map.
 */
#include "render/NullRender.h"

bool NullRender::createDevice(int32_t width, int32_t height, bool, bool, Platform::Window*) {
    width_ = width;
    height_ = height;
    return true;
}

float NullRender::globalFloat(const Base::Name& name) const {
    auto found = globals_.find(name);
    return found == globals_.end() ? 0.0f : found->second;
}
