/*
 * Runs the whole sample game without a window and checks what the HUD draws and writes. The
 * graphics device records the vertices of each draw, so a test changes the state of the car, the
 * game or the HUD, runs one draw pass and then compares the recorded quads or reads the texts of a
 * hand-made overlay. That pass also refreshes the texts and visibility, so the state has to be set
 * before it and read after it. Settings, graphics factory and game process are global: SetUp
 * replaces them and TearDown puts them back or resets them for the next test.
 */
#include "app/Application.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarModel.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "platform/NullGraphics.h"
#include "platform/VirtualKeys.h"
#include "render/RENDER.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"
#include "ui/GameInterface.h"
#include "traffic/AIBubble.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pixel corners and uv of a needle drawn through the "hud" technique.
using NeedleQuad = std::array<HudVertex, 4>;

// The sample game started headless on a recording null device, driven until the car is live
// and the HUD shown, with a hand-made overlay of the children the HUD fills.
class CarHUDTest : public testing::Test {
protected:
    void SetUp() override {
        Platform::NullSystemOptions options;
        // Without this the tests would have no vertices to read back from the device.
        options.device.keepUserVertices = true;
        // The factory outlives this function, so it holds its own copy of the options.
        RENDER::setSystemFactory([options](Platform::Window*) {
            return std::make_unique<Platform::NullGraphicsSystem>(options);
        });
        Settings::instance() = Settings("settings.bin");
        // The expected needle corners below are worked out for a screen of 1024 by 768, so both
        // sizes are fixed before the application starts.
        size.set("display", "width", Base::intValue(1024));
        size.set("display", "height", Base::intValue(768));
        GameProcess::reset();
        application = std::make_unique<Application>(nullptr, &input);
        application->update(1.0f / 60);
        startLevel(*application, 1.0f / 60);
        Game::instance()->gameInterface->playVideo(nullptr);
        // Waits for at most 600 frames, ten seconds of game time. If the HUD never shows, the loop
        // still ends and the checks after it report that.
        for (int32_t frame = 0; frame < 600 && !(hud() && hud()->visible); ++frame)
            application->update(1.0f / 60);
        ASSERT_NE(hud(), nullptr);
        ASSERT_TRUE(hud()->visible);
        // The places come on the HUD's next frame.
        application->update(1.0f / 60);
        car = hud()->liveCar();
        ASSERT_NE(car, nullptr);
        buildOverlay();
    }
    void TearDown() override {
        // The game lets go of the overlay before it is deleted, and both happen before the
        // application shuts down. GoogleTest runs TearDown even after a failed SetUp, hence the
        // checks for null.
        if (Game* game = Game::instance()) game->windows.overlay = nullptr;
        delete overlay;
        if (application) application->terminate();
        RENDER::setSystemFactory(nullptr);
        size.restore();
        Settings::instance() = previousSettings;
        GameProcess::reset();
    }

    // Looked up anew at each call. It gives null while there is no entity manager or no HUD, which
    // the waiting loop in SetUp relies on.
    CarHUD* hud() const {
        EntityMng* entities = EntityMng::instance();
        return entities ? dynamic_cast<CarHUD*>(HEntity::entityOf(entities->find(
                                                    Base::Name("glob\\CarHUD")))
                                                    .get())
                        : nullptr;
    }

    GUI::StaticText* text(GUI::BaseComponent* parent, const char* name) {
        auto* child = new GUI::StaticText;
        child->setName(name);
        parent->addChild(child);
        return child;
    }
    void buildOverlay() {
        overlay = new GUI::BaseComponent;
        speed = text(overlay, "speed");
        gear = text(overlay, "gear");
        box = new GUI::BaseComponent;
        box->setName("char");
        overlay->addChild(box);
        money = text(box, "text_money");
        time = text(box, "text_time");
        // Two components with similar names: "text_time" carries the digits, while "time" is the
        // one whose scale blinks.
        blink = text(box, "time");
        gps = text(overlay, "GPS");
        Game::instance()->windows.overlay = overlay;
    }

