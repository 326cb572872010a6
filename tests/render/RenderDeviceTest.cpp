/*
 * Drives the renderer on a null device and compares the calls that the device recorded, as text,
 * with the expected ones. The fixture installs a factory for the null system, creates a device
 * with the wanted options and forgets the calls made so far, so that a test sees what its own
 * steps caused. Covered are the target stacks, the opening and closing of scenes, transforms, draw
 * calls, clearing, the hardware level, device creation and its failure, wireframe and visibility.
 * The renderer is a single shared instance, so tests that need several devices must release it and
 * destroy it between them.
 */
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "support/DeviceTexture.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

using Platform::NullDevice;
using Platform::NullGraphicsSystem;
using Platform::NullSystemOptions;

namespace {

// Wraps the string in a list of one variant, the form in which the fixture passes a setting.
Base::VariantList text(const std::string& value) {
    Base::Variant variant;
    variant.setString(value);
    return {variant};
}

class RenderDeviceTest : public testing::Test {
public:
    RenderDeviceTest() : savedCaps_(Settings::instance().get("CAPS", "display")) {}

    // The textures are let go before the device they were made on, and the device before the
    // instance. Tests that destroyed the instance themselves leave render null.
    ~RenderDeviceTest() override {
        targets.clear();
        if (render) render->releaseDevice();
        RENDER::destroyInstance();
        RENDER::setSystemFactory(nullptr);
        Settings::instance().set("display", "CAPS", savedCaps_);
    }

    // The defaults give a 640x480 full-screen device with 32-bit colour. A test can call this
    // again after it has released the device and destroyed the instance.
    void start(NullSystemOptions options = {}, int32_t width = 640, int32_t height = 480,
               bool bpp32 = true, bool windowed = false, const std::string& caps = "SM2") {
        Settings::instance().set("display", "CAPS", text(caps));
        // The options are copied into the lambda because the factory stays installed after start
        // returns. system is a plain pointer taken before ownership passes to the caller, so it is
        // valid only while the renderer keeps that object.
        RENDER::setSystemFactory([this, options](Platform::Window*) {
            auto made = std::make_unique<NullGraphicsSystem>(options);
            system = made.get();
            return made;
        });
        render = RENDER::instance();
        render->createDevice(width, height, bpp32, windowed, nullptr);
        device = dynamic_cast<NullDevice*>(render->device());
        ASSERT_NE(device, nullptr);
        // Only the device's list is cleared. The system keeps its own list, which is why tests can
        // still find placeWindow and createDevice there.
        device->clearCalls();
    }

    // Makes a 16-texel target and keeps a reference in targets until the fixture or the test
    // clears it. The device names textures in order of creation, so the first one is tex1.
    Base::RCRef<IResTexture> target(Platform::Format format = Platform::Format::A8R8G8B8,
                                    Platform::TextureKind kind = Platform::TextureKind::Flat) {
        targets.push_back(makeTarget(*device, 16, format, kind));
        return targets.back();
    }

    // The recorded calls that start with one of the prefixes.
    std::vector<std::string> calls(const std::vector<std::string>& prefixes) const {
        // A call is added once for each prefix it matches, so prefixes that overlap would list it
        // twice.
        std::vector<std::string> kept;
        for (const std::string& call : device->calls())
            for (const std::string& prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) kept.push_back(call);
        return kept;
    }

    RENDER* render = nullptr;
    NullDevice* device = nullptr;
    NullGraphicsSystem* system = nullptr;
    std::vector<Base::RCRef<IResTexture>> targets;

private:
    Base::VariantList savedCaps_;
};

}  // namespace

