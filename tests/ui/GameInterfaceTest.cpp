/*
 * Starts the whole application without a window and checks what the interface draws, by reading
 * back the calls and vertices that a null device recorded. A test calls start, which fills the
 * application and interface members, then changes the state of Game or GameProcess, and then draws
 * a frame. Frames come in two kinds: the interface's realize alone, or a full application update
 * that includes the scene. Settings, the system factory and GameProcess are global, so TearDown
 * has to put them back. Two plain tests at the end check glassFrame and characterPlaylist without
 * starting anything.
 */
#include "app/Application.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "support/FakeInputDevice.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// These strings are also the keys of the interface's video map, so the doubled slash must stay
// exactly as it is.
const char* const logo = "movies//logo.wmv";
const char* const about = "movies//about.wmv";

struct Quad {
    float left, top, right, bottom;
};

// The game started headless in the sample game folder on a recording null device that keeps
// the vertices drawn from memory, at the window size given.
class GameInterfaceTest : public testing::Test {
protected:
    // The factory and the display size are in place before the Application is built. The interface
    // is fetched only after the first update, and the pointer is borrowed from the Game, so it
    // must not be used once the application has been terminated.
    void start(int32_t width = 1024, int32_t height = 768) {
        Platform::NullSystemOptions options;
        options.device.keepUserVertices = true;
        // The options are captured by copy because the factory outlives this call's local
        // variable.
        RENDER::setSystemFactory([options](Platform::Window*) {
            return std::make_unique<Platform::NullGraphicsSystem>(options);
        });
        Settings::instance() = Settings("settings.bin");
        size.set("display", "width", Base::intValue(width));
        size.set("display", "height", Base::intValue(height));
        GameProcess::reset();
        application = std::make_unique<Application>(nullptr, &input);
        application->update(1.0f / 60);
        interface = Game::instance()->gameInterface.get();
    }
    // May run twice in one test. The check on application covers a test that never started it or
    // has already reset it; the remaining steps can be repeated.
    void TearDown() override {
        if (application) application->terminate();
        RENDER::setSystemFactory(nullptr);
        size.restore();
        Settings::instance() = previousSettings;
        GameProcess::reset();
    }

    Platform::NullDevice& device() {
        return *dynamic_cast<Platform::NullDevice*>(RENDER::instance()->device());
    }
    // The interface's quads of one frame: what its realize draws from memory.
    std::vector<Quad> quadsOfAFrame() {
        // Clearing first leaves only this frame's draws on the device. They stay there afterwards,
        // so textureCalls can be asked about the same frame.
        device().clearCalls();
        interface->realize();
        std::vector<Quad> quads;
        for (const std::vector<uint8_t>& bytes : device().userVertices()) {
            // A quad is four vertices of six floats, 96 bytes; draws of other sizes are passed
            // over.
            if (bytes.size() != 4 * 6 * sizeof(float)) continue;
            // Each vertex begins with x and y. Vertex 2 is the top left and vertex 0 the bottom
            // right, which is enough for an upright rectangle.
            float v[4][6];
            std::memcpy(v, bytes.data(), sizeof v);
            // Bottom right, bottom left, top left, top right.
            quads.push_back({v[2][0], v[2][1], v[0][0], v[0][1]});
        }
        return quads;
    }

    // The textures the last frame set on stage 0.
    std::vector<std::string> textureCalls() {
        std::vector<std::string> textures;
        // Calls are recorded as text. Searching backwards from position 0 can match only at the
        // start, so this is a prefix test.
        for (const std::string& call : device().calls())
            if (call.rfind("SetTexture(0, ", 0) == 0) textures.push_back(call);
        return textures;
    }

    SampleGameFolder sampleFolder;
    // Copied while the fixture is constructed, before start replaces the global settings.
    const Settings previousSettings = Settings::instance();
    SettingChanges size;
    // Declared before the application, which gets its address, so that it is destroyed after it.
    FakeInputDevice input;
    std::unique_ptr<Application> application;
    GameInterface* interface = nullptr;
};

}  // namespace

TEST_F(GameInterfaceTest, TheFirstFrameStartsTheLogoOverTheWholeScreen) {
    start();
    ASSERT_NE(interface, nullptr);
    EXPECT_TRUE(interface->isVideoPlaying(logo));
    const std::vector<Quad> quads = quadsOfAFrame();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].left, 0);
    EXPECT_EQ(quads[0].top, 0);
    EXPECT_EQ(quads[0].right, 1024);
    EXPECT_EQ(quads[0].bottom, 768);
}

