// A lit surface drawn on OpenGL through the sample mesh technique: its light is in the world's
// units, and the exposure "hdrScale" brings it to the display's.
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

class GLMeshExposureTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        folder = std::make_unique<PackFolder>();
        settings.set("system", "resourcePath", Base::stringValue("."));
        Builder::writeTechniqueLibrary(".");
        render->loadTechLibrary();
        Formats::PackWriter writer;
        // No "LIGHT" define: the sky and the ambient light alone.
        Builder::addMeshTechnique(writer, "wall", {}, 2);
        folder->writePack("wall", writer);
        pack = ResourceMgr::instance().loadPack("wall", false);
        technique = Tech::find("wall");
        render->createTexture(white, 2, 2, 0, 1, 3, 1, false);
        int32_t pitch = 0, slicePitch = 0;
        auto* texels = static_cast<uint8_t*>(white->lock(0, 0, pitch, slicePitch));
        for (int32_t row = 0; row < 2; ++row) std::memset(texels + row * pitch, 0xff, 8);
        white->unlock(0, 0);
        wall.reset(render->createVertexBuffer(4, meshVertexFormat, false));
        indices.reset(render->createIndexBuffer(12, false));
        // A wall 10 m ahead across the whole view, facing the camera; both windings drawn.
        const float corners[4][8] = {{-20, 20, 10, 0, 0, -1, 0, 0},
                                     {20, 20, 10, 0, 0, -1, 1, 0},
                                     {-20, -20, 10, 0, 0, -1, 0, 1},
                                     {20, -20, 10, 0, 0, -1, 1, 1}};
        std::memcpy(wall->lock(), corners, sizeof corners);
        wall->unlock();
        const uint16_t triangles[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
        std::memcpy(indices->lock(), triangles, sizeof triangles);
        indices->unlock();
        render->setCamera(1.0f, 1, 100, Matrix4::identity);
        render->setTransform(0, Matrix4::identity);
    }

    void TearDown() override {
        technique.reset();
        white.reset();
        wall.reset();
        indices.reset();
        pack.reset();
        gl.close();
        folder.reset();
        settings.restore();
    }

    // The red of the wall's middle, drawn white under the ambient light at the exposure.
    double drawnRed(float ambient, float exposure) {
        render->setGlobalVector4(Base::Name("lightClrVS0"), 0, ambient, ambient, ambient);
        render->setGlobalFloat(Base::Name("hdrScale"), exposure);
        render->beginFrame();
        render->clear(0xff000000);
        technique->setTexture("tBase", white.get());
        technique->apply(0, true);
        wall->bind(0);
        indices->bind();
        render->drawIndexed(0, 0, 0, 4, 4);
        render->endFrame();
        Platform::GraphicsDevice& device = *render->device();
        const uint32_t middle =
            device.readPixels(device.backBuffer())[size_t(screenSize / 2 * screenSize + screenSize / 2)];
        return double((middle >> 16) & 0xff);
    }

    SettingChanges settings;
    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::unique_ptr<PackFolder> folder;
    Base::RCRef<ResPack> pack;
    Base::RCRef<Tech> technique;
    Base::RCRef<IResTexture> white;
    std::unique_ptr<ResVertex> wall;
    std::unique_ptr<ResIndex> indices;
};

}  // namespace

// The wall's red is (sky + ambient) x exposure, in 0..255; the sky's share from a first frame.
TEST_F(GLMeshExposureTest, TheExposureScalesTheWallsLight) {
    ASSERT_TRUE(technique);
    const double sky = drawnRed(0, 0.002f) / 0.002;
    ASSERT_GT(sky, 20000);
    ASSERT_LT(sky, 60000);
    const struct {
        float ambient, exposure;
    } cases[] = {{0, 0.001f}, {0, 0.004f}, {0, 0.0005f}, {100, 0.002f}, {100, 0.001f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ambient " << c.ambient << " at " << c.exposure);
        EXPECT_NEAR(drawnRed(c.ambient, c.exposure), (sky + c.ambient * 255) * c.exposure, 1.5);
    }
}
