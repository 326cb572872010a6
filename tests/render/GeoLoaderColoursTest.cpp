// Mesh instances read from a level pack at each hardware level on the null device: an instance's
// vertex colours from its "_vrtdiff" image, the "DYNAMIC" techniques they choose, the colour
// stream of the draws and the instance's own reflection images.
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleTechniques.h"
#include "builder/TechniqueLibrary.h"
#include "core/base/Errors.h"
#include "core/res/PackFolder.h"
#include "core/res/Resource.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "formats/AgmWriter.h"
#include "formats/TechniqueWriter.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/IMAGE.h"
#include "render/IResTexture.h"
#include "render/MaterialDefines.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"
#include "render/RTech.h"
#include "render/VertexBuffers.h"
#include "support/NullRender.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t verticesPerStream = 3;

// Two streams of one triangle each, one part on each, of one untextured material.
Formats::AgmMeshDesc twoStreamMesh() {
    Formats::AgmMeshDesc mesh;
    Formats::AgmMaterialDesc material{"paint", "", {}};
    material.values.diffuse = {0.5f, 0.5f, 0.5f};
    material.values.diffuseFactor = 1;
    material.values.opacity = 1;
    mesh.materials.push_back(material);
    for (uint32_t s = 0; s < 2; ++s) {
        Formats::AgmStreamDesc stream;
        stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
        for (int32_t v = 0; v < verticesPerStream; ++v)
            stream.addVertex({float(v == 1), float(v == 2), float(s)}, {0, 0, -1, 0, 0});
        mesh.streams.push_back(stream);
        Formats::AgmPartDesc part;
        part.values.flags = GeoPartFlags::drawn;
        part.values.stream = int32_t(s);
        part.triangles = {{0, 1, 2}};
        mesh.parts.push_back(part);
    }
    return mesh;
}

// Vertex v's colour: red 10 v at shader model 2, v / 8 packed below it.
Color colourOf(int32_t v, bool floats) {
    return floats ? Color{1, 10.0f * float(v), 1, 2} : Color{1, float(v) / 8, 0.5f, 0.25f};
}

Formats::Bytes colourImage(const std::string& name, int32_t vertices, bool floats) {
    MemoryImageService service;
    RIMAGE image(service, name, vertices, 1,
                 floats ? ImageFormat::afrfgfbf : ImageFormat::a8r8g8b8, 1, 1);
    for (int32_t v = 0; v < vertices; ++v) image.setPixel(colourOf(v, floats), v, 0);
    image.save(false, 1);
    return service.files.at(name + ".atx");
}

Formats::Bytes plainImage(const std::string& name) {
    MemoryImageService service;
    RIMAGE image(service, name, 4, 4, ImageFormat::a8r8g8b8, 1, 1);
    image.save(false, 1);
    return service.files.at(name + ".atx");
}

// The mesh with an environment cube "chrome" in slot 6 of its material, drawn by the technique
// "mirror" that binds "tEnvMap_rgb" and "tEnvMap_l16" to stages 1 and 2.
Formats::AgmMeshDesc mirrorMesh() {
    Formats::AgmMeshDesc mesh = twoStreamMesh();
    mesh.textures.push_back({"chrome", 7});
    mesh.materials[0].technique = "mirror";
    mesh.materials[0].values.slots[GeoMaterial::reflection].reference = 0;
    return mesh;
}

Formats::TechniqueFileDesc mirrorTechnique() {
    const Builder::TechniqueLibrary& library = Builder::TechniqueLibrary::instance();
    Formats::TechniqueFileDesc file;
    file.namedStates = {{"tEnvMap_rgb", library.state("texture1")},
                        {"tEnvMap_l16", library.state("texture2")}};
    return file;
}

struct Level {
    const char* caps;
    int32_t number;
};

class GeoLoaderColoursTest : public testing::TestWithParam<Level> {
protected:
    GeoLoaderColoursTest() {
        settings_.set("display", "CAPS", Base::stringValue(GetParam().caps));
        settings_.set("system", "resourcePath", Base::stringValue("."));
        null_ = std::make_unique<NullRender>();
        // Images make their textures through it.
        g_render = null_->render;
        Builder::writeTechniqueLibrary(".");
        null_->render->loadTechLibrary();
    }
    ~GeoLoaderColoursTest() override {
        pack_.reset();
        g_render = nullptr;
        null_.reset();
        settings_.restore();
    }

    bool shaderModel2() const { return GetParam().number == 2; }

    // The colour image of instance "day" of the mesh "fixture\pair", as this level reads it.
    std::string colourImageName() const {
        return shaderModel2() ? "fixture\\day\\HDR\\pair_vrtdiff" : "fixture\\day\\pair_vrtdiff";
    }

