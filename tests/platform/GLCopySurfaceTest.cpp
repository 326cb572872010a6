#include "support/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Platform;

constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t blue = 0xFF0000FF;
constexpr uint32_t green = 0xFF00FF00;

class GLCopySurfaceTest : public GLDeviceFixture {
protected:
    void SetUp() override {
        openDevice(8);
        // Targets larger than the back buffer's depth surface: a framebuffer draws only where
        // all its attachments reach.
        if (device) device->setDepthStencilSurface(nullptr);
    }

    std::unique_ptr<Texture> target(int32_t size) {
        return device->createTexture({.width = size,
                                      .height = size,
                                      .format = Format::A8R8G8B8,
                                      .usage = TextureUsage::RenderTarget});
    }

    void fill(Texture& texture, uint32_t colour) {
        device->setRenderTarget(0, texture.surface(0, 0));
        device->setViewport({0, 0, uint32_t(texture.surface(0, 0)->width()),
                             uint32_t(texture.surface(0, 0)->height()), 0, 1});
        device->clear(ClearTarget, colour, 1, 0);
    }

    bool allOf(Texture& texture, uint32_t colour) {
        const std::vector<uint32_t> pixels = device->readPixels(texture.surface(0, 0));
        return !pixels.empty() &&
               std::ranges::all_of(pixels, [&](uint32_t pixel) { return pixel == colour; });
    }
};

}  // namespace

// The copy is whole even while a smaller target with the scissor test is bound, and the draws
// after it go to the bound target again.
TEST_F(GLCopySurfaceTest, TheWholeSurfaceIsCopiedAndTheBoundTargetKept) {
    auto source = target(32), copy = target(32), small = target(8);
    fill(*source, red);
    fill(*copy, green);
    fill(*small, green);
    // A draw with the scissor test on leaves it on, cutting to the small target.
    device->setRenderState(RenderState::ScissorTestEnable, 1);
    device->setRenderState(RenderState::CullMode, CullNone);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setFvf(Fvf::XyzRhw);
    const float corners[3][4] = {{0, 0, 0.5f, 1}, {1, 0, 0.5f, 1}, {0, 1, 0.5f, 1}};
    device->drawPrimitiveUP(PrimitiveType::TriangleList, 1, corners, sizeof corners[0]);

    device->copySurface(source->surface(0, 0), copy->surface(0, 0));
    device->clear(ClearTarget, blue, 1, 0);

    EXPECT_TRUE(allOf(*copy, red));
    EXPECT_TRUE(allOf(*small, blue));
    EXPECT_TRUE(allOf(*source, red));
}

TEST_F(GLCopySurfaceTest, SurfacesOfAnotherSizeOrADepthSurfaceAreLeftAlone) {
    auto source = target(32), other = target(16);
    auto depth = device->createTexture(
        {.width = 32, .height = 32, .format = Format::D16, .usage = TextureUsage::DepthStencil});
    fill(*source, red);
    fill(*other, green);
    device->copySurface(source->surface(0, 0), other->surface(0, 0));
    device->copySurface(depth->surface(0, 0), source->surface(0, 0));
    EXPECT_TRUE(allOf(*other, green));
    EXPECT_TRUE(allOf(*source, red));
}
