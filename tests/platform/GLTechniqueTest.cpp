// The sample game's techniques on OpenGL: read as start-up reads them, from tech.bin and the
// start-up pack of the shader-model-2 level.
#include "builder/SamplePacks.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "support/GLRenderDevice.h"
#include "support/GameFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t screenSize = 64;

// Loads the technique library and the start-up pack over an open device, and gives the tests a
// full-screen quad and a pixel reader. The game folder is declared before the device, so it is set
// up first and destroyed last.
class GLTechniqueTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        g_render = render;  // the pack's font pages are made into textures
        render->loadTechLibrary();
        pack = ResourceMgr::instance().loadPack("sm2\\startup", Builder::samplePacksCompressed);
        // With all three transforms at identity, the tests can give their vertices directly in
        // clip space, -1 to 1 across the screen.
        for (int32_t kind = 0; kind < 3; ++kind) render->setTransform(kind, Matrix4::identity);
    }

    void TearDown() override {
        // The pack's resources are let go while the device they were made on is still open.
        pack.reset();
        gl.close();
        g_render = nullptr;
    }

    // The whole screen as a fan, (u, v) = (0, 0) at the top left.
    void drawTexturedQuad() {
        const float quad[4][5] = {{-1, 1, 0.5f, 0, 0},
                                  {1, 1, 0.5f, 1, 0},
                                  {1, -1, 0.5f, 1, 1},
                                  {-1, -1, 0.5f, 0, 1}};
        render->drawUP(1, 2, quad);
    }

    uint32_t pixel(int32_t x, int32_t y) {
        Platform::GraphicsDevice& device = *render->device();
        return device.readPixels(device.backBuffer())[size_t(y * screenSize + x)];
    }

    GameFolder folder{SAMPLE_GAME_FOLDER};
    GLRenderDevice gl;
    RENDER* render = nullptr;
    Base::RCRef<ResPack> pack;
};

}  // namespace

TEST_F(GLTechniqueTest, EveryShaderOfTheSampleTechniquesCompilesAndLinks) {
    // Room for three vertices of up to 64 floats, since the techniques differ in vertex layout.
    // All zeros make a triangle without area: what counts is that the draw goes through without
    // throwing, not what it shows.
    const float vertices[3 * 64] = {};
    size_t techniques = 0;
    for (const Base::RCRef<Resource>& resource : pack->resources()) {
        auto* cached = dynamic_cast<ResTech*>(resource.get());
        if (!cached) continue;
        ++techniques;
        Base::RCRef<RTech> tech = static_cast<BaseTech&>(*cached->technique).createInstance();
        tech->apply(0, true);
        EXPECT_NO_THROW(render->drawUP(0, 1, vertices)) << "technique " << techniques;
    }
    // Guards against an empty pass: a pack without techniques would skip the loop's checks.
    EXPECT_GE(techniques, 2u);
}

TEST_F(GLTechniqueTest, TheTexturedTechniqueShowsItsTextureAndTheSolidOneItsColour) {
    Base::RCRef<Tech> textured = Tech::find("testTEXTURED");
    Base::RCRef<Tech> solid = Tech::find("testSOLID");
    ASSERT_TRUE(textured);
    ASSERT_TRUE(solid);
    const uint32_t texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    Base::RCRef<IResTexture> texture;
    render->createTexture(texture, 2, 2, 0, 1, 3, 1, false);
    int32_t pitch = 0, slicePitch = 0;
    auto* bytes = static_cast<uint8_t*>(texture->lock(0, 0, pitch, slicePitch));
    // The rows are copied one by one, because the pitch may be larger than the 8 bytes of two
    // texels.
    std::memcpy(bytes, texels, 8);
    std::memcpy(bytes + pitch, texels + 2, 8);
    texture->unlock(0, 0);

    render->beginFrame();
    textured->setTexture("tBase", texture.get());
    textured->apply(0, true);
    drawTexturedQuad();
    render->endFrame();
    // Pixel 16 samples at 16.5 / 64 = 0.26 and pixel 48 at 0.76, well inside the first and the
    // second texel, so the four reads meet the four texels in row order.
    EXPECT_EQ(pixel(16, 16), texels[0]);
    EXPECT_EQ(pixel(48, 16), texels[1]);
    EXPECT_EQ(pixel(16, 48), texels[2]);
    EXPECT_EQ(pixel(48, 48), texels[3]);

    render->beginFrame();
    solid->setVector4("color", 1.0f, 1.0f, 0.5f, 0.0f);  // alpha, red, green, blue
    solid->apply(0, true);
    // One triangle reaching to 3 and -3 covers the whole screen; its vertices hold a position
    // alone.
    const float triangle[3][3] = {{-1, 1, 0.5f}, {3, 1, 0.5f}, {-1, -3, 0.5f}};
    render->drawUP(0, 1, triangle);
    render->endFrame();
    uint32_t orange = pixel(32, 32);
    EXPECT_EQ(orange >> 24, 0xffu);
    EXPECT_EQ((orange >> 16) & 0xff, 0xffu);
    // Half of 255 is 127.5, which may be rounded either way, hence the tolerance of 1.
    EXPECT_NEAR(double((orange >> 8) & 0xff), 128.0, 1.0);
    EXPECT_EQ(orange & 0xff, 0u);
}
