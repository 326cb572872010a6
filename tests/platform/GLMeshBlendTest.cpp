// A translucent material drawn on OpenGL through the sample mesh technique: it blends over what
// is behind it at its opacity and leaves the depth buffer to what is opaque.
#include "builder/SampleTechniques.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/VertexBuffers.h"
#include "support/GLRenderDevice.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t screenSize = 32;
// Position, normal and one texture-coordinate pair.
constexpr uint32_t meshVertexFormat = 0x1 | 0x20 | 0x1000;
constexpr uint32_t background = 0xff0000ff;

struct Pixel {
    double red, blue;
};

class GLMeshBlendTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        folder = std::make_unique<PackFolder>();
        settings.set("system", "resourcePath", Base::stringValue("."));
        Builder::writeTechniqueLibrary(".");
        render->loadTechLibrary();
        Formats::PackWriter writer;
        Builder::addMeshTechnique(writer, "wall", {{"BLEND", "NO"}}, 2);
        Builder::addMeshTechnique(writer, "glass", {{"BLEND", "YES"}}, 2);
        folder->writePack("walls", writer);
        pack = ResourceMgr::instance().loadPack("walls", false);
        const TechDefines opaque = {{"BLEND", "NO"}}, translucent = {{"BLEND", "YES"}};
        wall = Tech::find("wall", &opaque);
        glass = Tech::find("glass", &translucent);
        render->createTexture(white, 2, 2, 0, 1, 3, 1, false);
        int32_t pitch = 0, slicePitch = 0;
        auto* texels = static_cast<uint8_t*>(white->lock(0, 0, pitch, slicePitch));
        for (int32_t row = 0; row < 2; ++row) std::memset(texels + row * pitch, 0xff, 8);
        white->unlock(0, 0);
        quad.reset(render->createVertexBuffer(4, meshVertexFormat, false));
        indices.reset(render->createIndexBuffer(12, false));
        // A square across the whole view at 10 m, facing the camera; both windings drawn.
        const float corners[4][8] = {{-20, 20, 10, 0, 0, -1, 0, 0},
                                     {20, 20, 10, 0, 0, -1, 1, 0},
                                     {-20, -20, 10, 0, 0, -1, 0, 1},
                                     {20, -20, 10, 0, 0, -1, 1, 1}};
        std::memcpy(quad->lock(), corners, sizeof corners);
        quad->unlock();
        const uint16_t triangles[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
        std::memcpy(indices->lock(), triangles, sizeof triangles);
        indices->unlock();
        render->setCamera(1.0f, 1, 100, Matrix4::identity);
        // A grey surface, within the display's range.
        render->setGlobalVector4(Base::Name("lightClrVS0"), 0, 100, 100, 100);
        render->setGlobalFloat(Base::Name("hdrScale"), 0.002f);
    }

    void TearDown() override {
        wall.reset();
        glass.reset();
        white.reset();
        quad.reset();
        indices.reset();
        pack.reset();
        gl.close();
        folder.reset();
        settings.restore();
    }

    // The quad drawn through the technique at a distance scaled from 10 m.
    void drawQuad(Tech& technique, float scale) {
        Matrix4 world = Matrix4::identity;
        for (int32_t axis = 0; axis < 3; ++axis) world.m[axis][axis] = scale;
        render->setTransform(0, world);
        technique.setTexture("tBase", white.get());
        technique.apply(0, true);
        quad->bind(0);
        indices->bind();
        render->drawIndexed(0, 0, 0, 4, 4);
    }

    Pixel middle() {
        Platform::GraphicsDevice& device = *render->device();
        const uint32_t colour = device.readPixels(
            device.backBuffer())[size_t(screenSize / 2 * screenSize + screenSize / 2)];
        return {double((colour >> 16) & 0xff), double(colour & 0xff)};
    }

    SettingChanges settings;
    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::unique_ptr<PackFolder> folder;
    Base::RCRef<ResPack> pack;
    Base::RCRef<Tech> wall;
    Base::RCRef<Tech> glass;
    Base::RCRef<IResTexture> white;
    std::unique_ptr<ResVertex> quad;
    std::unique_ptr<ResIndex> indices;
};

}  // namespace

// Over the blue background the glass mixes its grey and the blue at its opacity.
TEST_F(GLMeshBlendTest, GlassMixesWithTheBackgroundAtItsOpacity) {
    ASSERT_TRUE(wall && glass);
    render->beginFrame();
    render->clear(background);
    drawQuad(*wall, 1);
    render->endFrame();
    const Pixel surface = middle();
    ASSERT_GT(surface.red, 40);
    ASSERT_LT(surface.red, 200);
    for (const float opacity : {0.5f, 0.25f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "opacity " << opacity);
        glass->setFloat("opacity", opacity);
        render->beginFrame();
        render->clear(background);
        drawQuad(*glass, 1);
        render->endFrame();
        const Pixel mixed = middle();
        EXPECT_NEAR(mixed.red, surface.red * opacity, 1.5);
        EXPECT_NEAR(mixed.blue, surface.blue * opacity + 255 * (1 - opacity), 1.5);
    }
}

// An opaque wall drawn after the glass but behind it covers it: the glass wrote no depth.
TEST_F(GLMeshBlendTest, GlassLeavesTheDepthToWhatIsBehind) {
    ASSERT_TRUE(wall && glass);
    render->beginFrame();
    render->clear(background);
    drawQuad(*wall, 2);
    render->endFrame();
    const Pixel behind = middle();
    glass->setFloat("opacity", 0.5f);
    render->beginFrame();
    render->clear(background);
    drawQuad(*glass, 1);
    drawQuad(*wall, 2);
    render->endFrame();
    EXPECT_EQ(middle().red, behind.red);
    EXPECT_EQ(middle().blue, behind.blue);
}
