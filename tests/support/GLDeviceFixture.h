#pragma once

#include "core/base/Errors.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>

// A GL device with a square back buffer on a hidden window. Where no context can be made (no
// display, no OpenGL 3.3), the test is skipped.
class GLDeviceFixture : public testing::Test {
protected:
    // Leaves device null, with the test skipped, when there is none.
    void openDevice(int32_t size, Platform::Format depthFormat = Platform::Format::D24S8) {
        try {
            window = std::make_unique<Platform::Window>(
                testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(), size,
                size, true);
            system = Platform::createGLGraphicsSystem(window.get());
            Platform::PresentParameters parameters;
            parameters.backBufferWidth = parameters.backBufferHeight = size;
            parameters.depthStencilFormat = depthFormat;
            parameters.windowed = true;
            if (system)
                device = system->createDevice(parameters, Platform::VertexProcessing::Hardware);
        } catch (const Base::Errors::Simple& error) {
            GTEST_SKIP() << "no window: " << error.what();
        }
        if (!device) GTEST_SKIP() << "no OpenGL 3.3 context";
    }

    void TearDown() override { device.reset(); }

    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Platform::GraphicsSystem> system;
    std::unique_ptr<Platform::GraphicsDevice> device;
};
