#pragma once

#include "core/base/Errors.h"
#include "platform/NullGraphics.h"
#include "render/MemoryImageService.h"
#include "render/RENDER.h"
#include "render/RIMAGE.h"

#include <cstddef>
#include <cstdint>

// Reads the bytes as an image file, the way the game reads an image entry of a pack (into
// textures, here on the recording null device) and the way tools read one (texels kept). A
// clean failure is a Base::Errors exception.
inline void readFuzzedImage(const uint8_t* data, size_t size, bool tga) {
    static const bool deviceMade = [] {
        RENDER::instance()->createDevice(64, 64, true, true, nullptr);
        g_render = RENDER::instance();
        return true;
    }();
    (void)deviceMade;
    MemoryImageService service;
    service.files[tga ? "fuzz.tga" : "fuzz.atx"].assign(data, data + size);
    for (bool withTexture : {true, false}) {
        service.open("fuzz", false, tga);
        try {
            RIMAGE image(service, "fuzz", withTexture, tga);
        } catch (const Base::Errors::Unknown&) {
        }
    }
    // The null device records every call: keep the record from growing run after run.
    static_cast<Platform::NullDevice*>(RENDER::instance()->device())->clearCalls();
}
