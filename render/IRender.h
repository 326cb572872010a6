#pragma once

#include "core/base/Name.h"

#include <cstdint>

namespace Platform {
class Window;
}

// The engine's one door to the graphics device. The frame operations (beginFrame, endFrame) and
// the device's life cycle are called by the application only.
class IRender {
public:
    virtual ~IRender() = default;

    virtual bool createDevice(int32_t width, int32_t height, bool bpp32, bool windowed,
                              Platform::Window* window) = 0;
    virtual bool loadTechLibrary() = 0;
    virtual void beginFrame() = 0;
    // Ends the scene and presents the whole back buffer.
    virtual void endFrame() = 0;
    virtual void toggleMovieCapture() = 0;
    virtual bool releaseDevice() = 0;

    // Hardware level: 0 fixed function, 1 shader model 1, 2 shader model 2, 3 the console level.
    virtual int32_t getCapsLevel() const = 0;
    virtual void setGlobalFloat(const Base::Name& name, float value) = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
};
