// What a mesh draw binds beyond its load on the null device, through the sample techniques of the
// level: the scene's shared reflection targets, the fixed-function level's colour of each draw,
// and the garage's exception to translucency.
#include "builder/SampleTechniques.h"
#include "builder/TechniqueLibrary.h"
#include "core/base/Streams.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "formats/AgmWriter.h"
#include "formats/TechniqueWriter.h"
#include "render/GeoSrv.h"
#include "render/MaterialDefines.h"
#include "render/RGEO.h"
#include "render/SceneMgr.h"
#include "support/NullRender.h"
#include "support/SettingChanges.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr int32_t environmentCube = 7, planarReflection = 8;
constexpr int32_t cubeTexture = 2, flatTexture = 1;

// One triangle of one material: diffuse (0.5, 0.25, 1), half opaque; with a kind, the material
// mirrors the scene's shared target of that kind.
Formats::AgmMeshDesc triangleMesh(int32_t reflectionKind, bool textured = false) {
    Formats::AgmMeshDesc mesh;
    Formats::AgmMaterialDesc material{"paint", "", {}};
    material.values.diffuse = {0.5f, 0.25f, 1.0f};
    material.values.diffuseFactor = 1;
    material.values.opacity = 0.5f;
    if (textured) {
        material.values.slots[GeoMaterial::base].reference = int32_t(mesh.textures.size());
        mesh.textures.push_back({"paint", 0});
    }
    if (reflectionKind) {
        GeoMaterial::TextureSlot& slot = material.values.slots[GeoMaterial::reflection];
        slot.reference = int32_t(mesh.textures.size());
        slot.kind = reflectionKind;
        mesh.textures.push_back({"environment", reflectionKind});
        material.values.reflectivity = 0.25f;
        material.values.specular = {1, 1, 1};
    }
    mesh.materials.push_back(material);
    Formats::AgmStreamDesc stream;
    stream.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.streams.push_back(stream);
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn;
    part.triangles = {{0, 1, 2}};
    mesh.parts.push_back(part);
    return mesh;
}

// The technique file of one pass at a level, by its defines.
using TechniqueMaker = std::function<Formats::TechniqueFileDesc(const TechDefines&)>;

// A mesh of the textures folder loaded with its techniques in the cache, over the null device at a
// caps level.
class ReflectionDraws {
public:
    explicit ReflectionDraws(const char* caps) : capsLevel_(caps == std::string("FFP") ? 0 : 2) {
        settings_.set("display", "CAPS", Base::stringValue(caps));
        settings_.set("system", "resourcePath", Base::stringValue("."));
        null_ = std::make_unique<NullRender>();
        Builder::writeTechniqueLibrary(".");
        null_->render->loadTechLibrary();
    }
    ~ReflectionDraws() {
        SceneSharedSlots::instance() = {};
        geometry_.reset();
        service_.reset();
        pack_.reset();
        null_.reset();
    }

    // The scene manager's two shared targets, made anew; their device names.
    std::pair<std::string, std::string> makeSharedTargets() {
        SceneSharedSlots& shared = SceneSharedSlots::instance();
        null_->device->clearCalls();
        null_->render->createTexture(shared.envCube, 8, 8, 1, 1, 3, cubeTexture, true);
        null_->render->createTexture(shared.reflection, 8, 8, 1, 1, 3, flatTexture, true);
        const Strings created = null_->calls({"CreateTexture("});
        EXPECT_EQ(created.size(), 2u);
        const auto nameIn = [](const std::string& call) {
            return call.substr(14, call.find(',') - 14);
        };
        return {nameIn(created.at(0)), nameIn(created.at(1))};
    }

