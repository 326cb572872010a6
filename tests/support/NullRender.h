#pragma once

#include "platform/NullGraphics.h"
#include "render/RENDER.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The render device over a recording null device for the life of the object.
class NullRender {
public:
    explicit NullRender(Platform::NullSystemOptions options = {}) {
        RENDER::setSystemFactory([options](Platform::Window*) {
            return std::make_unique<Platform::NullGraphicsSystem>(options);
        });
        render = RENDER::instance();
        render->createDevice(64, 64, true, true, nullptr);
        device = dynamic_cast<Platform::NullDevice*>(render->device());
        EXPECT_NE(device, nullptr);
        device->clearCalls();
    }
    ~NullRender() {
        render->releaseDevice();
        RENDER::destroyInstance();
        RENDER::setSystemFactory(nullptr);
    }
    NullRender(const NullRender&) = delete;
    NullRender& operator=(const NullRender&) = delete;

    // The recorded calls that start with one of the prefixes, all of them without prefixes.
    std::vector<std::string> calls(const std::vector<std::string>& prefixes = {}) const {
        std::vector<std::string> kept;
        for (const std::string& call : device->calls()) {
            bool wanted = prefixes.empty();
            for (const std::string& prefix : prefixes) wanted |= call.rfind(prefix, 0) == 0;
            if (wanted) kept.push_back(call);
        }
        return kept;
    }

    RENDER* render = nullptr;
    Platform::NullDevice* device = nullptr;
};
