/*
 * Checks the passes around the main draw: post effects, light choice, reflection rendering and the
 * textures made at start. Fake effects and fake nodes write to the same sceneDrawLog, so one list
 * shows how effects, scene and overlays interleave, while the null device's record shows render
 * targets and clears. Reflection passes are counted by their clears to black. Their timing depends
 * on a process-wide schedule, which the fixture resets before and after each test. The last tests
 * run without the fixture, since they examine initialize and terminate themselves.
 */
#include "render/SceneMgrTestSupport.h"

#include "core/res/Settings.h"
#include "render/IResTexture.h"
#include "render/ISceneEffect.h"
#include "render/ReflectionSchedule.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Logs its render with the texture it was given, numbered by first sight.
class FakeEffect final : public ISceneEffect {
    BASE_OBJECT(FakeEffect)
public:
    FakeEffect() = default;
    FakeEffect(std::string name, std::vector<IResTexture*>& seen)
        : name_(std::move(name)), seen_(&seen) {}
    // The number is the texture's index in the shared list, and an unknown texture is appended
    // first. The first texture a test meets becomes t0 and the next new one t1, so expectations do
    // not depend on pointer values.
    void render(const Base::RCRef<IResTexture>& source) override {
        auto found = std::find(seen_->begin(), seen_->end(), source.get());
        if (found == seen_->end()) found = seen_->insert(seen_->end(), source.get());
        sceneDrawLog().push_back(name_ + "(t" + std::to_string(found - seen_->begin()) + ")");
    }
    void enable(bool) override {}

private:
    std::string name_;
    // Points to the test's list, which must outlive the effect. It is null after default
    // construction, so an effect that renders needs the other constructor.
    std::vector<IResTexture*>* seen_ = nullptr;
};

}  // namespace

BASE_REGISTER_CLASS(FakeEffect, "FakeEffect", ISceneEffect)

namespace {

class ScenePassesTest : public SceneMgrFixture {
protected:
    // Only the effects a test adds: the registered HDR effect is taken out.
    ScenePassesTest() {
        // The schedule carries its state from frame to frame and would otherwise carry it into the
        // next test, shifting the frames on which reflections fall.
        ReflectionSchedule::instance() = {};
        manager().removeEffect(Base::Name("SceneEffectHDR"));
    }
    ~ScenePassesTest() override { ReflectionSchedule::instance() = {}; }

    void addEffect(const std::string& name, int32_t order) {
        EXPECT_TRUE(manager().addEffect(new FakeEffect(name, seen_), Base::Name(name), order));
    }
    // The main scene, a hud overlay, one frame; the targets set and what was drawn.
    Strings frame() {
        // Every call adds two more scenes, so a test calls this once, after its effects are in
        // place.
        manager().addScene(scene({{"wall", 1}}), 0x180, 0, 0, 4);
        manager().addScene(scene({{"hud", 1}}), 0x200, 0, 0, 4);
        null_.device->clearCalls();
        manager().render();
        Strings targets = null_.calls({"SetRenderTarget"});
        // Texture targets differ in their recorded text, so they are reduced to one word; the back
        // buffer keeps its exact call.
        for (std::string& target : targets)
            if (target != "SetRenderTarget(0, backbuffer)") target = "texture";
        return targets;
    }
    // The wall's draws: one per cube face, then its own in the restored view.
    static Strings wallDraws() {
        Strings walls;
        std::ranges::copy_if(sceneDrawLog(), std::back_inserter(walls),
                             [](const std::string& line) { return line.rfind("wall", 0) == 0; });
        return walls;
    }
    // The main clear uses another colour, so a frame without reflections counts 0 and each
    // rendered reflection face adds 1.
    size_t clearsToBlack() const { return null_.calls({"Clear(7, 0x00000000"}).size(); }