    // The mesh's techniques with and without colours, the colour image of that many vertices,
    // then the mesh "fixture\pair" without an instance, of instance "day" and of instance
    // "night", which has no colours. The first entry reads the mesh, the later two share its
    // geometry (and its textures).
    void loadPack(int32_t colouredVertices, const Formats::AgmMeshDesc& mesh = twoStreamMesh(),
                  const std::vector<const char*>& instances = {"", "day", "night"}) {
        Formats::PackWriter writer;
        for (bool colours : {false, true})
            for (const auto& [name, defines] :
                 Builder::meshTechniqueVariants({mesh}, GetParam().number, colours)) {
                if (name != "mirror")
                    Builder::addMeshTechnique(writer, name, defines, GetParam().number);
                else
                    writer.addEntry(Builder::meshTechniqueKey(name, defines),
                                    {Formats::techniqueFileBytes(mirrorTechnique())});
            }
        Builder::addCullTechniques(writer);
        Builder::addImageEntry(writer, colourImageName(),
                               colourImage(colourImageName(), colouredVertices, shaderModel2()),
                               0);
        for (const std::string& name : reflectionImageNames())
            Builder::addImageEntry(writer, name, plainImage(name));
        Builder::addCityMesh(writer, "fixture\\pair", mesh, instances[0],
                             *instances[0] ? "pair" : "");
        // Sharing entries carry no file.
        for (size_t i = 1; i < instances.size(); ++i)
            writer.addEntry({Base::intValue(resGeometry), Base::stringValue("fixture\\pair"),
                             Base::stringValue(instances[i]), Base::stringValue("im\\"),
                             Base::stringValue(*instances[i] ? "pair" : "")});
        folder_.writePack("fixture", writer);
        pack_ = ResourceMgr::instance().loadPack("fixture", false);
    }

    // Instance "day"'s own images of "chrome": main and luminance at shader model 2.
    std::vector<std::string> reflectionImageNames() const {
        if (shaderModel2())
            return {"fixture\\day\\hdr\\chrome_rgb", "fixture\\day\\hdr\\chrome_l16"};
        return {"fixture\\day\\chrome"};
    }

    static Base::RCRef<ResGeo> instance(const std::string& name) {
        return ResourceMgr::instance().getGeo(name, "im\\", "fixture\\pair",
                                              name.empty() ? "" : "pair");
    }

    // Whether the service's base technique of material 0 is the variant with that "DYNAMIC".
    static bool drawsDynamic(const GeoSrv& service, const GeoMaterial& material, bool dynamic) {
        const TechDefines defines = materialDefines(material, false, dynamic);
        const Base::RCRef<Tech> expected = Tech::find("generalMtl", &defines);
        const auto* base = dynamic_cast<const RTech*>(
            service.materialTechs()[0][size_t(MaterialPass::base)].get());
        const auto* wanted = dynamic_cast<const RTech*>(expected.get());
        return wanted && base && &base->technique() == &wanted->technique();
    }

    std::vector<float> floatsOf(ResVertex& buffer, size_t count) const {
        std::vector<float> out(count);
        std::memcpy(out.data(), buffer.lock(), count * sizeof(float));
        buffer.unlock();
        return out;
    }

    SettingChanges settings_;
    PackFolder folder_;
    std::unique_ptr<NullRender> null_;
    Base::RCRef<ResPack> pack_;
};

}  // namespace

TEST_P(GeoLoaderColoursTest, AnInstanceTakesItsColoursStreamByStreamAndTheStaticTechniques) {
    loadPack(2 * verticesPerStream);
    const Base::RCRef<ResGeo> day = instance("day");
    ASSERT_TRUE(day && day->service);
    const GeoSrv& service = *day->service;
    EXPECT_TRUE(service.hasVertexColours());
    EXPECT_TRUE(drawsDynamic(service, day->geometry->material(0), false));
    for (int32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ResVertex* colours = service.colourBuffer(s);
        ASSERT_NE(colours, nullptr);
        ASSERT_EQ(colours->vertexCount(), verticesPerStream);
        for (int32_t v = 0; v < verticesPerStream; ++v) {
            const Color expected = colourOf(s * verticesPerStream + v, shaderModel2());
            if (shaderModel2()) {
                EXPECT_EQ(colours->stride(), 16u);
                const std::vector<float> read = floatsOf(*colours, 4 * size_t(verticesPerStream));
                const float rgba[4] = {expected.r, expected.g, expected.b, expected.a};
                for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(read[size_t(4 * v + c)], rgba[c]);
            } else {
                EXPECT_EQ(colours->stride(), 4u);
                uint32_t word = 0;
                std::memcpy(&word, static_cast<uint8_t*>(colours->lock()) + 4 * v, 4);
                colours->unlock();
                EXPECT_EQ(word, expected.toUInt32()) << v;
            }
        }
    }
}

TEST_P(GeoLoaderColoursTest, WithoutAnInstanceOrItsImageTheMeshDrawsDynamic) {
    loadPack(2 * verticesPerStream);
    for (const char* name : {"", "night"}) {
        SCOPED_TRACE(name);
        const Base::RCRef<ResGeo> plain = instance(name);
        ASSERT_TRUE(plain && plain->service);
        EXPECT_FALSE(plain->service->hasVertexColours());
        EXPECT_EQ(plain->service->colourBuffer(0), nullptr);
        EXPECT_TRUE(drawsDynamic(*plain->service, plain->geometry->material(0), true));
    }
}