    Platform::NullDevice& device() {
        return *dynamic_cast<Platform::NullDevice*>(RENDER::instance()->device());
    }
    // The needles of one draw pass: the quads of 5-float vertices.
    std::vector<NeedleQuad> needlesOfAFrame() {
        // Drops the calls of earlier frames, so that only this pass is counted.
        device().clearCalls();
        hud()->realize();
        std::vector<NeedleQuad> quads;
        for (const std::vector<uint8_t>& bytes : device().userVertices()) {
            // Needles are told apart by size alone: four vertices of five floats make 80 bytes.
            // Another draw of the same size would be taken for a needle, so the vertex formats
            // must keep different sizes.
            if (bytes.size() != sizeof(NeedleQuad)) continue;
            NeedleQuad quad;
            std::memcpy(quad.data(), bytes.data(), sizeof quad);
            quads.push_back(quad);
        }
        return quads;
    }
    // The screen quads of one draw pass: the map, its points and markers, and the glyphs.
    std::vector<std::array<ScreenVertex, 4>> screenQuadsOfAFrame() {
        device().clearCalls();
        hud()->realize();
        std::vector<std::array<ScreenVertex, 4>> quads;
        for (const std::vector<uint8_t>& bytes : device().userVertices()) {
            // The same selection by size, here for four screen vertices. The order of drawing is
            // kept.
            if (bytes.size() != sizeof(std::array<ScreenVertex, 4>)) continue;
            std::array<ScreenVertex, 4> quad;
            std::memcpy(quad.data(), bytes.data(), sizeof quad);
            quads.push_back(quad);
        }
        return quads;
    }
    // Counts each recorded draw whatever its vertex format, so 0 means that the pass drew nothing
    // at all.
    size_t drawsOfAFrame() {
        device().clearCalls();
        hud()->realize();
        return device().userVertices().size();
    }
    std::string textOf(const GUI::StaticText* component) {
        // Copies character by character into chars, which is right for ASCII such as the digits
        // compared here.
        return std::string(component->textRun.text.begin(), component->textRun.text.end());
    }
    // The HUD gets the road speed from the shaft speed at 0.3 m per radian: 25 m/s needs 83.3
    // rad/s here.
    void setSpeed(float roadSpeed) { car->model->driveLine.filteredShaftSpeed = roadSpeed / 0.3f; }

    SampleGameFolder sampleFolder;
    // Copied when the fixture is constructed, before SetUp replaces the settings, so that TearDown
    // can restore them.
    const Settings previousSettings = Settings::instance();
    SettingChanges size;
    FakeInputDevice input;
    std::unique_ptr<Application> application;
    Base::RCRef<Car> car;
    GUI::BaseComponent* overlay = nullptr;
    GUI::BaseComponent* box = nullptr;
    GUI::StaticText *speed = nullptr, *gear = nullptr, *money = nullptr, *time = nullptr,
                    *blink = nullptr, *gps = nullptr;
};

}  // namespace

TEST_F(CarHUDTest, TheSpeedometerFollowsTheRoadSpeedAndTheReadoutsTheCar) {
    // The readout is in km/h: 25 * 3.6 = 90. It stops at 180, so 60 m/s, which would be 216, reads
    // the same as 50.
    const struct {
        float speed;
        const char* text;
    } cases[] = {{0, "0"}, {25, "90"}, {50, "180"}, {60, "180"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.speed);
        setSpeed(each.speed);
        const std::vector<NeedleQuad> needles = needlesOfAFrame();
        ASSERT_EQ(needles.size(), 2u);
        // A square of 120 pixels set from the lower right corner of the screen, from (847, 614) to
        // (967, 734), and turned by the needle's angle. The speed needle is drawn first, the fuel
        // needle second.
        const NeedleQuad expected = rotatedQuad(1024 - 177, 768 - 154, 1024 - 57, 768 - 34,
                                                speedometerAngle(speedFraction(each.speed)));
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(needles[0][i].x, expected[i].x);
            EXPECT_FLOAT_EQ(needles[0][i].y, expected[i].y);
            EXPECT_FLOAT_EQ(needles[0][i].u, expected[i].u);
            EXPECT_FLOAT_EQ(needles[0][i].v, expected[i].v);
        }
        EXPECT_EQ(textOf(speed), each.text);
    }
    for (int32_t g : {-2, -1, 0, 3, 6}) {
        car->model->driveLine.gearbox.gear = g;
        // Called for its side effect: the draw pass writes the gear text.
        needlesOfAFrame();
        EXPECT_EQ(textOf(gear), gearText(g)) << g;
    }
}

