/*
 * Checks on an OpenGL device that each pair of colour and depth surfaces gets its own framebuffer,
 * that framebuffers go with their surfaces, and that drawing lands in the targets that are set.
 * The first two tests ask a cache of their own for framebuffers. The others work through the
 * device: they set targets, clear or draw a quad, and read the texels back. The fixture opens a
 * device before each test and makes its textures in one size, so that a colour and a depth surface
 * can be paired freely.
 */
#include "core/base/Errors.h"
#include "platform/GLFramebufferCache.h"
#include "platform/GLResources.h"
#include "support/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Platform;

constexpr int32_t screenSize = 16;

class GLFramebufferCacheTest : public GLDeviceFixture {
protected:
    void SetUp() override { openDevice(screenSize); }

    std::unique_ptr<Texture> texture(Format format, TextureUsage usage) {
        return device->createTexture({.width = screenSize,
                                      .height = screenSize,
                                      .format = format,
                                      .usage = usage});
    }

    // The cast is unchecked: it relies on the texture coming from the OpenGL device, whose
    // surfaces are of this type.
    static const GLSurface* surfaceOf(Texture& texture) {
        return static_cast<const GLSurface*>(texture.surface(0, 0));
    }

    // A quad over the whole target, drawn with a pixel shader of this source.
    void drawQuad(const std::string& pixelShader) {
        // Corners come in pixels and are turned into clip space: on a 16-pixel target, 0 becomes
        // -1 and 16 becomes 1. Depth is fixed at 0.5.
        shaders.push_back(device->createVertexShader(
            "layout(location = ATTR_POSITION) in vec4 position;\n"
            "void main() { gl_Position = vec4(position.xy / targetSize * 2.0 - 1.0, 0.5, 1.0); }\n"));
        device->setVertexShader(shaders.back().get());
        shaders.push_back(device->createPixelShader(pixelShader));
        device->setPixelShader(shaders.back().get());
        // With culling and the depth test off, neither the winding of the quad nor an earlier
        // depth value can keep a pixel from being written.
        device->setRenderState(RenderState::CullMode, CullNone);
        device->setRenderState(RenderState::ZEnable, 0);
        device->setFvf(Fvf::XyzRhw);
        const float s = float(screenSize);
        const float corners[4][4] = {{0, 0, 0.5f, 1}, {s, 0, 0.5f, 1}, {s, s, 0.5f, 1}, {0, s, 0.5f, 1}};
        // The fan makes the triangles 0, 1, 2 and 0, 2, 3, which together fill the square.
        device->drawPrimitiveUP(PrimitiveType::TriangleFan, 2, corners, sizeof corners[0]);
    }

    // The two half floats of the middle texel of a G16R16F target.
    std::pair<uint16_t, uint16_t> halvesAtMiddle(Texture& target) {
        // The target's texels are copied into a system memory texture of the same size and format,
        // which can then be locked and read.
        auto copy = device->createTexture({.width = screenSize,
                                           .height = screenSize,
                                           .format = Format::G16R16F,
                                           .systemMemory = true});
        device->getRenderTargetData(target.surface(0, 0), copy.get());
        int32_t pitch = 0, slicePitch = 0;
        const auto* texels = static_cast<const uint8_t*>(copy->lock(0, 0, pitch, slicePitch));
        uint16_t halves[2] = {};
        // Row 8, column 8, at 4 bytes a texel: offset 8 * pitch + 32. The pitch is used because
        // rows may be padded. If the lock gives null, both halves stay 0 and the caller's
        // comparison fails.
        if (texels) std::memcpy(halves, texels + (screenSize / 2) * pitch + (screenSize / 2) * 4, 4);
        copy->unlock(0, 0);
        return {halves[0], halves[1]};
    }

    // The device is given raw pointers, so the shaders are kept here beyond the draw. When the
    // vector grows it moves the owning pointers, not the shaders themselves.
    std::vector<std::unique_ptr<Shader>> shaders;
};

}  // namespace