    // Shared by all the effects of a test, which makes their texture numbers comparable.
    std::vector<IResTexture*> seen_;
};

TEST_F(ScenePassesTest, WithoutEffectsTheSceneGoesStraightToTheBackBuffer) {
    // Not even the back buffer is set: with no effects the target is left alone.
    EXPECT_EQ(frame(), Strings{});
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "hud"}));
}

// The wall goes into a texture, the back buffer is then set and glow reads that texture as t0. The
// hud comes after the effect and so is not processed by it.
TEST_F(ScenePassesTest, OneEffectRendersTheSceneTextureToTheBackBufferBeforeTheOverlays) {
    addEffect("glow", 0);
    EXPECT_EQ(frame(), (Strings{"texture", "SetRenderTarget(0, backbuffer)"}));
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "glow(t0)", "hud"}));
}

TEST_F(ScenePassesTest, TwoEffectsPingPongBetweenThePostTargets) {
    // Added in reverse, so the order values 1 and 5 must decide the sequence. The scene goes to
    // t0, "first" reads t0 and writes the other texture, and "second" reads that as t1 and writes
    // the back buffer.
    addEffect("second", 5);
    addEffect("first", 1);
    EXPECT_EQ(frame(), (Strings{"texture", "texture", "SetRenderTarget(0, backbuffer)"}));
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "first(t0)", "second(t1)", "hud"}));
}

TEST_F(ScenePassesTest, WireframeDrawsWithoutPostTargets) {
    addEffect("glow", 0);
    // The source answers 1 for every axis and has to be in place before beginFrame, which is where
    // the wireframe switch is picked up.
    null_.render->setInputAxisSource([](const Base::Name&) { return 1.0f; });
    null_.render->beginFrame();
    ASSERT_TRUE(null_.render->wireframeOn());
    EXPECT_EQ(frame(), Strings{});
    EXPECT_EQ(sceneDrawLog(), (Strings{"wall", "hud"}));
}

TEST_F(ScenePassesTest, EffectsAreKeptByOrderAndFoundByClassName) {
    addEffect("glow", 0);
    // The order value is a unique key: a second effect at 0 is refused and cannot be found
    // afterwards, while glow keeps its place.
    EXPECT_FALSE(manager().addEffect(new FakeEffect("other", seen_), Base::Name("other"), 0));
    EXPECT_EQ(manager().findEffect(Base::Name("other")), nullptr);
    EXPECT_NE(manager().findEffect(Base::Name("glow")), nullptr);
    EXPECT_TRUE(manager().removeEffect(Base::Name("glow")));
    EXPECT_FALSE(manager().removeEffect(Base::Name("glow")));
    EXPECT_EQ(frame(), Strings{});
}