TEST_F(RenderDeviceTest, TargetStacksSendTheTopEntryOrTheDefaults) {
    struct Case {
        const char* name;
        std::function<void(RenderDeviceTest&)> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"push then pop restores the back buffer",
         [](RenderDeviceTest& t) {
             t.render->pushRenderTarget(t.target(), 0);
             t.render->popRenderTarget();
         },
         {"SetRenderTarget(0, tex1)", "SetRenderTarget(0, backbuffer)"}},
        {"pop returns to the entry below",
         [](RenderDeviceTest& t) {
             // Popping sends the entry underneath again, so tex1 is recorded both before and after
             // tex2.
             t.render->pushRenderTarget(t.target(), 0);
             t.render->pushRenderTarget(t.target(), 0);
             t.render->popRenderTarget();
         },
         {"SetRenderTarget(0, tex1)", "SetRenderTarget(0, tex2)", "SetRenderTarget(0, tex1)"}},
        {"set replaces the top",
         [](RenderDeviceTest& t) {
             // setRenderTarget overwrites the top entry without adding one. A single pop therefore
             // empties the stack and leads to the back buffer, not to tex1.
             t.render->pushRenderTarget(t.target(), 0);
             t.render->setRenderTarget(t.target(), 0);
             t.render->popRenderTarget();
         },
         {"SetRenderTarget(0, tex1)", "SetRenderTarget(0, tex2)",
          "SetRenderTarget(0, backbuffer)"}},
        {"a cube face is the entry's face",
         [](RenderDeviceTest& t) {
             // The record tex1.0.3 names level 0 and face 3 of the first texture.
             t.render->pushRenderTarget(
                 t.target(Platform::Format::A8R8G8B8, Platform::TextureKind::Cube), 3);
         },
         {"SetRenderTarget(0, tex1.0.3)"}},
        {"depth push and pop restore the default depth surface",
         [](RenderDeviceTest& t) {
             t.render->pushDepthTarget(t.target(Platform::Format::D24S8));
             t.render->popDepthTarget();
         },
         {"SetDepthStencilSurface(tex1)", "SetDepthStencilSurface(depthbuffer)"}},
        {"a null depth entry draws without depth",
         [](RenderDeviceTest& t) {
             // A null entry is an entry of its own and turns depth off. The default depth surface
             // comes back only when the stack is empty.
             t.render->pushDepthTarget(t.target(Platform::Format::D16));
             t.render->setDepthTarget(nullptr);
             t.render->popDepthTarget();
         },
         {"SetDepthStencilSurface(tex1)", "SetDepthStencilSurface(null)",
          "SetDepthStencilSurface(depthbuffer)"}},
        {"unbalanced pops keep the defaults",
         [](RenderDeviceTest& t) {
             // Popping an empty stack is allowed and sends the default once more.
             t.render->popRenderTarget();
             t.render->popDepthTarget();
         },
         {"SetRenderTarget(0, backbuffer)", "SetDepthStencilSurface(depthbuffer)"}},
    };
    for (const Case& testCase : cases) {
        // Each case gets its own device, so the texture names start at tex1 again and no stack
        // entry is left from the case before.
        start();
        testCase.steps(*this);
        EXPECT_EQ(calls({"SetRenderTarget", "SetDepthStencilSurface"}), testCase.expected)
            << testCase.name;
        targets.clear();
        render->releaseDevice();
        RENDER::destroyInstance();
    }
    // The last round destroyed the instance that render pointed to, and the null tells the
    // destructor to leave it alone.
    render = nullptr;
}

TEST_F(RenderDeviceTest, DrawsOpenTheSceneLazilyAndTargetChangesCloseIt) {
    start();
    // A frame without a draw still clears and presents, but opens no scene.
    render->beginFrame();
    render->endFrame();
    EXPECT_EQ(calls({"Clear", "BeginScene", "EndScene", "Present"}),
              (std::vector<std::string>{"Clear(7, 0x00204080, 1, 0)", "Present()"}));

    device->clearCalls();
    const float vertices[9] = {};
    render->beginFrame();
    // The first draw opens the scene and the second one uses it. Changing the target closes it
    // before SetRenderTarget is sent, the next draw opens another, and endFrame closes that one
    // before Present.
    render->drawUP(0, 1, vertices);
    render->drawUP(0, 1, vertices);
    render->pushRenderTarget(target(), 0);
    render->drawUP(0, 1, vertices);
    render->endFrame();
    EXPECT_EQ(calls({"BeginScene", "EndScene", "SetRenderTarget", "Present"}),
              (std::vector<std::string>{"BeginScene()", "EndScene()", "SetRenderTarget(0, tex1)",
                                        "BeginScene()", "EndScene()", "Present()"}));
    EXPECT_TRUE(render->sceneClosed());
}

