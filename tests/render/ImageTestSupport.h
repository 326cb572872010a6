#pragma once

#include "core/base/Color.h"
#include "core/base/Errors.h"
#include "render/IRender.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The null render device, published as the engine's device for the image services.
class NullImageDevice {
public:
    NullImageDevice() : previous_(g_render) { g_render = null.render; }
    ~NullImageDevice() { g_render = previous_; }
    NullImageDevice(const NullImageDevice&) = delete;
    NullImageDevice& operator=(const NullImageDevice&) = delete;

    NullRender null;

private:
    IRender* previous_;
};

// The bytes the device holds for one level (and face) of a texture: what reached it at unlock.
inline Bytes deviceLevel(IResTexture& texture, int32_t level, int32_t face = 0) {
    int32_t pitch = 0, slicePitch = 0;
    auto* bytes =
        static_cast<const uint8_t*>(texture.getNative()->lock(level, face, pitch, slicePitch));
    if (!bytes) return {};
    int32_t rows = texture.getFormat() >= 12 && texture.getFormat() <= 14
                       ? (Platform::levelSize(texture.getHeight(), level) + 3) / 4
                       : Platform::levelSize(texture.getHeight(), level);
    int32_t slices = texture.getKind() == 3 ? Platform::levelSize(texture.getDepth(), level) : 1;
    return Bytes(bytes, bytes + size_t(pitch) * size_t(rows) * size_t(slices));
}

// An image read from bytes held by a memory service under "test" + the extension.
inline std::unique_ptr<RIMAGE> readImage(MemoryImageService& service, const Bytes& file,
                                         bool withTexture = false, bool tga = false) {
    service.files[tga ? "test.tga" : "test.atx"] = file;
    EXPECT_TRUE(service.open("test", false, tga));
    return std::make_unique<RIMAGE>(service, "test", withTexture, tga);
}

// The message of the error that reading the bytes throws; empty when they read.
inline std::string readError(const Bytes& file, bool withTexture = false, bool tga = false) {
    MemoryImageService service;
    try {
        readImage(service, file, withTexture, tga);
    } catch (const Base::Errors::Simple& error) {
        return error.message();
    }
    return {};
}

template <class T>
void appendValue(Bytes& bytes, T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    for (uint8_t byte : raw) bytes.push_back(byte);
}

inline void expectColour(const Color& actual, const Color& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.a, expected.a, tolerance) << "alpha";
    EXPECT_NEAR(actual.r, expected.r, tolerance) << "red";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << "green";
    EXPECT_NEAR(actual.b, expected.b, tolerance) << "blue";
}
