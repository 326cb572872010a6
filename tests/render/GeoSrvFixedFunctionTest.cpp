// A mesh drawn at the two levels below shader model 2 on the null device, through the sample
// techniques of the level: the device material its lighting reads.
#include "builder/SampleTechniques.h"
#include "core/base/Streams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "formats/AgmWriter.h"
#include "render/GeoSrv.h"
#include "render/MaterialDefines.h"
#include "render/RGEO.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Settings hold a value as a list of variants, so a single string is passed as a list of one.
Base::VariantList text(const std::string& value) {
    Base::Variant variant;
    variant.setString(value);
    return {variant};
}

// One triangle of one material: diffuse (0.5, 0.25, 1) at factor 0.8.
Formats::AgmMeshDesc triangleMesh(bool textured) {
    Formats::AgmMeshDesc mesh;
    Formats::AgmMaterialDesc material{"paint", "", {}};
    material.values.diffuse = {0.5f, 0.25f, 1.0f};
    material.values.diffuseFactor = 0.8f;
    material.values.opacity = 1;
    // Reference 0 is the index in mesh.textures of the entry pushed below. The two conditions must
    // stay the same, or the slot would name a texture that the mesh lacks.
    if (textured) material.values.slots[GeoMaterial::base].reference = 0;
    mesh.materials.push_back(material);
    if (textured) mesh.textures.push_back({"paint", 0});
    Formats::AgmStreamDesc stream;
    stream.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.streams.push_back(stream);
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn;
    part.triangles = {{0, 1, 2}};
    mesh.parts.push_back(part);
    return mesh;
}

// The level's name and number.
struct Level {
    const char* caps;
    // Has to stand for the same level as caps: the setting takes the name, while the sample
    // techniques are written for the number.
    int32_t number;
};

class GeoSrvFixedFunctionTest : public testing::TestWithParam<Level> {
protected:
    // The level is set before the render is built, so that the device comes up at it. The
    // technique library is written before it is loaded, into the same folder that resourcePath
    // names.
    GeoSrvFixedFunctionTest() {
        Settings::instance().set("display", "CAPS", text(GetParam().caps));
        Settings::instance().set("system", "resourcePath", text("."));
        null_ = std::make_unique<NullRender>();
        Builder::writeTechniqueLibrary(".");
        null_->render->loadTechLibrary();
    }
    // The pack and the render go while the test's settings still hold. Then the old values return,
    // since Settings is one object shared with the tests that run afterwards.
    ~GeoSrvFixedFunctionTest() override {
        pack_.reset();
        null_.reset();
        Settings::instance().set("display", "CAPS", previousCaps_);
        Settings::instance().set("system", "resourcePath", previousPath_);
    }

    // The mesh's techniques at this level in the cache, then the mesh drawn once, with a white
    // vertex colour per vertex or without colours.
    void draw(const Formats::AgmMeshDesc& mesh, bool vertexColours = false) {
        Formats::PackWriter writer;
        // The cache gets one technique per material pass. The last argument of materialDefines is
        // true without vertex colours, so the cache holds only the variant that fits this draw.
        for (int32_t p = 0; p < materialPassCount; ++p)
            Builder::addMeshTechnique(
                writer, "generalMtl",
                materialPassDefines(
                    materialDefines(mesh.materials[0].values, false, !vertexColours),
                    MaterialPass(p)),
                GetParam().number);
        Builder::addCullTechniques(writer);
        folder_.writePack("techniques", writer);
        pack_ = ResourceMgr::instance().loadPack("techniques", false);
        const Formats::Bytes bytes = Formats::agmBytes(mesh);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        auto service = std::make_shared<GeoSrv>(*null_->render, &in);
        RGEO geometry(*service, 2.0);
        // The stream is a local over local bytes, so the service lets go of it once the geometry
        // has been read.
        service->detachFile();
        // Three colours, one for each vertex of the triangle, given before createTechniques
        // because the cached techniques were made for a mesh with colours.
        if (vertexColours)
            service->setVertexColours({{}, std::vector<uint32_t>(3, 0xffffffff)});
        service->createTechniques(geometry);
        // Calls made while loading are dropped, so that a test counts only the draws of drawParts.
        null_->device->clearCalls();
        geometry.drawParts({}, {}, {});
        geometry.setService(service.get());
    }

    // Member initialisers run before the constructor body, so these two hold the values from
    // before the test. Note that get takes the name and then the section, while set takes them the
    // other way round.
    Base::VariantList previousCaps_ = Settings::instance().get("CAPS", "display");
    Base::VariantList previousPath_ = Settings::instance().get("resourcePath", "system");
    PackFolder folder_;
    std::unique_ptr<NullRender> null_;
    Base::RCRef<ResPack> pack_;
};

}  // namespace

// The ambient light takes the diffuse colour too.
TEST_P(GeoSrvFixedFunctionTest, AnUntexturedMaterialLightsWithItsDiffuseColourTimesTheFactor) {
    draw(triangleMesh(false));
    const Platform::MaterialDesc& material = null_->device->material();
    // 0.8 times (0.5, 0.25, 1) gives (0.4, 0.2, 0.8). The alpha is the opacity, 1, which the
    // factor leaves alone.
    const float diffuse[4] = {0.4f, 0.2f, 0.8f, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(material.diffuse[c], diffuse[c]) << c;
        EXPECT_FLOAT_EQ(material.ambient[c], diffuse[c]) << c;
        EXPECT_FLOAT_EQ(material.specular[c], 0) << c;
        EXPECT_FLOAT_EQ(material.emissive[c], 0) << c;
    }
    EXPECT_FLOAT_EQ(material.power, 0);
    // No reflection texture: one pass.
    EXPECT_EQ(null_->calls({"DrawIndexedPrimitive"}).size(), 1u);
}

TEST_P(GeoSrvFixedFunctionTest, ATexturedMaterialTakesTheFactorAlone) {
    draw(triangleMesh(true));
    const Platform::MaterialDesc& material = null_->device->material();
    // The mesh still carries (0.5, 0.25, 1), but its diffuse colour is left out once there is a
    // base texture: red, green and blue are all 0.8, and alpha stays at the opacity of 1.
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(material.diffuse[c], diffuse[c]) << c;
        EXPECT_FLOAT_EQ(material.ambient[c], diffuse[c]) << c;
    }
}

// The vertex colours give the colour: the material adds its factor alone, as ambient too.
TEST_P(GeoSrvFixedFunctionTest, WithVertexColoursTheMaterialIsItsFactorInEveryComponent) {
    draw(triangleMesh(false), true);
    const Platform::MaterialDesc& material = null_->device->material();
    // The loop takes in alpha, which is 0.8 here although the opacity is 1, unlike in the two
    // tests above.
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(material.diffuse[c], 0.8f) << c;
        EXPECT_FLOAT_EQ(material.ambient[c], 0.8f) << c;
    }
    EXPECT_EQ(null_->calls({"DrawIndexedPrimitive"}).size(), 1u);
}

// Runs each test once per level. The level's name becomes the suffix of the test name, so it has
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(LevelsBelowShaderModel2, GeoSrvFixedFunctionTest,
                         testing::Values(Level{"FFP", 0}, Level{"SM1", 1}),
                         [](const testing::TestParamInfo<Level>& info) {
                             return std::string(info.param.caps);
                         });