TEST_F(CarHUDTest, TheFuelNeedleShowsTheTankOrWhatTheStationWillFill) {
    Game& game = *Game::instance();
    CarCatalogEntry& entry = GameProcess::instance().catalogue.at(size_t(game.carIndex));
    // Set as a share of the capacity, so that the needle's fraction is 0.5 whatever size the tank
    // has.
    entry.fuel = entry.tankCapacity / 2;
    const std::vector<NeedleQuad> driving = needlesOfAFrame();
    ASSERT_EQ(driving.size(), 2u);
    const NeedleQuad half = rotatedQuad(1024 - 61, 768 - 64, 1024 - 11, 768 - 4, fuelAngle(0.5f));
    EXPECT_FLOAT_EQ(driving[1][0].x, half[0].x);
    EXPECT_FLOAT_EQ(driving[1][0].u, half[0].u);
    EXPECT_FLOAT_EQ(driving[1][0].v, half[0].v);

    game.state = FuelStation;
    // The station's needle shows the fuel in the tank together with the litres chosen: 1/2 + 1/4 =
    // 0.75.
    game.litresToBuy = entry.tankCapacity / 4;
    const std::vector<NeedleQuad> station = needlesOfAFrame();
    // The dashboard's two needles are gone; the one left belongs to the fuel window.
    ASSERT_EQ(station.size(), 1u);
    // The fuel window's needle: X = (1024 - 303) / 2, Y = (768 - 404) / 2 in whole pixels.
    const NeedleQuad filled = rotatedQuad(360 + 208, 182 + 92, 360 + 258, 182 + 142, fuelAngle(0.75f));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(station[0][i].x, filled[i].x);
        EXPECT_FLOAT_EQ(station[0][i].y, filled[i].y);
        EXPECT_NEAR(station[0][i].u, filled[i].u, 1e-5f);
    }
}

TEST_F(CarHUDTest, NothingIsDrawnWhileHiddenOrUnboundNorADashboardOutsideDriving) {
    Game& game = *Game::instance();
    // Walks through the states by number, so it covers those that lie between Startup and SaveMenu
    // in the enumeration.
    for (int32_t state = Startup; state <= SaveMenu; ++state) {
        SCOPED_TRACE(state);
        game.state = state;
        const size_t needles = needlesOfAFrame().size();
        const bool dashboard = state == Driving || state == Results || state == TrafficFine;
        // Two needles for the dashboard, one for the fuel window and none in any other state.
        EXPECT_EQ(needles, dashboard ? 2u : state == FuelStation ? 1u : 0u);
    }
    game.state = Driving;
    // A pending briefing hides the needles even while driving. It is cleared again so that it
    // can't account for the empty frames checked next.
    GameProcess::instance().briefingPending = true;
    EXPECT_TRUE(needlesOfAFrame().empty());
    GameProcess::instance().briefingPending = false;

    hud()->visible = false;
    EXPECT_EQ(drawsOfAFrame(), 0u);
    hud()->visible = true;
    Base::VariantList nothing;
    // The list is empty and so holds no car to bind. The HUD was made visible again first, so the
    // hidden flag of the last check isn't what stops the drawing.
    hud()->bindCar(&nothing, nullptr);
    EXPECT_EQ(drawsOfAFrame(), 0u);
}

TEST_F(CarHUDTest, GoalsAndMapPointsFollowThePlaces) {
    CarHUD& h = *hud();
    ASSERT_GE(h.places.size(), 3u);
    const std::u16string first = h.places[0].name, second = h.places[1].name;

    // An unknown name adds no goal, yet it still turns goalsShown on.
    CarHUD::setGoal(h, u"nowhere");
    EXPECT_TRUE(h.goalsShown);
    EXPECT_TRUE(h.goals.empty());

    CarHUD::setGoal(h, first);
    ASSERT_EQ(h.goals.size(), 1u);
    EXPECT_EQ(h.goals[0].place, 0);
    EXPECT_TRUE(h.markers[0].shown);
    // Taking away the last goal also turns goalsShown off and frees its marker.
    CarHUD::removeGoal(h, 0);
    EXPECT_TRUE(h.goals.empty());
    EXPECT_FALSE(h.goalsShown);
    EXPECT_FALSE(h.markers[0].shown);

    CarHUD::setGoals(h, {first, second}, true);
    // The goals are removed by their position in the list. The one that moves up to position 0
    // keeps its place 1 and its marker 1; neither is renumbered.
    CarHUD::removeGoal(h, 0);
    ASSERT_EQ(h.goals.size(), 1u);
    EXPECT_EQ(h.goals[0].place, 1);
    EXPECT_EQ(h.goals[0].marker, 1);
    EXPECT_TRUE(h.goalsShown);
    EXPECT_FALSE(h.markers[0].shown);
    EXPECT_TRUE(h.markers[1].shown);
    // A position past the end changes nothing, while -1 below does take away the goal that is
    // left.
    CarHUD::removeGoal(h, 5);
    EXPECT_EQ(h.goals.size(), 1u);
    CarHUD::removeGoal(h, -1);
    EXPECT_FALSE(h.markers[1].shown);

    // Past the ten markers, goals come without one.
    CarHUD::setGoals(h, std::vector<std::u16string>(11, first), false);
    // The same place may be a goal more than once. The eleventh goal is kept although the ten
    // markers are used up.
    EXPECT_EQ(h.goals.size(), 11u);
    for (const CarHUD::TargetMarker& marker : h.markers) EXPECT_TRUE(marker.shown);
    CarHUD::removeGoal(h, -1);

    auto& points = GameProcess::instance().mapPoints;
    CarHUD::setMapPoints(h, {first, u"nowhere"});
    // Unknown names are skipped, so two names give one point.
    EXPECT_EQ(points.size(), 1u);
    // A further call adds to the points already there; only the empty list below clears them.
    CarHUD::setMapPoints(h, {second});
    ASSERT_EQ(points.size(), 2u);
    // The first element of a point is the index of its place.
    EXPECT_EQ(points[1][0], 1);
    CarHUD::setMapPoints(h, {});
    EXPECT_TRUE(points.empty());
}

