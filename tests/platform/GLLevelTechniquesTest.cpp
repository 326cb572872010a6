// Every technique of every hardware level's sample packs, read as the game reads them and drawn
// once on OpenGL: each program, data or generated, compiles and links.
#include "builder/SamplePacks.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "support/GLRenderDevice.h"
#include "support/GameFolder.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int32_t screenSize = 16;

// The parameter is the level's name in lower case. It chooses the setting, the folder under PC and
// the prefix of the pack names.
class GLLevelTechniquesTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Set before the device is opened, so that the renderer starts at the level under test.
        settings.set("display", "CAPS", Base::stringValue(capsName()));
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        g_render = render;
        render->loadTechLibrary();
        // Only the techniques are read: the packs' other entries are skipped.
        ResourceLoaders& loaders = ResourceLoaders::instance();
        // The whole set is saved by value, emptied, and then given back only its two technique
        // functions.
        savedLoaders = loaders;
        loaders = {};
        loaders.loadTechnique = savedLoaders.loadTechnique;
        loaders.createTechInstance = savedLoaders.createTechInstance;
        for (int32_t kind = 0; kind < 3; ++kind) render->setTransform(kind, Matrix4::identity);
    }

    void TearDown() override {
        // If SetUp returned early nothing was saved, and copying the empty set back would wipe the
        // real loaders. A saved technique loader shows that there is something to restore.
        if (savedLoaders.loadTechnique) ResourceLoaders::instance() = savedLoaders;
        gl.close();
        g_render = nullptr;
    }

    std::string capsName() const {
        const std::string level = GetParam();
        return level == "ffp" ? "FFP" : level == "sm1" ? "SM1" : "SM2";
    }

    GameFolder folder{SAMPLE_GAME_FOLDER};
    SettingChanges settings;
    ResourceLoaders savedLoaders;
    GLRenderDevice gl;
    RENDER* render = nullptr;
};

}  // namespace

TEST_P(GLLevelTechniquesTest, EveryTechniqueOfTheLevelsPacksLinks) {
    const std::string level = GetParam();
    // Makes sure the setting took effect; otherwise all three runs could test the same level.
    EXPECT_EQ(render->getCapsLevel(), level == "ffp" ? 0 : level == "sm1" ? 1 : 2);
    // Meshes set no declaration: their vertex buffers give position, normal and one coordinate
    // pair. The lower levels draw with the device's lighting off (static surfaces) and on.
    const uint32_t meshFormat = Platform::Fvf::Xyz | Platform::Fvf::Normal | (1u << 8);
    // All zeros, so the triangle has no area and covers no pixel. That is enough, as the draw
    // alone makes the device build its program. One vertex is 12 + 12 + 8 = 32 bytes, the stride
    // set below.
    const float vertices[3 * 32] = {};
    Platform::LightDesc light;
    light.type = Platform::LightType::Point;
    light.range = 1e10f;
    render->device()->setLight(0, light);
    render->device()->lightEnable(0, true);
    size_t techniques = 0, packs = 0;
    // The path is relative to the current directory. Files other than packs are passed over.
    for (const auto& file : std::filesystem::directory_iterator("PC/" + level)) {
        if (file.path().extension() != ".pak") continue;
        ++packs;
        Base::RCRef<ResPack> pack =
            ResourceMgr::instance().loadPack(level + "\\" + file.path().stem().string(),
                                             Builder::samplePacksCompressed);
        for (const Base::RCRef<Resource>& resource : pack->resources()) {
            auto* cached = dynamic_cast<ResTech*>(resource.get());
            if (!cached) continue;
            ++techniques;
            // Each technique is drawn through an instance of its own, made from the one the pack
            // holds.
            Base::RCRef<RTech> tech = static_cast<BaseTech&>(*cached->technique).createInstance();
            // Lighting on and off can need different generated programs, so each technique is
            // drawn both ways.
            for (uint32_t lighting : {0u, 1u}) {
                SCOPED_TRACE(file.path().string() + ", technique " + std::to_string(techniques) +
                             ", lighting " + std::to_string(lighting));
                render->device()->setRenderState(Platform::RenderState::Lighting, lighting);
                // The format and the stride are set again for each draw, so that none depends on
                // what the technique before it left behind.
                render->device()->setFvf(meshFormat);
                render->setVertexStride(32);
                tech->apply(0, true);
                render->beginFrame();
                // A program that fails to compile or link shows as an exception. It is recorded
                // with the trace above, the frame is still ended and the loop goes on, so one run
                // lists all the failures.
                EXPECT_NO_THROW(render->drawUP(0, 1, vertices));
                render->endFrame();
            }
        }
    }
    // Lower bounds only: they keep the test from passing when the folder is nearly empty and
    // little was drawn.
    EXPECT_GE(packs, 10u);
    EXPECT_GE(techniques, 20u);
}

INSTANTIATE_TEST_SUITE_P(Levels, GLLevelTechniquesTest, testing::Values("ffp", "sm1", "sm2"));
