/*
 * Checks when the device calls glFlush by itself during long runs of draws. A counter takes the
 * place of the flush entry in the GL function table while a test draws known numbers of triangles,
 * and the total is then compared with the expected one. The count belongs to a render target, so
 * the order of binding, counting and drawing matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/GLFunctions.h"
#include "support/GLDeviceFixture.h"

namespace {

using namespace Platform;

// A plain global, because the GL table holds a bare function pointer that cannot carry an object.
int flushes = 0;
void APIENTRY countFlush() { ++flushes; }

// Counts the device's flushes for as long as it lives.
class FlushCounter {
public:
    // Starts from zero and does not pass calls on to the real function. Only one counter may be
    // alive at a time, since they share the total.
    FlushCounter() : real_(gl.Flush) {
        flushes = 0;
        gl.Flush = countFlush;
    }
    ~FlushCounter() { gl.Flush = real_; }
    FlushCounter(const FlushCounter&) = delete;
    FlushCounter& operator=(const FlushCounter&) = delete;

private:
    PFNGLFLUSHPROC real_;
};

class GLFlushTest : public GLDeviceFixture {
protected:
    void SetUp() override {
        openDevice(16);
        if (!device) return;
        device->setRenderState(RenderState::CullMode, CullNone);
        device->setRenderState(RenderState::ZEnable, 0);
        device->setFvf(Fvf::XyzRhw);
    }

    // That many one-pixel triangles in one draw.
    void drawTriangles(uint32_t count) {
        std::vector<float> corners;
        for (uint32_t i = 0; i < count; ++i)
            for (float corner : {0.0f, 1.0f, 2.0f})
                corners.insert(corners.end(), {corner, 1, 0.5f, 1});
        // The stride of 16 is four floats, matching the XyzRhw format set in SetUp.
        device->drawPrimitiveUP(PrimitiveType::TriangleList, count, corners.data(), 16);
    }
};

}  // namespace

// The software rasteriser starts on a target's draws only once they are flushed: a long pass is
// sent in pieces so that it shades the first while the rest is still being drawn.
TEST_F(GLFlushTest, ATargetsDrawsAreFlushedInPiecesOfFifteenHundredTriangles) {
    struct Case {
        std::initializer_list<uint32_t> draws;
        int flushes;
    };
    // 1499 stays below the limit and 1500 reaches it. A single draw of 4000 is not split, so it
    // gives one flush. In the last case the count restarts after 1600, otherwise the third draw
    // would flush too.
    const Case cases[] = {
        {{1000}, 0}, {{1499}, 0}, {{1000, 600}, 1},
        {{1500}, 1}, {{4000}, 1}, {{1000, 600, 1000, 600}, 2},
    };
    for (const Case& c : cases) {
        auto target = device->createTexture({.width = 16,
                                             .height = 16,
                                             .format = Format::A8R8G8B8,
                                             .usage = TextureUsage::RenderTarget});
        device->setRenderTarget(0, target->surface(0, 0));
        // Created after the target is bound, so a flush made by the switch would not be counted.
        FlushCounter counter;
        for (uint32_t draw : c.draws) drawTriangles(draw);
        EXPECT_EQ(flushes, c.flushes)
            << "first draw " << *c.draws.begin() << ", draws " << c.draws.size();
        // The target is destroyed at the end of the pass, so the back buffer is bound again first.
        device->setRenderTarget(0, device->backBuffer());
    }
}

TEST_F(GLFlushTest, AnotherTargetStartsItsOwnCount) {
    auto target = device->createTexture({.width = 16,
                                         .height = 16,
                                         .format = Format::A8R8G8B8,
                                         .usage = TextureUsage::RenderTarget});
    FlushCounter counter;
    drawTriangles(1000);
    device->setRenderTarget(0, target->surface(0, 0));
    // 2000 triangles in all, but 1000 on each target. The counter was alive during the switch, so
    // the switch itself must not flush either.
    drawTriangles(1000);
    EXPECT_EQ(flushes, 0);
    device->setRenderTarget(0, device->backBuffer());
}