TEST_F(GLFramebufferCacheTest, EachPairHasOneFramebufferUntilASurfaceGoes) {
    GLFramebufferCache cache;
    auto colour = texture(Format::A8R8G8B8, TextureUsage::RenderTarget);
    auto other = texture(Format::A8R8G8B8, TextureUsage::RenderTarget);
    auto depth = texture(Format::D16, TextureUsage::DepthStencil);

    const GLuint first = cache.framebuffer(surfaceOf(*colour), surfaceOf(*depth));
    EXPECT_EQ(cache.framebuffer(surfaceOf(*colour), surfaceOf(*depth)), first);
    EXPECT_NE(cache.framebuffer(surfaceOf(*other), surfaceOf(*depth)), first);
    EXPECT_NE(cache.framebuffer(surfaceOf(*colour), nullptr), first);
    EXPECT_NE(cache.framebuffer(nullptr, surfaceOf(*depth)), first);
    // The pairs are colour with depth, other with depth, colour alone and depth alone; the
    // repeated request added none.
    EXPECT_EQ(cache.size(), 4u);

    // The depth texture was in three of them.
    depth.reset();
    // Nobody tells the cache that the texture went: it has to learn this from the surface's end.
    // Only the framebuffer of colour alone is left, 4 - 3 = 1.
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(GLFramebufferCacheTest, AnIncompletePairIsAnErrorNamingItsSurfaces) {
    GLFramebufferCache cache;
    auto compressed = texture(Format::DXT1, TextureUsage::Plain);
    auto depth = texture(Format::D16, TextureUsage::DepthStencil);
    try {
        cache.framebuffer(surfaceOf(*compressed), surfaceOf(*depth));
        FAIL() << "a compressed colour surface cannot be drawn to";
    } catch (const Base::Errors::Simple& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("colour DXT1 16x16"), std::string::npos) << message;
        EXPECT_NE(message.find("depth D16 16x16"), std::string::npos) << message;
    }
    // The failed pair must not stay behind as an entry, or a later request could be given an
    // incomplete framebuffer.
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(GLFramebufferCacheTest, ATargetMadeWhereAnOldOneWasIsDrawnToItself) {
    // Each round's target dies at the end of the round, so the second may be given the place of
    // the first. If the framebuffer of the dead one were still used, the green clear would miss
    // the new target.
    for (uint32_t colour : {0xffff0000u, 0xff00ff00u}) {
        auto target = texture(Format::A8R8G8B8, TextureUsage::RenderTarget);
        device->setRenderTarget(0, target->surface(0, 0));
        device->clear(ClearTarget, colour, 1, 0);
        for (uint32_t texel : device->readPixels(target->surface(0, 0))) ASSERT_EQ(texel, colour);
        // The target is unset before it is destroyed at the closing brace.
        device->setRenderTarget(0, device->backBuffer());
    }
}

// The pixel shader's second output goes to render target 1, in that target's own format; once
// target 1 is unset, draws reach target 0 alone.
TEST_F(GLFramebufferCacheTest, OneDrawWritesTwoTargetsOfTheirOwnFormats) {
    auto colour = texture(Format::A8R8G8B8, TextureUsage::RenderTarget);
    auto pair = texture(Format::G16R16F, TextureUsage::RenderTarget);
    device->setRenderTarget(0, colour->surface(0, 0));
    device->setRenderTarget(1, pair->surface(0, 0));
    device->clear(ClearTarget, 0, 1, 0);
    // Both values of the second output are exact as half floats. 3.5 is 1.75 * 2, so the exponent
    // is 1 + 15 = 16 and the fraction 0.75 * 1024 = 0x300, giving 0x4300. -0.125 is -1 * 2^-3, so
    // the sign bit and exponent 12 give 0xb000.
    drawQuad("layout(location = 0) out vec4 colour;\n"
             "layout(location = 1) out vec4 pair;\n"
             "void main() {\n"
             "    colour = vec4(1.0, 0.5, 0.0, 1.0);\n"
             "    pair = vec4(3.5, -0.125, 0.0, 1.0);\n"
             "}\n");
    device->setRenderTarget(1, nullptr);
    const uint32_t drawn = device->readPixels(colour->surface(0, 0))[screenSize * screenSize / 2 + screenSize / 2];
    // Green is masked out here and checked apart with a tolerance, because 0.5 * 255 = 127.5 may
    // round either way.
    EXPECT_EQ(drawn & 0xffff00ffu, 0xffff0000u) << std::hex << drawn;
    EXPECT_NEAR(int((drawn >> 8) & 0xff), 128, 1) << std::hex << drawn;
    // 3.5 and -0.125 as half floats.
    EXPECT_EQ(halvesAtMiddle(*pair), std::make_pair(uint16_t(0x4300), uint16_t(0xb000)));

    drawQuad("out vec4 colour;\nvoid main() { colour = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    EXPECT_EQ(device->readPixels(colour->surface(0, 0))[0], 0xff0000ffu);
    // The second draw came after target 1 was unset, so the halves of the first draw must still be
    // there.
    EXPECT_EQ(halvesAtMiddle(*pair), std::make_pair(uint16_t(0x4300), uint16_t(0xb000)));
}
