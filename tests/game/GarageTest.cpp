/*
 * Runs the garage inside a headless application and checks the state each call leaves behind. The
 * fixture starts a level and takes the Garage from the game; the tests call it directly and read
 * the result back from the scene manager, the figures' drawn flags, the "execute" channel, the car
 * camera and the renderer. Settings and game process are shared by the whole test process, so the
 * fixture resets them around each test. Tests that choose a car or step the camera call show()
 * first.
 */
#include "app/Application.h"
#include "car/CarCamera.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Garage.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "render/ViewMath.h"
#include "scene/ANIMATION.h"
#include "scene/Camera.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// The game started headless in the sample game folder, its first frame run: the start-up has
// made the showroom.
class GarageShowroom : public testing::Test {
protected:
    // The members are initialised before this body runs, so previousSettings already holds a copy
    // of the old settings when they are replaced here. The garage can be fetched only after the
    // level start.
    GarageShowroom() {
        Settings::instance() = Settings("settings.bin");
        GameProcess::reset();
        application = std::make_unique<Application>(nullptr, &input);
        application->update(1.0f / 60);
        startLevel(*application, 1.0f / 60);
        garage = entityAs<Garage>(Game::instance()->getGarage());
    }
    // The garage reference is dropped before the application terminates, so that the test does not
    // keep the entity alive past the shutdown. The settings go back last, once nothing of the
    // application runs on them.
    ~GarageShowroom() override {
        garage = nullptr;
        application->terminate();
        Settings::instance() = previousSettings;
        GameProcess::reset();
    }

    // Gives null when the entity is not a transform node; held() dereferences the result, so it
    // may only be asked about handles whose scene exists.
    static Base::RCRef<Node::ITransform> nodeOf(const Base::RCRef<HEntity>& handle) {
        return Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(handle));
    }
    static bool held(const Base::RCRef<HEntity>& scene) {
        return SceneMgr::instance()->hasScene(*nodeOf(scene));
    }
    // The car scenes the scene manager holds.
    std::vector<size_t> heldCars() const {
        std::vector<size_t> cars;
        for (size_t i = 0; i < garage->carScenes.size(); ++i)
            if (held(garage->carScenes[i])) cars.push_back(i);
        return cars;
    }
    // Which figures of the car scene are drawn.
    std::vector<bool> drawnFigures(size_t car) const {
        std::vector<bool> drawn;
        for (const auto& figure : garage->variants.at(car))
            drawn.push_back((figure->getFlags() & Node::FlagDrawn) != 0);
        return drawn;
    }
    // Counts how often this garage stands in the "execute" channel: 1 while it is stepped each
    // frame, 0 when it is not, and 2 would mean a double registration. next() moves the index on,
    // and a null entity ends the walk.
    int executeEntries() const {
        int count = 0;
        size_t index = 0;
        EntityChannel& channel = application->getChannel(Base::Name("execute"));
        while (Base::RCRef<Entity> entity = channel.next(index))
            count += entity.get() == garage.get();
        return count;
    }
    static CarCamera& carCamera() {
        return dynamic_cast<CarCamera&>(
            *EntityMng::instance()->find(Base::Name("glob\\Camera"))->entity());
    }
    Base::RCRef<Node::ICamera> cameraNode() const {
        int32_t position = 0;
        return Base::dynamicRefCast<Node::ICamera>(
            nodeOf(garage->garageScene)->findNextByName(position, "camera", -1));
    }
    // Gives -1 when no player holds the clip, a value no playing clip has, so a missing clip fails
    // the comparisons in the tests.
    float playingTime(const std::string& clip) const {
        IAnim::Players players;
        garage->cameraAnimation->animation->getPlayers(players);
        for (const auto& player : players)
            if (player->getClipName() == clip) return player->getNormalizedTime();
        return -1;
    }

    // The order matters: the folder is made first and outlives the rest, and the input device
    // outlives the application, which was given a pointer to it.
    SampleGameFolder sampleFolder;
    const Settings previousSettings = Settings::instance();
    FakeInputDevice input;
    std::unique_ptr<Application> application;
    Base::RCRef<Garage> garage;
};

// Compares element by element with a tolerance of 1e-4, since the matrices under test come from
// separate float calculations.
bool sameMatrix(const Matrix4& a, const Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-4f) return false;
    return true;
}

}  // namespace