TEST_F(ScenePassesTest, LightsAreChosenByWeightUpToTheSceneMaximum) {
    // Lights of dynamic scenes light static elements and the other way round. At shader model 2
    // the threshold is 0.25 / 0.01 / 2: the dim light is below it, ambient lights never count.
    null_.render->setGlobalFloat(Base::Name("hdrScale"), 0.01f);
    Node::Transform& lights = sceneOf({lightNode("a", 1, 20), lightNode("b", 1, 40),
                                 lightNode("c", 1, 20), lightNode("d", 1, 30),
                                 lightNode("dim", 1, 5), lightNode("amb", 0, 100)});
    // The maximum of 0 limits the lights this scene's own elements receive, not those it gives to
    // others.
    manager().addScene(lights, 0x5, 0, 0, 0);
    manager().addScene(sceneOf({lightNode("street", 1, 50)}), 0x184, 0, 0, 4);
    struct Case {
        int32_t maxLights;
        uint32_t flags;
        std::string drawn;
    };
    // The first three walls are static and take lights from the dynamic scene: b 40, d 30, then c
    // and a at 20, cut at the maximum. The street light of 50 would lead if static lights counted
    // for them. The dynamic wall in the last case gets the street light alone.
    const Case cases[] = {
        {1, 0x184, "wall:b"},
        {2, 0x184, "wall:b,d"},
        {4, 0x184, "wall:b,d,c,a"},  // of equal weights the later one goes first
        {4, 0x180, "wall"},          // not lit
        {4, 0x5, "wall:street"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        Node::ITransform& root = scene({{"wall", 1}});
        manager().addScene(root, c.flags, 0, 0, c.maxLights);
        sceneDrawLog().clear();
        manager().render();
        EXPECT_EQ(sceneDrawLog(), Strings{c.drawn});
        manager().removeScene(root);
    }
}

// Flags 0x580 are the level's 0x180 plus 0x400, the bit that admits the cube pass.
TEST_F(ScenePassesTest, DetailZeroRendersTheCubeEveryFourthFrameOneFaceAtATime) {
    ReflectionSchedule::instance().detail = 0;
    manager().addScene(scene({{"wall", 4}, {"cubeA", 2}, {"cubeB", 3}}), 0x580, 0, 0, 0);
    manager().addScene(scene({{"car", 1}}), 0x465, 0, 0, 0);
    logViewForward() = true;
    null_.device->clearCalls();
    manager().render();
    // The first pass renders the six faces; two reflective elements make one pass. Dynamic
    // elements stay out of it.
    EXPECT_EQ(clearsToBlack(), 6u);
    // Listed in rendering order. The seventh wall draw is the main view, whose axis happens to
    // equal that of the fifth face.
    const Strings faces = {"wall@1,0,0", "wall@-1,0,0", "wall@0,1,0",
                           "wall@0,-1,0", "wall@0,0,1", "wall@0,0,-1"};
    EXPECT_EQ(wallDraws(), (Strings{faces[0], faces[1], faces[2], faces[3], faces[4], faces[5],
                                    "wall@0,0,1"}));

    Strings drawnFaces;
    // Counting goes on from the frame above. Only frames 5, 9 and 13 leave remainder 1, so three
    // faces are drawn, starting again from the first.
    for (int32_t frame = 2; frame <= 13; ++frame) {
        null_.device->clearCalls();
        sceneDrawLog().clear();
        manager().render();
        const size_t cleared = clearsToBlack();
        EXPECT_EQ(cleared, frame % 4 == 1 ? 1u : 0u) << "frame " << frame;
        // The reflection is drawn ahead of the main view, so the first wall line of such a frame
        // is the face.
        if (cleared) drawnFaces.push_back(wallDraws().front());
    }
    EXPECT_EQ(drawnFaces, (Strings{faces[0], faces[1], faces[2]}));
}

TEST_F(ScenePassesTest, TheCubePassNeedsTheSceneFlagAndDetailTwoRendersEveryFace) {
    ReflectionSchedule::instance().detail = 2;
    // A reflective node alone is not enough: under 0x180 the pass does not run, under 0x580 it
    // does.
    Node::ITransform& plain = scene({{"cube", 2}});
    manager().addScene(plain, 0x180, 0, 0, 0);
    manager().render();
    EXPECT_EQ(clearsToBlack(), 0u);
    manager().removeScene(plain);
    manager().addScene(scene({{"cube", 2}}), 0x580, 0, 0, 0);
    // The second frame matters here, as the first one renders all six faces even at detail 0.
    for (int32_t frame = 0; frame < 2; ++frame) {
        null_.device->clearCalls();
        manager().render();
        EXPECT_EQ(clearsToBlack(), 6u);
    }
}

// The meshes cull themselves by the render's frustum: each face culls for its own view, and the
// camera's frustum is back for the main draw.
TEST_F(ScenePassesTest, EachCubeFaceCullsByItsOwnView) {
    ReflectionSchedule::instance().detail = 2;
    // Gives the render a known frustum along 0,0,1. If the faces kept it, all seven lines would
    // read "wall^0,0,1"; the last line shows it restored after the sixth face.
    null_.render->setCamera(1.0f, 1, 100, Matrix4::identity);
    manager().addScene(scene({{"wall", 4}, {"cube", 2}}), 0x580, 0, 0, 0);
    logFrustumForward() = true;
    manager().render();
    EXPECT_EQ(wallDraws(), (Strings{"wall^1,0,0", "wall^-1,0,0", "wall^0,1,0", "wall^0,-1,0",
                                    "wall^0,0,1", "wall^0,0,-1", "wall^0,0,1"}));
}

TEST_F(ScenePassesTest, ThePlanarMirrorRendersOnTheThirdTriggerAndEveryFourthAfter) {
    // The flags lack 0x400, so the planar pass does not depend on that bit. Two mirrors still
    // share one pass, hence at most one clear in a frame.
    manager().addScene(scene({{"wall", 4}, {"mirrorA", 2}, {"mirrorB", 3}}), 0x180, 0, 0, 0);
    std::vector<int32_t> rendered;
    for (int32_t frame = 1; frame <= 11; ++frame) {
        null_.device->clearCalls();
        manager().render();
        if (clearsToBlack()) rendered.push_back(frame);
        EXPECT_LE(clearsToBlack(), 1u);
    }
    EXPECT_EQ(rendered, (std::vector<int32_t>{3, 7, 11}));
    Base::Variant projective;
    EXPECT_TRUE(null_.render->getGlobal(Base::Name("mtxFRVP"), projective));
}

}  // namespace