    // The sample techniques of the level, or those the maker makes.
    void load(const Formats::AgmMeshDesc& mesh, const TechniqueMaker& maker = {}) {
        Formats::PackWriter writer;
        const TechDefines base = materialDefines(mesh.materials[0].values, false, true);
        for (int32_t p = 0; p < materialPassCount; ++p) {
            const TechDefines defines = materialPassDefines(base, MaterialPass(p));
            if (maker)
                writer.addEntry(Builder::meshTechniqueKey("generalMtl", defines),
                                {Formats::techniqueFileBytes(maker(defines))});
            else
                Builder::addMeshTechnique(writer, "generalMtl", defines, capsLevel_);
        }
        Builder::addCullTechniques(writer);
        folder_.writePack("techniques", writer);
        pack_ = ResourceMgr::instance().loadPack("techniques", false);
        bytes_ = Formats::agmBytes(mesh);
        aimstream in(bytes_.data(), int32_t(bytes_.size()));
        GeoSrv::setFolders("im\\", "im\\");
        service_ = std::make_shared<GeoSrv>(*null_->render, &in);
        geometry_ = std::make_unique<RGEO>(*service_, 2.0);
        service_->detachFile();
        service_->createTechniques(*geometry_);
    }

    // The textures bound and the draws of one draw of the mesh.
    Strings draw() {
        null_->device->clearCalls();
        geometry_->drawParts({}, {}, {});
        return null_->calls({"SetTexture(", "DrawIndexedPrimitive("});
    }

    // The texture factor that the device held at the mesh's draw.
    std::string textureFactorAtDraw() {
        null_->device->clearCalls();
        geometry_->drawParts({}, {}, {});
        std::string factor = "none";
        for (const std::string& call : null_->calls()) {
            if (call.rfind("DrawIndexedPrimitive(", 0) == 0) return factor;
            if (call.rfind("SetRenderState(60, ", 0) == 0) factor = call.substr(19, 10);
        }
        return "no draw";
    }

    GeoSrv& service() { return *service_; }

private:
    int32_t capsLevel_;
    SettingChanges settings_;
    PackFolder folder_;
    std::unique_ptr<NullRender> null_;
    Base::RCRef<ResPack> pack_;
    Formats::Bytes bytes_;
    std::shared_ptr<GeoSrv> service_;
    std::unique_ptr<RGEO> geometry_;
};

bool isDraw(const std::string& call) { return call.rfind("DrawIndexedPrimitive(", 0) == 0; }

// What was bound to the stage before the n-th draw (from 0), "none" when nothing.
std::string boundBeforeDraw(const Strings& calls, uint32_t stage, size_t draw) {
    const std::string prefix = "SetTexture(" + std::to_string(stage) + ", ";
    std::string bound = "none";
    size_t draws = 0;
    for (const std::string& call : calls) {
        if (isDraw(call) && draws++ == draw) return bound;
        if (call.rfind(prefix, 0) == 0) bound = call.substr(prefix.size(), call.size() - prefix.size() - 1);
    }
    return "no draw " + std::to_string(draw);
}

}  // namespace

// At shader model 2 the sample technique samples the cube on stage 2 in the draw itself.
TEST(GeoSrvReflectionTest, AtShaderModel2TheCubeOfTheSceneIsBoundToTheDraw) {
    ReflectionDraws draws("SM2");
    const auto [cube, planar] = draws.makeSharedTargets();
    draws.load(triangleMesh(environmentCube));
    EXPECT_EQ(draws.service().reflectionKind(), 1);
    const Strings calls = draws.draw();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isDraw), 1);
    EXPECT_EQ(boundBeforeDraw(calls, 2, 0), cube);
}

