// The sample city drawn by the game at the three hardware levels on OpenGL: the fixed-function
// and shader-model-1 techniques stand in for the shader-model-2 ones, so the frames agree within
// a tolerance (glow off; the lower levels light static surfaces by a fixed sky level). Shader
// model 2 draws at the exposure that shows the sun's light as white, as the lower levels do.
#include "app/Application.h"
#include "builder/SampleScenes.h"
#include "core/base/Variant.h"
#include "render/RENDER.h"
#include "support/FixedExposure.h"
#include "support/GLSampleGame.h"
#include "support/LevelAlone.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenSize = 128;
constexpr uint32_t clearColour = 0xff204080;  // the scene manager's

class GLCityLevelsTest : public testing::Test {
protected:
    void SetUp() override {
        game.set("display", "debugInfo", Base::intValue(0));
        game.set("display", "glow", Base::intValue(0));
        game.open(screenSize);
    }

    void TearDown() override { game.close(); }

    // A few frames of the game at the level, in a fresh application: the first runs the
    // start-up, which loads the level; the others draw it.
    std::vector<uint32_t> drawCity(const char* caps) {
        game.set("display", "CAPS", Base::stringValue(caps));
        Application& application = game.start();
        // The city from its own camera: cars are drawn differently below shader model 2.
        switchCarOff();
        fixExposure(1 / Builder::sunLight);
        for (int i = 0; i < 3; ++i) application.update(0.01f);
        EXPECT_EQ(RENDER::instance()->getCapsLevel(), std::string(caps) == "FFP"   ? 0
                                                      : std::string(caps) == "SM1" ? 1
                                                                                   : 2);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
        game.end();
        return pixels;
    }

    GLSampleGame game;
};

std::array<double, 3> meanColour(const std::vector<uint32_t>& pixels) {
    std::array<double, 3> sum{};
    for (uint32_t pixel : pixels)
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += double((pixel >> (16 - 8 * c)) & 0xff);
    for (double& channel : sum) channel /= double(pixels.size());
    return sum;
}

// The share of pixels whose channels all lie within the tolerance of the other frame's.
double shareWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                   int32_t tolerance) {
    size_t close = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
            near = near && std::abs(int32_t((a[i] >> shift) & 0xff) -
                                    int32_t((b[i] >> shift) & 0xff)) <= tolerance;
        close += near;
    }
    return double(close) / double(a.size());
}

}  // namespace

// Tolerance: the mean of each channel within 12 of 255, and 85% of the pixels within 48 in
// every channel, of the shader-model-2 frame.
TEST_F(GLCityLevelsTest, TheCityAtEachLevelAgreesWithShaderModel2) {
    const std::vector<uint32_t> reference = drawCity("SM2");
    ASSERT_EQ(reference.size(), size_t(screenSize * screenSize));
    const std::array<double, 3> referenceMean = meanColour(reference);
    // The city fills half the frame, the sky the rest.
    const std::vector<uint32_t> cleared(reference.size(), clearColour);
    EXPECT_LT(shareWithin(reference, cleared, 0), 0.6);
    for (const char* caps : {"FFP", "SM1"}) {
        SCOPED_TRACE(caps);
        const std::vector<uint32_t> frame = drawCity(caps);
        ASSERT_EQ(frame.size(), reference.size());
        const std::array<double, 3> mean = meanColour(frame);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], referenceMean[c], 12.0) << c;
        EXPECT_GE(shareWithin(frame, reference, 48), 0.85);
    }
}