TEST_F(GarageShowroom, MainSpawnsTheScenesTurnsTheCarsAndHidesEveryFigure) {
    ASSERT_TRUE(garage);
    EXPECT_TRUE(garage->garageCamera);
    EXPECT_EQ(garage->carSceneTypes,
              (std::vector<std::string>{"garageHatch", "garageLimo", "garageSedan", "garageCompact",
                                        "garageOffroad", "garageRoadster", "garageMicro"}));
    ASSERT_EQ(garage->carScenes.size(), 7u);
    ASSERT_EQ(garage->variants.size(), 7u);
    EXPECT_TRUE(garage->cameraAnimation);
    // The start-up has spawned the scenes, but none is in the scene manager until show() is
    // called.
    EXPECT_FALSE(garage->shown);
    EXPECT_FALSE(garage->carShown);
    EXPECT_FALSE(held(garage->garageScene));
    EXPECT_TRUE(heldCars().empty());
    const ::Transform& showroom = nodeOf(garage->garageScene)->getTransform(Node::SpaceLocal);
    EXPECT_TRUE(sameMatrix(showroom.toMatrix4(), Matrix4::identity));
    const float pi = std::numbers::pi_v<float>;
    for (size_t car = 0; car < 7; ++car) {
        const ::Transform& turned = nodeOf(garage->carScenes[car])->getTransform(Node::SpaceLocal);
        // Half a turn about the y axis. The float sine of pi is a tiny number rather than 0, and
        // the elements are compared exactly below, so the expected rows are calculated instead of
        // written as -1, 0 and 1.
        const float rows[3][3] = {
            {std::cos(pi), 0, -std::sin(pi)}, {0, 1, 0}, {std::sin(pi), 0, std::cos(pi)}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(turned.matrix.m[r][c], rows[r][c]) << car;
        EXPECT_EQ(turned.translation.length(), 0.0f) << car;
        EXPECT_EQ(turned.flags, 1u) << car;
        for (const auto& figure : garage->variants[car]) ASSERT_TRUE(figure) << car;
        EXPECT_EQ(drawnFigures(car), (std::vector<bool>{false, false, false})) << car;
    }
}

TEST_F(GarageShowroom, TheFlowsCallsShowChooseAndHide) {
    ASSERT_TRUE(garage);
    garage->show();
    EXPECT_TRUE(held(garage->garageScene));
    EXPECT_EQ(heldCars(), std::vector<size_t>{0});
    EXPECT_EQ(drawnFigures(0), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(carCamera().active);
    // A second show() must not enter the garage in the channel again, or it would be stepped twice
    // a frame.
    garage->show();
    EXPECT_EQ(executeEntries(), 1);

    // The variant is chosen while car 0 is current, and must carry over to the cars chosen later:
    // car 5 ends up with only its third figure drawn.
    garage->selectVariant(2);
    garage->selectCar(3);
    EXPECT_EQ(heldCars(), std::vector<size_t>{3});
    garage->selectCar(5);
    EXPECT_EQ(heldCars(), std::vector<size_t>{5});
    EXPECT_EQ(garage->currentCar, 5);
    EXPECT_EQ(drawnFigures(5), (std::vector<bool>{false, false, true}));

    garage->hide();
    EXPECT_FALSE(held(garage->garageScene));
    EXPECT_TRUE(heldCars().empty());
    EXPECT_TRUE(carCamera().active);
    EXPECT_EQ(executeEntries(), 0);
    // Hiding twice is harmless: the car camera stays active and the garage stays hidden.
    garage->hide();
    EXPECT_TRUE(carCamera().active);
    EXPECT_FALSE(garage->shown);
}

TEST_F(GarageShowroom, BadIndexesAndMissingFiguresChangeNothing) {
    ASSERT_TRUE(garage);
    garage->show();
    garage->selectCar(2);
    garage->selectVariant(1);
    // A car scene without its third figure.
    const Base::RCRef<Node::ITransform> third = garage->variants[2][2];
    garage->variants[2][2] = nullptr;
    // The valid cars are 0 to 6 and the valid variants 0 to 2, so the first four calls lie just
    // outside either end. The fifth is in range, but its figure has been taken out above.
    const std::vector<std::function<void()>> calls = {
        [&] { garage->selectCar(-1); },     [&] { garage->selectCar(7); },
        [&] { garage->selectVariant(-1); }, [&] { garage->selectVariant(3); },
        [&] { garage->selectVariant(2); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i]();
        EXPECT_EQ(garage->currentCar, 2) << i;
        EXPECT_EQ(garage->selectedVariant, 1) << i;
        EXPECT_EQ(heldCars(), std::vector<size_t>{2}) << i;
        EXPECT_TRUE(garage->variants[2][1]->getFlags() & Node::FlagDrawn) << i;
    }
    // The node was kept aside before its table entry was cleared, so it can still be asked whether
    // something drew it.
    EXPECT_FALSE(third->getFlags() & Node::FlagDrawn);
    garage->hide();
}

TEST_F(GarageShowroom, AClipsTimeEventStartsItsSuccessorOnTheNextStep) {
    ASSERT_TRUE(garage);
    garage->show();
    garage->setCameraAnim("intro");
    const float dt = application->getDeltaTime();
    // Ten steps move the clip clearly off its start, so that a restart by the second setCameraAnim
    // would show as a changed time.
    for (int frame = 0; frame < 10; ++frame) garage->execute();
    const float introAt = playingTime("intro");
    EXPECT_GT(introAt, 0);
    garage->setCameraAnim("intro");  // already playing: not restarted
    EXPECT_EQ(playingTime("intro"), introAt);

    // The event queues the successor; it starts on the step, which advances it by the frame.
    Base::RCRef<Base::Event> event(new IAnim::EventTime);
    // The event is handed over directly, without waiting for the clip to reach it. At this point
    // only the queue changes; "intro" is still the current clip.
    garage->onAnimEvent(event);
    EXPECT_EQ(garage->queuedAnimName, "around");
    EXPECT_EQ(garage->cameraAnimName, "intro");
    garage->execute();
    EXPECT_EQ(garage->cameraAnimName, "around");
    EXPECT_TRUE(garage->queuedAnimName.empty());
    // "around" lasts 8 s.
    EXPECT_NEAR(playingTime("around"), dt / 8, 1e-4f);
    // "around" has no successor, so its time event leaves the queue empty.
    garage->onAnimEvent(event);
    EXPECT_TRUE(garage->queuedAnimName.empty());

    // The clip's own time event, shortly before its end, leads on to "charSel".
    garage->setCameraAnim("showChar");
    // The name is tested first, so frames is not raised on the pass that finds the clip changed
    // and equals the number of steps taken. The limit of 600 ends the loop if the change never
    // comes.
    int frames = 0;
    while (garage->cameraAnimName == "showChar" && frames++ < 600) garage->execute();
    EXPECT_EQ(garage->cameraAnimName, "charSel");
    // Two frames of tolerance cover the event falling between two steps and the successor waiting
    // for the step after it.
    EXPECT_NEAR(float(frames) * dt, 1.8f, 2 * dt);
    garage->hide();
}

TEST_F(GarageShowroom, TheCameraStepSetsTheViewFromTheCameraNode) {
    ASSERT_TRUE(garage);
    garage->show();
    garage->setCameraAnim("around");
    garage->execute();
    const Base::RCRef<Node::ICamera> camera = cameraNode();
    ASSERT_TRUE(camera);
    RENDER& render = *RENDER::instance();
    Matrix4 view, projection;
    render.getTransform(view, 1);
    render.getTransform(projection, 2);
    // The expected matrices are worked out afresh from the camera node's world transform and lens
    // values, so a stale view in the renderer would not match.
    EXPECT_TRUE(
        sameMatrix(view, ViewMath::view(camera->getTransform(Node::SpaceWorld).toMatrix4())));
    EXPECT_TRUE(sameMatrix(
        projection, ViewMath::projection(camera->getFov(), camera->getNear(), camera->getFar(),
                                         render.getWidth(), render.getHeight())));

    // Without a "camera" node the view stays, with one line.
    camera->setName("elsewhere");
    // Two steps run without the node, yet one newline is expected: the message is given once, not
    // every frame.
    testing::internal::CaptureStderr();
    garage->execute();
    garage->execute();
    const std::string told = testing::internal::GetCapturedStderr();
    Matrix4 kept;
    EXPECT_TRUE(sameMatrix(render.getTransform(kept, 1), view));
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    garage->hide();
}