TEST_F(RenderDeviceTest, TargetChangesSendTheKeptViewAndProjectionAgain) {
    start();
    Matrix4 view;
    // Matrices are recorded row by row, so m[3][2] appears as the fifteenth number. Transform code
    // 1 reaches the device as 2.
    view.m[3][2] = 5.0f;
    render->setTransform(1, view);
    device->clearCalls();
    // Even a null depth target counts as a change of target. Both matrices are sent again,
    // including the projection, which was not set here and goes out as identity.
    render->pushDepthTarget(nullptr);
    EXPECT_EQ(calls({"SetTransform"}),
              (std::vector<std::string>{"SetTransform(2, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1)",
                                        "SetTransform(3, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"}));
}

TEST_F(RenderDeviceTest, DrawCallsMapPrimitiveCodesAndUseTheVertexStride) {
    start();
    render->setVertexStride(24);
    const uint16_t indices[6] = {};
    const float vertices[24] = {};
    render->drawUP(0, 2, vertices);
    render->drawUP(1, 2, vertices);
    // The device receives the primitive type, lowest vertex 0, 4 vertices, 3 primitives and the
    // stride. The arrays fit this call: 3 primitives use the 6 indices, and 4 vertices of 24 bytes
    // fill the 24 floats.
    render->drawIndexedUP(2, 3, indices, 4, vertices);
    // The arguments reach the device in another order: 10 is the base vertex, 6 the first index, 5
    // the number of primitives and 40 the number of vertices. Primitive code 3 becomes 1, just as
    // 0 becomes 4 and 1 becomes 6 above, while 2 and 5 stay as they are.
    render->drawIndexed(3, 10, 6, 5, 40);
    render->drawIndexed(5, 0, 0, 2, 4);
    EXPECT_EQ(calls({"Draw"}), (std::vector<std::string>{
                                   "DrawPrimitiveUP(4, 2, 24)",
                                   "DrawPrimitiveUP(6, 2, 24)",
                                   "DrawIndexedPrimitiveUP(2, 0, 4, 3, 24)",
                                   "DrawIndexedPrimitive(1, 10, 0, 40, 6, 5)",
                                   "DrawIndexedPrimitive(5, 0, 0, 4, 0, 2)",
                               }));
}

TEST_F(RenderDeviceTest, ClearFillsTheCurrentTargetAndDepth) {
    // The target is kept small because its pixels are read back one by one. (7, 3) is the last
    // pixel of an 8x4 surface.
    start({}, 8, 4);
    render->beginFrame();
    for (uint32_t pixel : device->readPixels(device->backBuffer())) ASSERT_EQ(pixel, 0x00204080u);
    EXPECT_EQ(NullDevice::depthAt(device->depthStencilSurface(), 7, 3), 1.0f);

    Base::RCRef<IResTexture> texture = target();
    render->pushRenderTarget(texture, 0);
    render->clear(0xff112233);
    for (uint32_t pixel : device->readPixels(texture->getSurface(0, 0)))
        ASSERT_EQ(pixel, 0xff112233u);
    // The back buffer still has the colour from beginFrame, which shows that clear touched only
    // the pushed target.
    EXPECT_EQ(device->readPixels(device->backBuffer()).front(), 0x00204080u);
}