// The logo hides the whole scene: the city is drawn again once no movie plays.
TEST_F(GameInterfaceTest, TheSceneIsNotDrawnWhileAMovieCoversTheScreen) {
    start();
    // Something to draw: the stations' markers, which only a level puts on the screen.
    GameProcess::instance().showStationMarkers(true);
    // Runs a full update, unlike quadsOfAFrame, and counts only indexed draws. The interface's own
    // quads are drawn from memory and do not count.
    const auto drawsOfAFrame = [&] {
        device().clearCalls();
        application->update(1.0f / 60);
        return std::ranges::count_if(device().calls(), [](const std::string& call) {
            return call.starts_with("DrawIndexedPrimitive(");
        });
    };
    EXPECT_EQ(drawsOfAFrame(), 0);
    EXPECT_EQ(quadsOfAFrame().size(), 1u);
    interface->playVideo(nullptr);
    EXPECT_GT(drawsOfAFrame(), 0);
}

TEST_F(GameInterfaceTest, SelectingAScreenKeepsWhatTheFlowLeftInIt) {
    start();
    auto* garage = new GUI::BaseComponent;
    auto* hint = new GUI::BaseComponent;
    hint->setName("hint");
    garage->addChild(hint);
    interface->addScreen("garage", garage);
    interface->addScreen("main_menu", new GUI::BaseComponent);

    interface->selectScreen("garage");
    EXPECT_EQ(interface->gui().root(), garage);
    // Stands for a change made while the screen is up. Coming back must give the same component
    // with the hint still hidden, so selecting may not rebuild or reset a screen.
    hint->setVisible(false);
    interface->selectScreen("main_menu");
    interface->selectScreen("garage");
    EXPECT_EQ(interface->gui().root(), garage);
    EXPECT_FALSE(hint->isVisible());

    interface->selectScreen(nullptr);
    EXPECT_EQ(interface->gui().root(), nullptr);
    // An unknown name shows nothing, yet it does leave an entry under that name in the screen map.
    interface->selectScreen("never built");
    EXPECT_EQ(interface->gui().root(), nullptr);
    EXPECT_EQ(interface->screens().count("never built"), 1u);
}

TEST_F(GameInterfaceTest, AReplayedMovieKeepsItsResourceAndNullStopsEveryMovie) {
    start();
    // The reference held here keeps the first resource alive, so a replacement could not pass for
    // it by reusing its address.
    const Base::RCRef<ResVideo> first = interface->videos().at(logo);
    application->update(0.2f);
    interface->playVideo(logo);
    EXPECT_EQ(interface->videos().size(), 1u);
    EXPECT_EQ(interface->videos().at(logo), first);
    EXPECT_TRUE(interface->isVideoPlaying(logo));

    // Alone, then with "logo" again: both draw, "about" first.
    interface->playVideo(nullptr);
    interface->playVideo(about);
    EXPECT_TRUE(interface->isVideoPlaying(about));
    EXPECT_EQ(quadsOfAFrame().size(), 1u);
    // Reads the calls left by the frame just drawn, to learn which texture belongs to "about".
    const std::vector<std::string> aboutAlone = textureCalls();
    ASSERT_EQ(aboutAlone.size(), 1u);
    interface->playVideo(logo);
    EXPECT_EQ(quadsOfAFrame().size(), 2u);
    // The device keeps a texture that stays on its stage: the second frame sets both.
    EXPECT_EQ(quadsOfAFrame().size(), 2u);
    const std::vector<std::string> both = textureCalls();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], aboutAlone[0]);
    EXPECT_NE(both[1], both[0]);

    interface->playVideo(nullptr);
    EXPECT_FALSE(interface->isVideoPlaying(logo));
    EXPECT_FALSE(interface->isVideoPlaying(about));
    EXPECT_FALSE(interface->isVideoPlaying("movies//never.wmv"));
}

TEST_F(GameInterfaceTest, TheGlassShowsWhileDrivingAndOnlyWithoutABriefing) {
    start();
    interface->playVideo(nullptr);
    Game& game = *Game::instance();
    // Walks the states as plain integers, so it covers every value from Startup to SaveMenu. A
    // state added between them is expected to hide the glass unless it is listed in shown.
    for (int32_t state = Startup; state <= SaveMenu; ++state) {
        SCOPED_TRACE(state);
        game.state = state;
        const bool shown = state == Driving || state == Results || state == TrafficFine;
        EXPECT_EQ(quadsOfAFrame().size(), shown ? 1u : 0u);
    }
    game.state = Driving;
    // Driving alone would show the glass; the pending briefing takes precedence.
    GameProcess::instance().briefingPending = true;
    EXPECT_TRUE(quadsOfAFrame().empty());
}

