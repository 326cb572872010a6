// The post effect's render-target passes, with the sample game's post techniques over the null
// device: each pass is a trip through the rasteriser's threads, however few its pixels.
#include "render/SceneEffectHDR.h"

#include "builder/SampleTechniques.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "support/NullRender.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class HdrPassesTest : public testing::Test {
protected:
    void SetUp() override {
        settings_.set("system", "resourcePath", Base::stringValue("."));
        null_.emplace();
        null_->render->releaseDevice();
        ASSERT_TRUE(null_->render->createDevice(1024, 768, true, true, nullptr));
        null_->device = dynamic_cast<Platform::NullDevice*>(null_->render->device());
        ASSERT_EQ(null_->render->getCapsLevel(), 2);
        Builder::writeTechniqueLibrary(".");
        null_->render->loadTechLibrary();
        Formats::PackWriter writer;
        Builder::addPostTechniques(writer);
        folder_.writePack("post", writer);
        pack_ = ResourceMgr::instance().loadPack("post", false);
        SceneEffectHDR::initialize();
        null_->render->createTexture(source_, 1024, 768, 1, 1, 3, 1, true);
    }
    void TearDown() override {
        SceneEffectHDR::terminate();
        source_ = nullptr;
        pack_ = nullptr;
        null_.reset();
    }

    struct Pass {
        // The render-target calls of the pass, "SetRenderTarget(0, ...)" first.
        std::vector<std::string> targets;
        size_t draws = 0;
    };
    // One frame's passes into the effect's own targets.
    std::vector<Pass> passes(bool glow, bool adaptive) {
        SceneEffectHDR effect;
        effect.setGlow(glow);
        effect.setAdaptive(adaptive);
        null_->device->clearCalls();
        effect.render(source_);
        std::vector<Pass> found;
        Pass* current = nullptr;
        for (const std::string& call : null_->calls({"SetRenderTarget(", "DrawPrimitiveUP("})) {
            if (call == "SetRenderTarget(0, backbuffer)") {
                current = nullptr;
            } else if (call.starts_with("SetRenderTarget(0, ")) {
                current = &found.emplace_back(Pass{{call}});
            } else if (current) {
                if (call.starts_with("DrawPrimitiveUP("))
                    ++current->draws;
                else
                    current->targets.push_back(call);
            }
        }
        return found;
    }

private:
    SettingChanges settings_;
    PackFolder folder_;
    std::optional<NullRender> null_;
    Base::RCRef<ResPack> pack_;
    Base::RCRef<IResTexture> source_;
};

}  // namespace

// Both read the scene at the same places: one pass writes the measure's first level and the
// glow's, each in its own target. Every other pass draws to one target.
TEST_F(HdrPassesTest, TheMeasuresAndTheGlowsFirstLevelsTakeOnePass) {
    const std::vector<Pass> measure = passes(false, true), glow = passes(true, false),
                            both = passes(true, true);
    ASSERT_FALSE(measure.empty());
    ASSERT_FALSE(glow.empty());
    EXPECT_EQ(both.size(), measure.size() + glow.size() - 1);
    ASSERT_FALSE(both.empty());
    std::string glowTarget = glow[0].targets[0];
    glowTarget.replace(0, 18, "SetRenderTarget(1,");
    EXPECT_EQ(both[0].targets,
              (std::vector<std::string>{measure[0].targets[0], glowTarget, "SetRenderTarget(1, null)"}));
    EXPECT_EQ(both[0].draws, 1u);
    for (const std::vector<Pass>* frame : {&measure, &glow, &both})
        for (size_t pass = frame == &both ? 1 : 0; pass < frame->size(); ++pass)
            EXPECT_EQ((*frame)[pass].targets.size(), 1u) << (*frame)[pass].targets.back();
}