// At the fixed-function level the second pass adds the reflection: its stage 0 holds the target.
TEST(GeoSrvReflectionTest, AtTheFixedFunctionLevelTheSecondPassTakesTheTargetOfTheKind) {
    const struct {
        int32_t kind, reflectionKind;
        bool cube;
    } cases[] = {{environmentCube, 1, true}, {planarReflection, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ReflectionDraws draws("FFP");
        const auto [cube, planar] = draws.makeSharedTargets();
        draws.load(triangleMesh(c.kind));
        EXPECT_EQ(draws.service().reflectionKind(), c.reflectionKind);
        const Strings calls = draws.draw();
        ASSERT_EQ(std::count_if(calls.begin(), calls.end(), isDraw), 2);
        EXPECT_NE(boundBeforeDraw(calls, 0, 0), c.cube ? cube : planar);
        EXPECT_EQ(boundBeforeDraw(calls, 0, 1), c.cube ? cube : planar);
    }
}

// The reflection follows each pass that draws the surface whole: the sun's of a static mesh, the
// lights' of a dynamic one; not a point or spot light added on top of a static mesh.
TEST(GeoSrvReflectionTest, AtTheFixedFunctionLevelTheReflectionFollowsTheWholeSurfacesPasses) {
    ReflectionDraws draws("FFP");
    draws.makeSharedTargets();
    draws.load(triangleMesh(environmentCube));
    const struct {
        int32_t lightPass;
        long draws;
    } cases[] = {{GeoDrawState::none, 2},  {GeoDrawState::environment, 2},
                 {GeoDrawState::direct, 2}, {GeoDrawState::point, 1},
                 {GeoDrawState::spot, 1}};
    for (const auto& c : cases) {
        GeoDrawState::instance().lightPass = c.lightPass;
        const Strings calls = draws.draw();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isDraw), c.draws) << c.lightPass;
    }
    GeoDrawState::instance().lightPass = GeoDrawState::none;
}

// The scene manager may make its targets after the mesh loaded, or again when it starts anew.
TEST(GeoSrvReflectionTest, EachDrawTakesTheTargetTheSceneHoldsThen) {
    ReflectionDraws draws("SM2");
    draws.load(triangleMesh(environmentCube));
    EXPECT_EQ(boundBeforeDraw(draws.draw(), 2, 0), "none");
    const std::string first = draws.makeSharedTargets().first;
    EXPECT_EQ(boundBeforeDraw(draws.draw(), 2, 0), first);
    const std::string second = draws.makeSharedTargets().first;
    ASSERT_NE(second, first);
    EXPECT_EQ(boundBeforeDraw(draws.draw(), 2, 0), second);
}

// A mesh without vertex colours, lit by the device, keeps a tenth of its diffuse colour (grey when
// textured) and its opacity in "opacDiffColor" at each draw, not the colour bound at load.
TEST(GeoSrvReflectionTest, AtTheFixedFunctionLevelEachDrawSetsATenthOfTheDiffuseColour) {
    const TechniqueMaker colourInFactor = [](const TechDefines&) {
        Formats::TechniqueFileDesc file;
        file.namedStates = {
            {"opacDiffColor", Builder::TechniqueLibrary::instance().state("textureFactor")}};
        return file;
    };
    // Alpha 0.5, red 0.05, green 0.025, blue 0.1 or 0.1 each, truncated to bytes.
    const struct {
        bool textured;
        const char* factor;
    } cases[] = {{false, "0x7f0c0619"}, {true, "0x7f191919"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textured);
        ReflectionDraws draws("FFP");
        draws.load(triangleMesh(0, c.textured), colourInFactor);
        EXPECT_EQ(draws.textureFactorAtDraw(), c.factor);
    }
}

// The garage is drawn with the opaque elements whatever its materials; another mesh of the same
// materials is transparent. A mesh sharing the garage's geometry keeps the exception.
TEST(GeoSrvReflectionTest, OnlyTheGarageMeshIsOpaqueWithTranslucentMaterials) {
    SettingChanges settings;
    settings.set("system", "resourcePath", Base::stringValue("."));
    PackFolder folder;
    NullRender null;
    const Formats::Bytes bytes = Formats::agmBytes(triangleMesh(0));
    const struct {
        const char* name;
        bool transparent;
    } cases[] = {{"scene\\garage\\loc_garage_H_geo", false}, {"scene\\garage\\loc_shop_geo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        TempFolder::writeFile(folder.path(path + ".agm"), bytes);
        Base::RCRef<ResGeo> first = new ResGeo;
        first->geometry = GeoLoader::instance().loadMesh("im\\", "", c.name, "", nullptr,
                                                         first->service);
        ASSERT_TRUE(first->service);
        EXPECT_EQ(first->service->isTransparent(), c.transparent);
        std::shared_ptr<GeoSrv> shared;
        GeoLoader::instance().loadMesh("im\\", "", c.name, "", first.get(), shared);
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->isTransparent(), c.transparent);
    }
}