// The glass is a picture of the car's condition, not an animation: as the game clock runs, an
// intact car keeps the intact frame.
TEST_F(GameInterfaceTest, TheGlassHoldsTheConditionsFrameAsTheClockRuns) {
    start();
    interface->playVideo(nullptr);
    Game::instance()->state = Driving;
    GameProcess& process = GameProcess::instance();
    // Stops the test before the car's index is used on a catalogue too short for it.
    ASSERT_GT(process.catalogue.size(), size_t(Game::instance()->carIndex));
    process.catalogue[size_t(Game::instance()->carIndex)].condition = 1;
    // The glass is a frame's last draw, after the exposure's passes that set textures of their own.
    const auto glassTexture = [&] {
        device().clearCalls();
        application->update(0.04f);  // a frame of the image's own clock, 25 a second
        std::string texture;
        for (const std::string& call : device().calls())
            if (call.starts_with("SetTexture(0, ")) texture = call;
        return texture;
    };
    const std::string first = glassTexture();
    ASSERT_FALSE(first.empty());
    // With the first one this makes eight frames of 0.04 seconds, 0.32 seconds in all, time enough
    // for a running animation to change its texture.
    for (int32_t frame = 1; frame < 8; ++frame) EXPECT_EQ(glassTexture(), first) << frame;
}

TEST_F(GameInterfaceTest, TheGlassStandsAtTheTopRightInReferenceUnits) {
    // The size scales with the window but the corner's offset does not. At 1280 x 1024 the 48 x 48
    // glass becomes 60 x 64, as 48 * 1280 / 1024 = 60 and 48 * 1024 / 768 = 64, while the left
    // edge stays 81 from the right border (1024 - 943, 1280 - 1199) and the top stays at 79.
    const struct {
        int32_t width, height;
        Quad quad;
    } cases[] = {{1024, 768, {943, 79, 991, 127}}, {1280, 1024, {1199, 79, 1259, 143}}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.width);
        start(each.width, each.height);
        interface->playVideo(nullptr);
        Game::instance()->state = Driving;
        const std::vector<Quad> quads = quadsOfAFrame();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].left, each.quad.left);
        EXPECT_FLOAT_EQ(quads[0].top, each.quad.top);
        EXPECT_FLOAT_EQ(quads[0].right, each.quad.right);
        EXPECT_FLOAT_EQ(quads[0].bottom, each.quad.bottom);
        // Each size needs a fresh start, so the teardown is run by hand. Resetting the application
        // keeps the framework's own TearDown from terminating it a second time.
        TearDown();
        application.reset();
    }
}

// The cases fit (1 - condition) * (frames - 1) rounded down: 0.6 of 4 gives 0.4 * 3 = 1.2, frame
// 1. The last frame therefore appears only at condition 0 or below. Conditions outside 0 to 1 are
// held to the end frames, and a NaN gives frame 0.
TEST(GlassFrame, FollowsTheConditionWithinTheFrames) {
    const struct {
        float condition;
        int32_t frames, frame;
    } cases[] = {
        {1.0f, 2, 0}, {0.5f, 2, 0}, {0.01f, 2, 0}, {0.0f, 2, 1},
        {1.0f, 4, 0}, {0.6f, 4, 1}, {0.3f, 4, 2}, {0.0f, 4, 3},
        {-0.5f, 4, 3}, {1.5f, 4, 0}, {std::nanf(""), 4, 0}, {0.0f, 1, 0},
    };
    for (const auto& each : cases)
        EXPECT_EQ(glassFrame(each.condition, each.frames), each.frame)
            << each.condition << " of " << each.frames;
}

// Character 5 stands for the numbers past the third, which share its playlist. The names are
// compared as text, not as pointers.
TEST(CharacterMusic, EachCharacterHasItsPlaylistTheRestTheThird) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "char1"}, {1, "char2"}, {2, "char3"}, {5, "char3"}};
    for (const auto& [character, playlist] : cases)
        EXPECT_STREQ(characterPlaylist(character), playlist) << character;
}
