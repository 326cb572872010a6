#include "app/Application.h"
#include "builder/CityPlan.h"
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/Level.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/RENDER.h"
#include "support/LevelAlone.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

struct Colour {
    int32_t r, g, b;
};

Colour colourOf(uint32_t pixel) {
    return {int32_t(pixel >> 16) & 0xff, int32_t(pixel >> 8) & 0xff, int32_t(pixel) & 0xff};
}

// The sky is the frame's clear colour: plainly blue.
bool isSky(const Colour& c) {
    return c.b > c.r + 40 && c.b > c.g + 20;
}

}  // namespace

// The game in the sample folder on the GL device: the level is seen from its "camera" over the
// city, once the exposure has adapted to it as a player's eyes do (two seconds, five times the
// slower of its time constants).
TEST(LevelFrame, TheFrameFromTheCameraIsMostlyCityWithGreyRoads) {
    SampleFolderWithoutMovies folder;
    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Application> application;
    const Settings& settings = Settings::instance();
    const int32_t width = settings.getInt("display", "width");
    const int32_t height = settings.getInt("display", "height");
    try {
        window = std::make_unique<Platform::Window>("LevelFrame", width, height, true);
        RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
        application = std::make_unique<Application>(window.get());
    } catch (const Base::Errors::Simple& error) {
        application.reset();
        RENDER::setSystemFactory(nullptr);
        GTEST_SKIP() << "no OpenGL 3.3 context: " << error.what();
    }
    application->update(0.02f);
    startLevel(*application, 0.02f);
    switchCarOff();
    for (int32_t frame = 1; frame < 40; ++frame) application->update(0.05f);

    Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("glob\\Level"));
    Base::RCRef<Level> level = Base::dynamicRefCast<Level>(HEntity::entityOf(handle));
    ASSERT_TRUE(level);
    Base::RCRef<Node::ITransform> start = level->findLocator("start");
    ASSERT_TRUE(start);
    float x = -1, y = -1;
    // The start's street where the camera looks down on it, in the middle of the city: nothing
    // stands between them there.
    Vector3 road = start->getPosition(Node::SpaceWorld);
    road.x = Builder::CityPlan::sample().bounds.centre().x;
    const bool onScreen = application->render().worldToScreen(road, x, y);
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    const std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
    level = nullptr;
    handle = nullptr;
    application->terminate();
    application.reset();
    RENDER::setSystemFactory(nullptr);

    ASSERT_EQ(pixels.size(), size_t(width * height));
    const auto sky = std::count_if(pixels.begin(), pixels.end(),
                                   [](uint32_t pixel) { return isSky(colourOf(pixel)); });
    EXPECT_LT(sky, int64_t(pixels.size()) / 2) << "the city fills most of the frame";

    ASSERT_TRUE(onScreen);
    ASSERT_GE(x, 0);
    ASSERT_GE(y, 0);
    ASSERT_LT(x, width);
    ASSERT_LT(y, height);
    const Colour grey = colourOf(pixels[size_t(int32_t(y) * width + int32_t(x))]);
    SCOPED_TRACE(testing::Message() << "road " << grey.r << " " << grey.g << " " << grey.b);
    EXPECT_LT(std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b}), 24);
    EXPECT_GT(grey.g, 30);
    EXPECT_LT(grey.g, 200);
}