namespace {

// The textures "initialize" makes, as "size, format".
Strings targetsMadeWith(const Platform::NullSystemOptions& options) {
    NullRender null(options);
    SceneMgr::initialize();
    Strings made;
    for (const std::string& call : null.calls({"CreateTexture"})) {
        // Skips the first argument and its comma, then leaves out the closing bracket, so that a
        // call ending in "64x64, format 3)" yields "64x64, format 3".
        const size_t size = call.find(", ") + 2;
        made.push_back(call.substr(size, call.size() - size - 1));
    }
    // The shared cube slot is filled by initialize and must be empty again after terminate.
    EXPECT_EQ(SceneSharedSlots::instance().envCube != nullptr, true);
    SceneMgr::terminate();
    EXPECT_EQ(SceneSharedSlots::instance().envCube, nullptr);
    return made;
}

TEST(SceneTargets, ShaderModel2MakesPostTargetsAndTheDeepestReflectionFormats) {
    EXPECT_EQ(targetsMadeWith({}), (Strings{"64x64, format 3", "64x64, format 3",
                                            "512x512, format 15", "512x512, format 7",
                                            "512x512, format 7"}));
}

TEST(SceneTargets, ReflectionFormatsFallBackToWhatTheDeviceRendersTo) {
    Platform::NullSystemOptions options;
    // Refuses one format for every kind of texture and the other for cubes only. Of the formats
    // 15, 7, 7 made by default, the first stays and the other two fall back separately, to 3 and
    // 8.
    options.device.supports = [](const Platform::TextureDesc& desc) {
        if (desc.format == Platform::Format::A16B16G16R16) return false;
        return desc.format != Platform::Format::A16B16G16R16F ||
               desc.kind != Platform::TextureKind::Cube;
    };
    const Strings made = targetsMadeWith(options);
    // Stepping back three from the end is valid only with at least three entries.
    ASSERT_GE(made.size(), 3u);
    EXPECT_EQ(Strings(made.end() - 3, made.end()),
              (Strings{"512x512, format 15", "512x512, format 3", "512x512, format 8"}));
}

TEST(SceneTargets, TheFixedFunctionLevelHasNoPostTargets) {
    // Settings outlive the test, so the old value is saved and put back. EXPECT does not end the
    // test on a mismatch, so the restore below still runs. The two 64x64 textures are the ones
    // missing at this level.
    const Base::VariantList previous = Settings::instance().get("CAPS", "display");
    Settings::instance().set("display", "CAPS", {Base::stringValue("FFP")});
    EXPECT_EQ(targetsMadeWith({}), (Strings{"512x512, format 15", "512x512, format 7",
                                            "512x512, format 7"}));
    Settings::instance().set("display", "CAPS", previous);
}

}  // namespace
