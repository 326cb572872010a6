/*
 * Drives the renderer on a real GL context and reads pixels back to see what it drew. One test
 * clears nested render targets and checks that each clear stayed on its own target; the other
 * sends a camera matrix and a colour through named globals into shader registers and draws a
 * triangle in both windings. Globals must be set before they are sent, and shaders and registers
 * before the draw.
 */
#include "render/RENDER.h"
#include "render/ShaderGlobals.h"
#include "support/DeviceTexture.h"
#include "support/GLRenderDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace {

constexpr int32_t screenSize = 64;

// The render device on a real GL context (Mesa under the offscreen SDL driver in the suite).
class GLDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        // If no renderer could be opened, device stays null.
        if (!render) return;
        device = render->device();
    }

    void TearDown() override {
        // Targets and shaders live on the device, so they are released before the context closes.
        targets.clear();
        shaders.clear();
        gl.close();
    }

    Base::RCRef<IResTexture> target() {
        targets.push_back(makeTarget(*device, 16));
        return targets.back();
    }

    // Position times the matrix in registers 0..3; the colour in pixel register 0.
    void useFlatColourShaders() {
        shaders.push_back(device->createVertexShader(
            "layout(location = ATTR_POSITION) in vec3 position;\n"
            "void main() {\n"
            "    vec4 p = vec4(position, 1.0);\n"
            "    gl_Position = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));\n"
            "}\n"));
        shaders.push_back(device->createPixelShader(
            "out vec4 colour;\n"
            "void main() { colour = pc[0]; }\n"));
        // The indices are fixed, so this helper is meant to be called once per test: a second call
        // would bind the first pair again.
        device->setVertexShader(shaders[0].get());
        device->setPixelShader(shaders[1].get());
        device->setFvf(Platform::Fvf::Xyz);
        // Three floats of four bytes, matching the bare positions passed to drawUP.
        render->setVertexStride(12);
    }

    void sendGlobal(const char* name, uint32_t registerCount, bool pixel) {
        // Room for four registers, enough for one matrix; registerCount must not exceed 4.
        float registers[4][4] = {};
        ShaderGlobals::toRegisters(*ShaderGlobals::instance().bind(Base::Name(name)), registers,
                                   registerCount);
        if (pixel)
            device->setPixelShaderConstants(0, &registers[0][0], registerCount);
        else
            device->setVertexShaderConstants(0, &registers[0][0], registerCount);
    }

    uint32_t pixel(int32_t x, int32_t y) {
        return device->readPixels(device->backBuffer())[size_t(y * screenSize + x)];
    }

    GLRenderDevice gl;
    RENDER* render = nullptr;
    Platform::GraphicsDevice* device = nullptr;
    std::vector<Base::RCRef<IResTexture>> targets;
    std::vector<std::unique_ptr<Platform::Shader>> shaders;
};

}  // namespace

TEST_F(GLDeviceTest, ClearingTargetsOnTheStackFillsEachOne) {
    render->beginFrame();
    Base::RCRef<IResTexture> first = target(), second = target();
    render->pushRenderTarget(first, 0);
    render->clear(0xffff0000);
    render->pushRenderTarget(second, 0);
    render->clear(0xff00ff00);
    render->popRenderTarget();
    // Back on the first target, the viewport is its size again: only it changes.
    render->clear(0xff0000ff);
    render->popRenderTarget();

    for (uint32_t texel : device->readPixels(first->getSurface(0, 0))) ASSERT_EQ(texel, 0xff0000ffu);
    for (uint32_t texel : device->readPixels(second->getSurface(0, 0))) ASSERT_EQ(texel, 0xff00ff00u);
    // Neither target's clears may reach the back buffer, which still shows its own background
    // colour.
    for (uint32_t texel : device->readPixels(device->backBuffer())) ASSERT_EQ(texel, 0x00204080u);
    render->endFrame();
}

TEST_F(GLDeviceTest, ATriangleAppearsWhereTheCameraSaysAndBackFacesAreCulled) {
    useFlatColourShaders();
    // A quarter-turn field of view sees from -10 to 10 at depth 10, so on 64 pixels one unit is
    // 3.2 pixels: x = 1 to 9 falls on about 35 to 61.
    render->setCamera(float(std::numbers::pi / 2), 1, 100, Matrix4::identity);
    Matrix4 view, projection;
    render->setGlobalMatrix(Base::Name("GLDeviceTest.viewProjection"),
                            render->getTransform(view, 1) * render->getTransform(projection, 2));
    // The zero given last comes out as blue: the drawn pixel reads 0xffffff00, with alpha, red and
    // green full.
    render->setGlobalVector4(Base::Name("GLDeviceTest.colour"), 1.0f, 1.0f, 1.0f, 0.0f);
    // The registers receive a copy of the current values, so changing a global later would need
    // another send.
    sendGlobal("GLDeviceTest.viewProjection", 4, false);
    sendGlobal("GLDeviceTest.colour", 1, true);

    // At depth 10, x and y from 1 to 9: the upper right quarter of the screen, clockwise there.
    const float clockwise[9] = {1, 1, 10, 1, 9, 10, 9, 1, 10};
    // The same corners with the last two swapped, so just the winding differs.
    const float counterClockwise[9] = {1, 1, 10, 9, 1, 10, 1, 9, 10};

    render->beginFrame();
    render->drawUP(0, 1, clockwise);
    render->endFrame();
    EXPECT_EQ(pixel(40, 20), 0xffffff00u);  // inside: opaque yellow
    EXPECT_EQ(pixel(20, 40), 0x00204080u);  // lower left: untouched
    // Together with the two pixels around it, this covers the other three quarters, so a mirrored
    // or flipped picture fails.
    EXPECT_EQ(pixel(40, 40), 0x00204080u);
    EXPECT_EQ(pixel(20, 20), 0x00204080u);

    render->beginFrame();
    render->drawUP(0, 1, counterClockwise);
    render->endFrame();
    // The background is back where the first frame was yellow, so the new frame was cleared and
    // the reversed triangle drew nothing.
    EXPECT_EQ(pixel(40, 20), 0x00204080u);
}