TEST_F(CarHUDTest, CaptionsStepAFixedThirtiethAndRestart) {
    CarHUD& h = *hud();
    CarHUD::showCaption(h, u"+100");
    h.execute();
    // One call moves the caption on by 0.03 s however long the frame was, and it grows by 100 a
    // second: 50 + 0.03 * 100 = 53.
    EXPECT_FLOAT_EQ(h.bonusCaption.elapsed, 0.03f);
    EXPECT_FLOAT_EQ(h.bonusCaption.size, 53);
    for (int32_t frame = 0; frame < 60; ++frame) h.execute();
    EXPECT_FALSE(h.bonusCaption.shown);
    // Growing through all 61 steps it would have reached 233, so it stopped when it was hidden,
    // near 150. The tolerance leaves room for one step of 3.
    EXPECT_NEAR(h.bonusCaption.size, 150, 3.1f);
    // Showing a caption again starts it from size 50 and time 0, not from where the last one
    // ended.
    CarHUD::showCaption(h, u"+100");
    EXPECT_EQ(h.bonusCaption.elapsed, 0);
    EXPECT_EQ(h.bonusCaption.size, 50);
    EXPECT_TRUE(h.bonusCaption.shown);
}

TEST_F(CarHUDTest, TheTimerBoxShowsTheTripAndBlinksInItsLastHalfMinute) {
    CarHUD& h = *hud();
    needlesOfAFrame();
    // Without goals the box stays hidden; goalsShown alone brings it up.
    EXPECT_FALSE(box->isVisible());
    h.goalsShown = true;
    h.tripFare = 120;
    h.tripMinutes = 3;
    h.tripSeconds = 5;
    needlesOfAFrame();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(textOf(money), "120");
    // Seconds below ten get a leading zero, so 5 reads as 05.
    EXPECT_EQ(textOf(time), "3 : 05");
    EXPECT_EQ(blink->scale(), 1.0f);
    h.tripSeconds = 15;
    needlesOfAFrame();
    EXPECT_EQ(textOf(time), "3 : 15");

    h.tripMinutes = 0;
    // The limit itself doesn't blink yet: at 0:30 the scale is still 1, and at 0:29 it follows the
    // timerBlink of the game process.
    h.tripSeconds = 30;
    needlesOfAFrame();
    EXPECT_EQ(blink->scale(), 1.0f);
    h.tripSeconds = 29;
    needlesOfAFrame();
    EXPECT_EQ(blink->scale(), GameProcess::instance().timerBlink);
    EXPECT_LT(blink->scale(), 1.0f);
}

