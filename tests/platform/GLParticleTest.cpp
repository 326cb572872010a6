// A particle node drawn on OpenGL through the sample "particle" technique and puff texture.
#include "builder/SampleParticles.h"
#include "builder/SampleTechniques.h"
#include "core/base/StreamEncoders.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "formats/BytesOut.h"
#include "formats/ParticleWriter.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "scene/NodeTestSupport.h"
#include "scene/Particle.h"
#include "support/GLRenderDevice.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int32_t screenSize = 64;

// One particle that stays where it is born: red, opaque, 2 m wide.
Base::RCRef<ParticleSystem> onePuff() {
    Base::RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = 1;
    system->maxStep = 0.05f;
    Base::RCRef<OmniEmitter> emitter(new OmniEmitter);
    emitter->params[0] = 1000;
    emitter->params[4] = 100;                      // lifetime
    emitter->params[8] = emitter->params[10] = 1;  // mass, density
    emitter->params[12] = 1;                       // half-width
    emitter->params[14] = 1;                       // stretch
    emitter->params[18] = 1;                       // opacity
    emitter->params[20] = 1;                       // brightness 1
    emitter->params[26] = 1;                       // saturation (hue 0: red)
    emitter->params[28] = 1;                       // value
    system->emitters.push_back({Base::Name("one"), emitter});
    return system;
}

class GLParticleTest : public NodeTest {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        folder = std::make_unique<PackFolder>();
        settings.set("system", "resourcePath", Base::stringValue("."));
        g_render = render;
        Builder::writeTechniqueLibrary(".");
        render->loadTechLibrary();
        Formats::PackWriter writer;
        Builder::addParticleTechniques(writer, 2);
        Builder::addPuffTexture(writer);
        writer.addEntry({Base::intValue(resParticle), Base::stringValue("onePuff")},
                        {Formats::encodeParticleSystem(*onePuff())});
        folder->writePack("particles", writer);
        pack = ResourceMgr::instance().loadPack("particles", false);
    }

    void TearDown() override {
        handles.clear();
        pack.reset();
        gl.close();
        g_render = nullptr;
        folder.reset();
        settings.restore();
    }

    // The puff's node in front of the camera, its one particle born.
    Base::RCRef<Node::Particle> puffNode() {
        auto node = make<Node::Particle>("puff", "Particle");
        Formats::Bytes bytes;
        Formats::BytesOut out(bytes);
        node->Node::Transform::save(out);
        writeString(out, "onePuff");
        writeString(out, "puff");
        writeInt32(out, 4);  // the puff's atlas: frame 0 is its first cell
        writeInt32(out, 2);
        Base::RCRef<ParticleSystem> fresh = onePuff();
        fresh->reset();
        fresh->save(out);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        node->load(in);
        node->setPosition({0, 0, 10}, Node::SpaceLocal);
        node->update(0);
        // The camera at the origin looking along z; the quad spans a fifth of the view's width.
        render->setCamera(1.0f, 1, 100, Matrix4::identity);
        render->setTransform(0, Matrix4::identity);
        node->advance(0.1f);
        return node;
    }

    // A frame of the node lit by a white ambient light alone (no sun, no chosen light), drawn
    // at the exposure, over a blue clear.
    void drawLit(Node::Particle& node, float ambient, float exposure) {
        render->setGlobalVector4(Base::Name("lightClrVS0"), 0, ambient, ambient, ambient);
        render->setGlobalVector4(Base::Name("lightClrEnv"), 0, 0, 0, 0);
        render->setGlobalFloat(Base::Name("hdrScale"), exposure);
        render->beginFrame();
        render->clear(0xff0000ff);
        node.drawVisible(RenderContext{});
        render->endFrame();
    }

    uint32_t pixel(int32_t x, int32_t y) {
        Platform::GraphicsDevice& device = *render->device();
        return device.readPixels(device.backBuffer())[size_t(y * screenSize + x)];
    }

    SettingChanges settings;
    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::unique_ptr<PackFolder> folder;
    Base::RCRef<ResPack> pack;
};

}  // namespace

TEST_F(GLParticleTest, APuffShowsItsColourWhereItProjects) {
    Base::RCRef<Node::Particle> node = puffNode();
    ASSERT_TRUE(node->system());
    ASSERT_EQ(node->system()->getParticleCount(), 1);
    drawLit(*node, 100, 0.01f);

    const uint32_t centre = pixel(screenSize / 2, screenSize / 2);
    EXPECT_GE((centre >> 16) & 0xff, 0xe0u) << std::hex << centre;  // red
    EXPECT_LE(centre & 0xff, 0x20u) << std::hex << centre;           // the blue clear hidden
    EXPECT_EQ(pixel(2, 2), 0xff0000ffu);                              // beyond the quad
}

// The light is in the world's units: the exposure "hdrScale" brings it to the display's. The red
// left over the blue clear against that of ambient 100 at 0.01.
TEST_F(GLParticleTest, TheExposureScalesTheLitColour) {
    Base::RCRef<Node::Particle> node = puffNode();
    ASSERT_EQ(node->system()->getParticleCount(), 1);
    const auto red = [this] { return double((pixel(screenSize / 2, screenSize / 2) >> 16) & 0xff); };
    drawLit(*node, 100, 0.01f);
    const double full = red();
    ASSERT_GT(full, 200);
    const struct {
        float ambient, exposure;
        double share;
    } cases[] = {{100, 0.005f, 0.5}, {50, 0.01f, 0.5}, {400, 0.001f, 0.4}, {100, 0.02f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ambient << " at " << c.exposure);
        drawLit(*node, c.ambient, c.exposure);
        EXPECT_NEAR(red(), full * c.share, 1.5);
    }
}
