#include "core/base/Errors.h"
#include "platform/GLFramebufferCache.h"
#include "platform/GLResources.h"
#include "support/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

    static const GLSurface* surfaceOf(Texture& texture) {
        return static_cast<const GLSurface*>(texture.surface(0, 0));
    }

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
    EXPECT_EQ(cache.size(), 4u);

    // The depth texture was in three of them.
    depth.reset();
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
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(GLFramebufferCacheTest, ATargetMadeWhereAnOldOneWasIsDrawnToItself) {
    for (uint32_t colour : {0xffff0000u, 0xff00ff00u}) {
        auto target = texture(Format::A8R8G8B8, TextureUsage::RenderTarget);
        device->setRenderTarget(0, target->surface(0, 0));
        device->clear(ClearTarget, colour, 1, 0);
        for (uint32_t texel : device->readPixels(target->surface(0, 0))) ASSERT_EQ(texel, colour);
        device->setRenderTarget(0, device->backBuffer());
    }
}