// The colour buffer goes to device stream 1 under a declaration that reads both streams; a mesh
// without colours keeps its one stream's format.
TEST_P(GeoLoaderColoursTest, ADrawReadsTheColoursFromStream1) {
    loadPack(2 * verticesPerStream);
    const std::string stride = shaderModel2() ? "16" : "4";
    for (const char* name : {"day", ""}) {
        SCOPED_TRACE(name);
        const Base::RCRef<ResGeo> mesh = instance(name);
        ASSERT_TRUE(mesh && mesh->geometry);
        null_->device->clearCalls();
        mesh->geometry->setService(mesh->service.get());
        mesh->geometry->drawParts({}, {}, {});
        const std::vector<std::string> streams = null_->calls({"SetStreamSource(1,"});
        const std::vector<std::string> declarations = null_->calls({"SetVertexDeclaration("});
        if (*name) {
            ASSERT_EQ(streams.size(), 2u);
            for (const std::string& call : streams)
                EXPECT_TRUE(call.ends_with(", 0, " + stride + ")")) << call;
            EXPECT_NE(streams[0], streams[1]) << "each stream its own colours";
            ASSERT_EQ(declarations.size(), 2u);
            EXPECT_EQ(declarations[0].find("null"), std::string::npos) << declarations[0];
            EXPECT_TRUE(null_->calls({"SetFVF("}).empty());
        } else {
            EXPECT_TRUE(streams.empty());
            EXPECT_TRUE(declarations.empty());
            EXPECT_EQ(null_->calls({"SetFVF("}).size(), 2u);
        }
        EXPECT_EQ(null_->calls({"DrawIndexedPrimitive"}).size(), 2u);
    }
}

TEST_P(GeoLoaderColoursTest, ColoursThatDoNotFitTheMeshFailTheEntry) {
    for (int32_t count : {2 * verticesPerStream - 1, 2 * verticesPerStream + 1}) {
        SCOPED_TRACE(count);
        try {
            loadPack(count);
            ADD_FAILURE() << "the pack loaded";
        } catch (const Base::Errors::Simple& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("fixture\\pair"), std::string::npos) << message;
            EXPECT_NE(message.find("hold " + std::to_string(count) + " colours for 6 vertices"),
                      std::string::npos)
                << message;
        }
    }
}

// Slot 6 of an instance with colours holds the instance's own images, bound at load: the main one
// on the second pass at the fixed-function level, both at shader model 2, none at shader model 1.
TEST_P(GeoLoaderColoursTest, AnInstanceWithColoursBindsItsOwnReflectionImages) {
    loadPack(2 * verticesPerStream, mirrorMesh(), {"day", ""});
    // The null device's name of an image's texture, as its calls show it.
    const auto deviceName = [this](const std::string& image) {
        const Base::RCRef<ResImage> resource = ResourceMgr::instance().getImage(image, 1);
        EXPECT_TRUE(resource && resource->image) << image;
        null_->device->clearCalls();
        null_->device->setTexture(7, resource->image->getTexture()->getNative());
        const std::string call = null_->calls().back();
        return call.substr(call.find(", ") + 2, call.size() - call.find(", ") - 3);
    };
    // The images' stages (as "mirror" binds them) at this level.
    const std::vector<std::string> images = reflectionImageNames();
    const std::string main = deviceName(images[0]);
    std::vector<std::string> expected;
    if (GetParam().number == 0) expected = {"SetTexture(1, " + main + ")"};
    if (GetParam().number == 2)
        expected = {"SetTexture(1, " + main + ")", "SetTexture(2, " + deviceName(images[1]) + ")"};
    const Base::RCRef<ResGeo> day = instance("day");
    ASSERT_TRUE(day && day->service && day->service->hasVertexColours());
    null_->device->clearCalls();
    day->geometry->setService(day->service.get());
    day->geometry->drawParts({}, {}, {});
    const std::vector<std::string> drawn = null_->calls({"SetTexture("});
    for (const std::string& call : expected)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), call), drawn.end()) << call;
    if (expected.empty()) {
        for (const std::string& call : drawn) EXPECT_EQ(call.find(main), std::string::npos) << call;
    }
    // A copy without an instance of its own keeps the colours of the geometry it shares.
    const Base::RCRef<ResGeo> plain = instance("");
    ASSERT_TRUE(plain && plain->service);
    EXPECT_TRUE(plain->service->hasVertexColours());
}

INSTANTIATE_TEST_SUITE_P(EachLevel, GeoLoaderColoursTest,
                         testing::Values(Level{"FFP", 0}, Level{"SM1", 1}, Level{"SM2", 2}),
                         [](const testing::TestParamInfo<Level>& info) {
                             return std::string(info.param.caps);
                         });