TEST_F(RenderDeviceTest, HardwareLevelComesFromTheSettingOrTheDeviceCaps) {
    using Platform::Format;
    using Platform::TextureDesc;
    using Platform::TextureKind;
    // Builds a support test that refuses the listed pairs of format and kind and accepts
    // everything else. The list is copied into the result, which outlives this call.
    auto without = [](std::vector<std::pair<Format, TextureKind>> missing) {
        return [missing](const TextureDesc& desc) {
            for (const auto& [format, kind] : missing)
                if (desc.format == format && desc.kind == kind) return false;
            return true;
        };
    };
    struct Case {
        const char* setting;
        Platform::DeviceCaps caps;
        std::function<bool(const TextureDesc&)> supports;
        int32_t level;
    };
    const Platform::DeviceCaps full{0xfffe0200, 0xffff0200, 8};
    // FFP, SM1, SM2 and XBOX fix the level whatever the device can do, so SM2 gives 2 even with
    // caps of zero. Other settings go by the caps. The name is matched by case: "sm2" with a third
    // cap of 4 gives 0, where "SM2" would give 2. Without A16B16G16R16 the level stays 2, but
    // without the cube form of both that format and A16B16G16R16F it drops to 0, so either one is
    // enough.
    const std::vector<Case> cases = {
        {"FFP", full, nullptr, 0},
        {"SM1", {0, 0, 1}, nullptr, 1},
        {"SM2", {0, 0, 1}, nullptr, 2},
        {"XBOX", full, nullptr, 3},
        {"auto", full, nullptr, 2},
        {"", {0xfffe0200, 0xffff0104, 8}, nullptr, 0},
        {"sm2", {0xfffe0200, 0xffff0200, 4}, nullptr, 0},
        {"auto", full, without({{Format::L16, TextureKind::Flat}}), 0},
        {"auto", full, without({{Format::G16R16F, TextureKind::Flat}}), 0},
        {"auto", full, without({{Format::A16B16G16R16, TextureKind::Flat},
                                {Format::A16B16G16R16, TextureKind::Cube}}), 2},
        {"auto", full, without({{Format::A16B16G16R16, TextureKind::Cube},
                                {Format::A16B16G16R16F, TextureKind::Cube}}), 0},
    };
    for (const Case& testCase : cases) {
        NullSystemOptions options;
        options.device.caps = testCase.caps;
        options.device.supports = testCase.supports;
        start(options, 640, 480, true, false, testCase.setting);
        EXPECT_EQ(render->getCapsLevel(), testCase.level) << "setting \"" << testCase.setting << '"';
        render->releaseDevice();
        RENDER::destroyInstance();
    }
    render = nullptr;
}

TEST_F(RenderDeviceTest, DeviceCreationClampsToTheScreenAndCentresTheWindow) {
    NullSystemOptions options;
    options.desktop = {800, 600, Platform::Format::A8R8G8B8};
    // The requested 1024x768 is larger than the 800x600 desktop, so both the window and the
    // reported size shrink to it.
    start(options, 1024, 768, true, false);
    EXPECT_EQ(system->calls().front(), "placeWindow(0, 0, 800, 600)");
    EXPECT_EQ(render->getWidth(), 800.0f);
    EXPECT_EQ(render->getHeight(), 600.0f);
    const Platform::PresentParameters& full = device->presentParameters();
    EXPECT_EQ(full.backBufferFormat, Platform::Format::A8R8G8B8);
    EXPECT_EQ(full.depthStencilFormat, Platform::Format::D24S8);
    EXPECT_EQ(full.backBufferCount, 2);
    // Render states are 32-bit integers, so a float state is kept as its bit pattern and has to be
    // compared as one.
    EXPECT_EQ(device->renderState(Platform::RenderState::PointSizeMax),
              std::bit_cast<uint32_t>(256.0f));
    EXPECT_EQ(device->renderState(Platform::RenderState::PointSpriteEnable), 1u);
    // The first device has to be gone before start can build another with a different desktop. The
    // reference in full belongs to that device and must not be used after this.
    render->releaseDevice();
    RENDER::destroyInstance();

    options.desktop = {1920, 1080, Platform::Format::R5G6B5};
    start(options, 640, 480, true, true);
    // Centring gives (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
    EXPECT_EQ(system->calls().front(), "placeWindow(640, 300, 640, 480)");
    const Platform::PresentParameters& windowed = device->presentParameters();
    // A windowed device takes the format of the desktop. 32-bit colour was asked for, yet the back
    // buffer is R5G6B5, the depth format is D16 and bpp32() reports false.
    EXPECT_EQ(windowed.backBufferFormat, Platform::Format::R5G6B5);
    EXPECT_EQ(windowed.depthStencilFormat, Platform::Format::D16);
    EXPECT_EQ(windowed.backBufferCount, 1);
    EXPECT_TRUE(windowed.presentImmediately);
    EXPECT_FALSE(render->bpp32());
}

