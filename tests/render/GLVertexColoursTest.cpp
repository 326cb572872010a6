// A wall instance with the builder's baked sky light, read from a pack and drawn on OpenGL at each
// hardware level through the sample techniques: its foot, where the ground hides half its sky, is
// darker than its top.
#include "builder/CitySkyLight.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/SampleTechniques.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/RENDER.h"
#include "support/GLRenderDevice.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int32_t screenSize = 32;

// A wall 10 m high and 12 m wide on the ground, 10 m ahead of the camera, facing it, textured
// white.
Formats::AgmMeshDesc wallMesh() {
    Formats::AgmMeshDesc mesh;
    mesh.textures.push_back({"white", 0});
    Formats::AgmMaterialDesc material{"wall", "", {}};
    material.values.diffuse = {1, 1, 1};
    material.values.diffuseFactor = 1;
    material.values.opacity = 1;
    material.values.slots[GeoMaterial::base].reference = 0;
    mesh.materials.push_back(material);
    Formats::AgmStreamDesc stream;
    stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
    for (const auto& [x, y] : {std::pair{-6.0f, 0.0f}, {-6.0f, 10.0f}, {6.0f, 10.0f}, {6.0f, 0.0f}})
        stream.addVertex({x, y, 10}, {0, 0, -1, 0, 0});
    mesh.streams.push_back(stream);
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn;
    part.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.parts.push_back(part);
    return mesh;
}

struct Level {
    const char* caps;
    int32_t number;
};

class GLVertexColoursTest : public testing::TestWithParam<Level> {
protected:
    void SetUp() override {
        settings.set("display", "CAPS", Base::stringValue(GetParam().caps));
        settings.set("system", "resourcePath", Base::stringValue("."));
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        ASSERT_EQ(render->getCapsLevel(), GetParam().number);
        // Images make their textures through it.
        g_render = render;
        folder = std::make_unique<PackFolder>();
        Builder::writeTechniqueLibrary(".");
        render->loadTechLibrary();
        const Formats::AgmMeshDesc mesh = wallMesh();
        Formats::PackWriter writer;
        Builder::addMeshTechniques(writer, {mesh}, GetParam().number, true);
        Builder::addCullTechniques(writer);
        Builder::addPlainImage(writer, "im\\white", 4, [](int32_t, int32_t) { return 0xffffff; });
        Builder::addSkyLightColours(
            writer, "fixture\\day\\", "wall", [&] { return Builder::skyShares(mesh, {}); },
            GetParam().number);
        Builder::addCityMesh(writer, "fixture\\wall", mesh, "day", "wall");
        folder->writePack("wall", writer);
        pack = ResourceMgr::instance().loadPack("wall", false);
        wall = ResourceMgr::instance().getGeo("day", "im\\", "fixture\\wall", "wall");
    }

    void TearDown() override {
        wall.reset();
        pack.reset();
        g_render = nullptr;
        gl.close();
        folder.reset();
        settings.restore();
    }

    // The wall seen from 5 m above its foot, lit by the sky alone, at the exposure that shows
    // the sun's light as white; 0xRRGGBB a pixel.
    std::vector<uint32_t> drawWall() {
        render->setCamera(1.0f, 1, 100, Matrix4::identity);
        Matrix4 lowered = Matrix4::identity;
        lowered.m[3][1] = -5;
        render->setTransform(0, lowered);
        render->setGlobalFloat(Base::Name("hdrScale"), 1 / Builder::sunLight);
        render->setGlobalVector4(Base::Name("lightClrVS0"), 0, 0, 0, 0);
        render->beginFrame();
        render->device()->setRenderState(Platform::RenderState::Lighting, 0);
        render->clear(0xff000000);
        wall->geometry->setService(wall->service.get());
        wall->geometry->drawParts({}, {}, {});
        render->endFrame();
        Platform::GraphicsDevice& device = *render->device();
        return device.readPixels(device.backBuffer());
    }

    SettingChanges settings;
    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::unique_ptr<PackFolder> folder;
    Base::RCRef<ResPack> pack;
    Base::RCRef<ResGeo> wall;
};

int32_t green(uint32_t pixel) { return int32_t((pixel >> 8) & 0xff); }

}  // namespace

TEST_P(GLVertexColoursTest, TheWallsFootIsDarkerThanItsTop) {
    if (!render) return;
    ASSERT_TRUE(wall && wall->service && wall->geometry);
    ASSERT_TRUE(wall->service->hasVertexColours());
    const std::vector<uint32_t> pixels = drawWall();
    const auto at = [&](int32_t row) {
        return green(pixels[size_t(row * screenSize + screenSize / 2)]);
    };
    // Rows from the top: the wall's top near row 2, its foot near row 29.
    const int32_t top = at(4), foot = at(screenSize - 5);
    EXPECT_GT(top, 60) << "the top is lit";
    EXPECT_LT(foot, top * 3 / 4) << "top " << top << ", foot " << foot;
    EXPECT_GT(foot, 10) << "the foot is not black";
}

INSTANTIATE_TEST_SUITE_P(EachLevel, GLVertexColoursTest,
                         testing::Values(Level{"FFP", 0}, Level{"SM1", 1}, Level{"SM2", 2}),
                         [](const testing::TestParamInfo<Level>& info) {
                             return std::string(info.param.caps);
                         });