// A place 20 pixels in from the small map's right edge: its point is drawn, and its label, far
// longer than 20 pixels, is cut at the edge instead of running on over the view.
TEST_F(CarHUDTest, APlaceLabelAtTheMapsEdgeIsCutThere) {
    CarHUD& h = *hud();
    auto* bubble = dynamic_cast<AIBubble*>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\bubble"))).get());
    ASSERT_NE(bubble, nullptr);
    // Traffic, goals and places are emptied before the first pass, so that the new place is the
    // planned difference between the two frames.
    bubble->agents.Clear();
    CarHUD::removeGoal(h, -1);
    h.places.clear();
    const auto before = screenQuadsOfAFrame();

    const Transform& pose = car->getTransform();
    const MapMode mode = mapMode(false);
    const MapView view(mode, 768, 1, pose.translation, yawOf(pose.rotationPart()));
    // The map-space point that projects there: the projection turned back.
    const float a = view.right() - 20 - view.centre().x, b = 0;
    const float yaw = yawOf(pose.rotationPart()), perMetre = mode.width / mode.extent;
    const float dx = (a * std::cos(yaw) - b * std::sin(yaw)) / perMetre;
    const float dz = (a * std::sin(yaw) + b * std::cos(yaw)) / perMetre;
    // A place keeps its z with the opposite sign to the world's: for a car at z = 40 and a dz of 0
    // it is -40.
    h.places = {{pose.translation.x + dx, 0, dz - pose.translation.z, u"Библиотека"}};
    const Vector2 pixel = view.project({h.places[0].x, 0, h.places[0].z});
    // Stops here if the point was turned back wrongly, since the checks below would then look at
    // the wrong part of the map.
    ASSERT_NEAR(pixel.x, view.right() - 20, 0.01f);

    size_t added = 0, labelGlyphs = 0;
    for (const auto& quad : screenQuadsOfAFrame()) {
        // A quad with the same bytes in the first pass was there without the place, so it is
        // skipped; what remains came with the point and its label.
        if (std::find_if(before.begin(), before.end(), [&](const auto& other) {
                return std::memcmp(other.data(), quad.data(), sizeof quad) == 0;
            }) != before.end())
            continue;
        ++added;
        // The box around all four corners, so that the check doesn't depend on the order of the
        // vertices.
        float left = quad[0].x, right = quad[0].x, top = quad[0].y, bottom = quad[0].y;
        for (const ScreenVertex& vertex : quad) {
            left = std::min(left, vertex.x);
            right = std::max(right, vertex.x);
            top = std::min(top, vertex.y);
            bottom = std::max(bottom, vertex.y);
        }
        SCOPED_TRACE(testing::Message() << left << ".." << right << " x " << top << ".." << bottom);
        EXPECT_LE(right, view.right() + 0.01f);
        EXPECT_GE(top, view.top() - 0.01f);
        EXPECT_LE(bottom, view.bottom() + 0.01f);
        // Adds 1 for a quad that begins to the right of the point, as the glyphs of the label do.
        labelGlyphs += left > pixel.x;
    }
    // At least the point and one glyph. Without this the test would also pass if the label were
    // dropped instead of cut.
    EXPECT_GE(added, 2u);
    EXPECT_GE(labelGlyphs, 1u);
}

TEST_F(CarHUDTest, HoldingMapHidesTheFrameAndDrawsTheBigMap) {
    Game& game = *Game::instance();
    needlesOfAFrame();
    EXPECT_TRUE(gps->isVisible());
    // Out of the driving states: the menu, which runs nothing further of the level.
    game.state = MainMenu;
    // Nothing is drawn in the menu without the key, so the draws counted after Tab goes down
    // belong to the big map.
    EXPECT_EQ(drawsOfAFrame(), 0u);
    input.keysDown = {VirtualKey::Tab};
    // A key held in the fake device takes effect only through an update of the application.
    application->update(1.0f / 60);
    EXPECT_GE(drawsOfAFrame(), 2u);
    EXPECT_FALSE(gps->isVisible());
}

TEST_F(CarHUDTest, APoliceCarOfTheTrafficNearTheMovingCarDrawsTheAttention) {
    auto* bubble = dynamic_cast<AIBubble*>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\bubble"))).get());
    ASSERT_NE(bubble, nullptr);
    // Leaves the agent of each case as the only one, so that no other traffic can raise the
    // attention.
    bubble->agents.Clear();
    const Vector3 at = car->getTransform().translation;
    // The first case meets every condition. Each of the others breaks just one: the car stands
    // still, the agent isn't special, or it is 100 m away instead of 20.
    const struct {
        bool special;
        float distance, speed, attention;
    } cases[] = {
        {true, 20, 10, 1}, {true, 20, 0, 0}, {false, 20, 10, 0}, {true, 100, 10, 0}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.distance);
        bubble->agents.agents.emplace_back();
        // The reference points into the vector, so it is taken after the agent is added and not
        // used once the agent is removed.
        Traffic::TrafficAgent& agent = bubble->agents.agents.back();
        agent.position = {at.x + each.distance, 1, at.z};
        agent.special = each.special;
        setSpeed(each.speed);
        // The attention is worked out in the draw pass, so it has to run before the value is read.
        needlesOfAFrame();
        EXPECT_FLOAT_EQ(hud()->policeAttention, each.attention);
        bubble->agents.agents.pop_back();
    }
}
