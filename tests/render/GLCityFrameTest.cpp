// The whole city frame at the level's start, through the car's follow camera, with the glow and
// the shadows on OpenGL, against reference pictures kept in tests/data/frames: a change to how
// the frame is drawn must leave the picture as it was. At most 0.5 % of the pixels may differ,
// and those by more than 8 levels in a channel.
//
// The traffic is stopped, so that every run shows the same street; the second frame has a few
// ambient cars set down around the player's car, one of them behind the camera. To write the
// reference pictures anew from the code as it stands (after a change that is meant to change
// the picture), run
//     CITY_FRAMES_WRITE=1 build/default/tests/unit_tests --gtest_filter='GLCityFrameTest.*'
// with SDL_VIDEODRIVER=offscreen, and commit the pictures.
#include "builder/SampleScenes.h"
#include "core/base/Random.h"
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "game/Level.h"
#include "render/ReflectionSchedule.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "render/Shadow.h"
#include "support/FixedExposure.h"
#include "support/GLSampleGame.h"
#include "support/PngFile.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t frameWidth = 512, frameHeight = 384;
constexpr int32_t channelTolerance = 8;
constexpr double differingShare = 0.005;

// Where an ambient car is set down, from the level's start place: metres ahead, metres to the
// right, and whether it faces the other way.
struct SetDown {
    float ahead, right;
    bool oncoming;
};

const std::string referenceFolder = CITY_FRAMES_FOLDER;

bool writingReferences() {
    const char* write = std::getenv("CITY_FRAMES_WRITE");
    return write && std::string(write) == "1";
}

// The share of pixels with a channel more than the tolerance away from the reference's.
double shareDiffering(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& reference) {
    size_t differing = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        for (int shift : {16, 8, 0})
            if (std::abs(int32_t((frame[i] >> shift) & 0xff) -
                         int32_t((reference[i] >> shift) & 0xff)) > channelTolerance) {
                ++differing;
                break;
            }
    return double(differing) / double(frame.size());
}

class GLCityFrameTest : public testing::Test {
protected:
    void SetUp() override {
        game.set("display", "glow", Base::intValue(1));
        // The music would seed the random draws from the clock.
        game.set("sound", "enabled", Base::intValue(0));
        game.open(frameWidth, frameHeight);
    }
    void TearDown() override { game.close(); }

    // The level started with its traffic stopped, the cars set down, the exposure fixed at the
    // one that shows the sun's light as white, and the view's detail loaded; then a few frames.
    std::vector<uint32_t> drawFrame(const std::vector<SetDown>& cars) {
        // The reflections' schedule is the process's: each frame starts from its beginning.
        ReflectionSchedule::instance() = {};
        Application& application = game.start();
        // The ambient cars' models are drawn as the level starts.
        Base::srand(1);
        game.startLevelOfStarted();
        AIBubble* traffic = AIBubble::instance();
        EXPECT_NE(traffic, nullptr);
        if (traffic) traffic->active = false;
        setDown(cars);
        fixExposure(1 / Builder::sunLight);
        game.loadView();
        for (int i = 0; i < 3; ++i) application.update(0.01f);
        return shownFrame();
    }

    static std::vector<uint32_t> shownFrame() {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
        for (uint32_t& pixel : pixels) pixel &= 0xffffff;
        return pixels;
    }

    void setDown(const std::vector<SetDown>& cars) {
        const Base::RCRef<Level> level = Level::live();
        const Base::RCRef<Node::ITransform> start = level ? level->findLocator("start") : nullptr;
        ASSERT_TRUE(start);
        const ::Transform place = start->getTransform(Node::SpaceWorld);
        const std::vector<Base::RCRef<HEntity>>& pool = AIBubble::instance()->cars;
        ASSERT_GE(pool.size(), cars.size());
        for (size_t i = 0; i < cars.size(); ++i) {
            auto car = Base::dynamicRefCast<AIAmbientCar>(HEntity::entityOf(pool[i]));
            ASSERT_TRUE(car && car->loNode);
            ::Transform at = place;
            at.translation = place.translation + place.matrix.row(2) * cars[i].ahead +
                             place.matrix.row(0) * cars[i].right;
            if (cars[i].oncoming)
                for (int axis : {0, 2}) at.matrix.setRow(axis, place.matrix.row(axis) * -1.0f);
            car->loNode->setTransform(at, Node::SpaceLocal);
            car->show(AIAmbientCar::Low);
        }
    }