TEST_F(RenderDeviceTest, ADeviceThatCannotBeMadeIsAClearError) {
    NullSystemOptions options;
    options.failHardwareDevice = true;
    // start still succeeds, because the renderer falls back to a software device when the hardware
    // one fails.
    start(options);
    EXPECT_EQ(system->calls(), (std::vector<std::string>{"placeWindow(640, 300, 640, 480)",
                                                         "createDevice(hardware)",
                                                         "createDevice(software)"}));
    render->releaseDevice();

    options.failSoftwareDevice = true;
    // The instance stays and only the factory is replaced, so the next createDevice works with a
    // system on which both kinds of device fail.
    RENDER::setSystemFactory([options](Platform::Window*) {
        return std::make_unique<NullGraphicsSystem>(options);
    });
    try {
        render->createDevice(1024, 768, true, false, nullptr);
        // FAIL returns from the test and does not throw, so the handler below sees only errors
        // from createDevice.
        FAIL() << "no error";
    } catch (const Base::Errors::Simple& error) {
        // The message has to carry both the requested size and the reason given by the system.
        std::string message = error.what();
        EXPECT_NE(message.find("1024x768"), std::string::npos) << message;
        EXPECT_NE(message.find("told to fail"), std::string::npos) << message;
    }
    // After the failure there is no device, and beginFrame reports that with an error of its own.
    EXPECT_EQ(render->device(), nullptr);
    EXPECT_THROW(render->beginFrame(), Base::Errors::Simple);
}

TEST_F(RenderDeviceTest, WireframeLastsWhileTheActionIsHeld) {
    start();
    float held = 0.0f;
    // held is captured by reference, so each value set in the loop is what the next beginFrame
    // reads. No frame may begin once held has gone out of scope.
    render->setInputAxisSource([&held](const Base::Name& action) {
        return action == Base::Name("wireFrame") ? held : 0.0f;
    });
    // The value changes twice, at the second and at the fourth frame, so two state calls are
    // expected. Frames in which it stays the same send nothing.
    const float heldPerFrame[] = {0, 1, 1, 0, 0};
    for (float value : heldPerFrame) {
        held = value;
        render->beginFrame();
    }
    EXPECT_EQ(calls({"SetRenderState"}), (std::vector<std::string>{"SetRenderState(8, 0x00000002)",
                                                                   "SetRenderState(8, 0x00000003)"}));
    EXPECT_FALSE(render->wireframeOn());
}

TEST_F(RenderDeviceTest, KeptTransformsFrustumAndViewport) {
    start();
    Matrix4 texture;
    texture.m[0][0] = 2.0f;
    // Transform code 4 reaches the device as 17 and can be read back from the renderer.
    render->setTransform(4, texture);
    Matrix4 out;
    EXPECT_EQ(render->getTransform(out, 4).m[0][0], 2.0f);
    EXPECT_EQ(calls({"SetTransform"}).front().rfind("SetTransform(17, 2 ", 0), 0u);
    // Code 11 is not kept: the matrix set here has 2 in its first element, but reading it back
    // gives the 1 of an identity matrix.
    render->setTransform(11, texture);
    EXPECT_EQ(render->getTransform(out, 11).m[0][0], 1.0f);

    // Until the planes are set they exclude nothing, so even a point a million units away is
    // visible.
    EXPECT_TRUE(render->isSphereVisible(1e6f, 0, 0, 0));
    // A sphere is hidden when normal · centre - d is less than minus its radius. With this plane,
    // x = 7 gives -7 + 5 = -2, below -1, so it is hidden; x = 5.5 gives -0.5, so the sphere still
    // reaches inside and is visible.
    render->getFrustumPlanes()[2] = {-1, 0, 0, -5};
    EXPECT_FALSE(render->isSphereVisible(7, 0, 0, 1));
    EXPECT_TRUE(render->isSphereVisible(5.5f, 0, 0, 1));

    render->setCamera(1.5f, 1, 100, Matrix4::identity);
    EXPECT_EQ(calls({"SetViewport"}).back(), "SetViewport(0, 0, 640, 480, 0, 1)");
    render->pushRenderTarget(target(), 0);
    // setCamera sets the viewport to the size of the current target, so the same camera gives
    // 640x480 on the back buffer and 16x16 once the texture has been pushed.
    render->setCamera(1.5f, 1, 100, Matrix4::identity);
    EXPECT_EQ(calls({"SetViewport"}).back(), "SetViewport(0, 0, 16, 16, 0, 1)");
}
