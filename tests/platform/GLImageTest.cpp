/*
 * Checks that textures loaded from a pack show on OpenGL the same texels that their images decode
 * to. The fixture reads one pack twice, first with the loaders as they are, which gives images
 * with device textures, then with an image loader that keeps decoded texels. The test looks up the
 * same name in both, draws the texture over the back buffer and compares it pixel by pixel with a
 * decoded level. The image loader has to be swapped between the two reads, since it decides what
 * the second one holds.
 */
#include "builder/SamplePacks.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTestSupport.h"
#include "render/ImageCache.h"
#include "render/RENDER.h"
#include "support/TexturedQuad.h"
#include "render/RIMAGE.h"
#include "support/GLRenderDevice.h"
#include "support/GameFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace {

constexpr int32_t screenSize = 64;
// The side the sample images are taken to have. One texel is then 1 / 256 in texture coordinates.
constexpr float textureSize = 256;

// A sample district's pack read on OpenGL; the same pack read a second time with images kept as
// texels gives what the textures must show.
class GLImageTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        g_render = render;
        render->loadTechLibrary();
        device = render->device();
        shaders.use(*render);

        textured = manager.loadPack("sm2\\city_zavodskoy_H", Builder::samplePacksCompressed);
        // The image belongs to the cache, so the shared pointer's deleter hands it back there
        // instead of deleting it.
        loaders->loadImage = [](const std::string& name, int32_t) -> std::shared_ptr<IMAGE> {
            return {ImageCache::instance().load(name, false),
                    [](IMAGE* image) { ImageCache::instance().release(image); }};
        };
        texels = manager.loadPack("sm2\\city_zavodskoy_H", Builder::samplePacksCompressed);
    }

    void TearDown() override {
        // Both packs and the shaders are let go while the device is still open.
        textured.reset();
        texels.reset();
        shaders = {};
        gl.close();
        g_render = nullptr;
    }

    // Gives null if no image has this name. The pointer is borrowed from the pack and must not be
    // used after the pack is let go.
    static IMAGE* find(const Base::RCRef<ResPack>& pack, const std::string& name) {
        for (const auto& resource : pack->resources()) {
            auto* image = dynamic_cast<ResImage*>(resource.get());
            if (image && image->image && name == image->image->getName()) return image->image.get();
        }
        return nullptr;
    }

    // The texture over the whole target, the top-left texel at the top left; one texel a pixel
    // at level 0.
    void drawTexture(IResTexture& texture, float uvPerPixel) {
        // At 1 / 256 a pixel the 64 pixels reach 0.25, the top left 64 x 64 texels; at 4 / 256
        // they reach 1, the whole texture.
        const float uv = uvPerPixel * float(screenSize);
        const float quad[4][5] = {{-1, 1, 0.5f, 0, 0},
                                  {1, 1, 0.5f, uv, 0},
                                  {1, -1, 0.5f, uv, uv},
                                  {-1, -1, 0.5f, 0, uv}};
        texture.bind(0);
        render->beginFrame();
        render->drawUP(1, 2, quad);
        render->endFrame();
    }

    // Every pixel against the texel of the level, each channel within 2 of 255.
    void expectTexels(const TEXIMAGE& level, const char* what) {
        const std::vector<uint32_t> pixels = device->readPixels(device->backBuffer());
        int32_t wrong = 0;
        for (int32_t y = 0; y < screenSize; ++y) {
            for (int32_t x = 0; x < screenSize; ++x) {
                const uint32_t expected = level.getPixel(x, y).toUInt32();
                const uint32_t actual = pixels[size_t(y * screenSize + x)];
                // Alpha is compared as well. The count is of wrong channels, not pixels, and only
                // the first five are printed.
                for (int shift = 0; shift < 32; shift += 8) {
                    int difference =
                        int((expected >> shift) & 0xff) - int((actual >> shift) & 0xff);
                    if (std::abs(difference) > 2 && wrong++ < 5)
                        ADD_FAILURE() << what << " at " << x << ", " << y << ": " << std::hex
                                      << actual << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }

    // Declared first, so the folder is there before the other members are made and goes after
    // them.
    GameFolder folder{SAMPLE_GAME_FOLDER};
    GLRenderDevice gl;
    RENDER* render = nullptr;
    GraphicsDevice* device = nullptr;
    TexturedQuadShaders shaders;
    ScopedLoaders loaders;
    ResourceMgr manager{1000.0f};
    Base::RCRef<ResPack> textured, texels;
};

}  // namespace

TEST_F(GLImageTest, SampleTexturesShowTheirDecodedTexels) {
    for (const char* name : {"im\\asphalt", "im\\facade"}) {
        SCOPED_TRACE(name);
        IMAGE* onDevice = find(textured, name);
        auto* decoded = dynamic_cast<RIMAGE*>(find(texels, name));
        // A missing name, an image without a texture or one not kept as texels stops the test
        // here, before the pointers are used.
        ASSERT_TRUE(onDevice && onDevice->getTexture() && decoded);
        drawTexture(*onDevice->getTexture(), 1 / textureSize);
        expectTexels(*decoded->codec(0, 0), "level 0");
    }

    // A quarter of the size with mipmaps on: level 2 of the chain, texel for pixel.
    device->setSamplerState(0, SamplerState::MipFilter, FilterPoint);
    IMAGE* asphalt = find(textured, "im\\asphalt");
    drawTexture(*asphalt->getTexture(), 4 / textureSize);
    expectTexels(*dynamic_cast<RIMAGE*>(find(texels, "im\\asphalt"))->codec(0, 2), "level 2");
}
