#pragma once

#include "core/base/Errors.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/RENDER.h"

#include <gtest/gtest.h>

#include <memory>

// The render's device on a hidden window's OpenGL context. Where none can be made (no display, no
// OpenGL 3.3), the test is skipped.
class GLRenderDevice {
public:
    GLRenderDevice() = default;
    GLRenderDevice(const GLRenderDevice&) = delete;
    GLRenderDevice& operator=(const GLRenderDevice&) = delete;
    ~GLRenderDevice() { close(); }

    // Null, with the test skipped, where there is no context.
    RENDER* open(int32_t width, int32_t height) {
        try {
            window = std::make_unique<Platform::Window>(
                testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(), width,
                height, true);
            RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
            render = RENDER::instance();
            render->createDevice(width, height, true, true, window.get());
        } catch (const Base::Errors::Simple& error) {
            close();
            // GTEST_SKIP returns from the function it stands in.
            [&error] { GTEST_SKIP() << "no OpenGL 3.3 context: " << error.what(); }();
        }
        return render;
    }

    // The device released, the render destroyed and the window closed; the device's objects must
    // be gone before. Nothing where none was opened.
    void close() {
        if (!window) return;
        if (render) render->releaseDevice();
        RENDER::destroyInstance();
        RENDER::setSystemFactory(nullptr);
        render = nullptr;
        window.reset();
    }

private:
    std::unique_ptr<Platform::Window> window;
    RENDER* render = nullptr;
};