    // Compares the frame with its reference picture, or writes the picture when asked to.
    void compareWithReference(const std::vector<uint32_t>& frame, const std::string& name) {
        ASSERT_EQ(frame.size(), size_t(frameWidth * frameHeight));
        const std::string path = referenceFolder + "/" + name + ".png";
        if (writingReferences()) {
            ASSERT_TRUE(writePng(path, {frameWidth, frameHeight, frame})) << path;
            return;
        }
        const PngPicture reference = readPng(path);
        ASSERT_EQ(reference.width, frameWidth) << path;
        ASSERT_EQ(reference.height, frameHeight) << path;
        const double share = shareDiffering(frame, reference.pixels);
        const std::filesystem::path drawn =
            std::filesystem::temp_directory_path() / (name + ".drawn.png");
        if (share > differingShare) writePng(drawn, {frameWidth, frameHeight, frame});
        EXPECT_LE(share, differingShare) << "the frame drawn is in " << drawn;
    }

    GLSampleGame game;
};

}  // namespace

TEST_F(GLCityFrameTest, TheStreetAtTheStartLooksAsItsReference) {
    if (HasFatalFailure() || IsSkipped()) return;
    compareWithReference(drawFrame({}), "city_start");
}

TEST_F(GLCityFrameTest, CarsSetDownAroundThePlayersCarLookAsTheirReference) {
    if (HasFatalFailure() || IsSkipped()) return;
    // At their low detail the cars cast no shadow: where shadows meet, the later receiver pass
    // redraws the ground of the earlier one, and their order is that of the scenes' addresses.
    const std::vector<SetDown> cars = {
        {10, 0, false}, {22, -4, true}, {40, 0, false}, {-14, 0, false}};
    compareWithReference(drawFrame(cars), "city_cars");
}

// The sign box stands: the maps its shadow keeps from the first frame are the maps that a
// shadow drawn anew makes.
TEST_F(GLCityFrameTest, AKeptShadowMapIsTheMapDrawnAnew) {
    if (HasFatalFailure() || IsSkipped()) return;
    drawFrame({});
    const auto box = Base::dynamicRefCast<Node::ITransform>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\signBox"))));
    ASSERT_TRUE(box);
    const auto descOf = [&box]() -> Base::RCRef<ISceneMgr::SceneDesc> {
        for (const DrawList& list : SceneMgr::instance()->mainLists())
            for (const DrawElement& element : list.elements)
                for (Base::RCRef<Node::ITransform> node = element.node; node;
                     node = node->getParent())
                    if (node == box) return element.desc;
        return nullptr;
    };
    const auto maps = [](const Shadow& shadow) {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return std::array<std::vector<uint32_t>, 2>{
            device.readPixels(shadow.casterMap->getSurface(0, 0)),
            device.readPixels(shadow.selfMap->getSurface(0, 0))};
    };
    const Base::RCRef<ISceneMgr::SceneDesc> desc = descOf();
    ASSERT_TRUE(desc && desc->shadow);
    const Base::RCRef<Shadow> kept = desc->shadow;
    SceneMgr& scenes = *SceneMgr::instance();
    scenes.removeScene(*box);
    scenes.addScene(*box, desc->flags, desc->opaqueLayer, desc->transparentLayer,
                    desc->maxLights);
    game.application().update(0.01f);
    const Base::RCRef<Shadow> drawn = descOf()->shadow;
    ASSERT_TRUE(drawn && drawn != kept);
    EXPECT_TRUE(maps(*kept) == maps(*drawn));
}
