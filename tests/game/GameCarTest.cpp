/*
 * Checks how the game binds the player's car, and two things beside it: the markers of stations
 * and garage entrance, and the replaying of an interface sound. The fixture builds a headless
 * application on the sample folder and reloads the entity data with an extra command, and start()
 * then runs one frame and the level start, so a test that needs a bound car calls it first. The
 * tests change cars through setCar and read the outcome from Game, the shared car state and the
 * process's catalogue. Those are reached through static instances, so the fixture resets the
 * process and restores the settings around each test.
 */
#include "app/Application.h"
#include "builder/SampleEntityData.h"
#include "builder/SampleInterface.h"
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "formats/BytesOut.h"
#include "formats/WavWriter.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "render/ITransform.h"
#include "sound/SoundLock.h"
#include "sound/SoundSource.h"
#include "sound/SoundSystem.h"
#include "support/FakeInputDevice.h"
#include "support/GameFolder.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "support/SettingChanges.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace {

// The game started headless in the sample game folder, whose entity data here also hold a
// "carsInit" list: it asks for a context that does not exist, which leaves one line each time
// it runs.
class GameCar : public testing::Test {
protected:
    GameCar() {
        // The members are already built here, so previousSettings holds the old values before this
        // line replaces them.
        Settings::instance() = Settings("settings.bin");
        GameProcess::reset();
        application = std::make_unique<Application>(nullptr, &input);
        Formats::EntityDataDesc data = Builder::sampleEntityData();
        // The lists are edited in place by reference, so the added command runs after those the
        // list already had.
        for (Formats::CommandListDesc& list : data.commandLists)
            if (list.name == "carsInit")
                list.commands.push_back({"activateCtx", {Base::nameValue("carsInitMark")}});
        // The changed data are written to memory and read back through a stream, so no file in the
        // folder is altered. The bytes must outlive the load, as the stream reads from them.
        std::vector<uint8_t> bytes;
        Formats::BytesOut out(bytes);
        Formats::writeEntityData(out, data);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        EntityMng::instance()->load(in, "entity.bin");
    }
    ~GameCar() override {
        // The application ends while the input device and the folder still exist; members are
        // destroyed only after this body.
        application->terminate();
        Settings::instance() = previousSettings;
        GameProcess::reset();
    }

    // The start-up, then the level start: the world and the hatch.
    void start() {
        application->update(1.0f / 60);
        startLevel(*application, 1.0f / 60);
    }

    static Game& game() { return *Game::instance(); }
    // Null both when no entity has this name and when the entity is not a Car.
    static Car* carNamed(const char* instance) {
        const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance));
        return handle ? dynamic_cast<Car*>(handle->entity()) : nullptr;
    }

    // The order of declaration matters: the application holds a pointer to input, so it comes last
    // and is destroyed first.
    SampleGameFolder sampleFolder;
    const Settings previousSettings = Settings::instance();
    FakeInputDevice input;
    std::unique_ptr<Application> application;
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST_F(GameCar, TheFirstFrameBindsTheHatchToTheFirstEntry) {
    start();
    Car* hatch = carNamed("car\\hatch");
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(game().getCar().get(), hatch);
    EXPECT_EQ(game().currentCarContext, "car_hatch");
    EXPECT_EQ(game().carIndex, 0);
    CarCatalogEntry& entry = GameProcess::instance().catalogue.at(0);
    // Addresses are compared, not values: the drive line and the shared state must refer to the
    // catalogue's own entry, not to a copy.
    EXPECT_EQ(hatch->model->driveLine.fuel, &entry);
    EXPECT_EQ(CarSharedState::instance().catalogue, &entry);
    EXPECT_EQ(carNamed("car\\limo"), nullptr);  // its context is not loaded
}

TEST_F(GameCar, TheBoundCarsOwnNameOnlyEnablesItAgain) {
    start();
    const Base::RCRef<Car> hatch = game().getCar();
    ASSERT_TRUE(hatch);
    const Vector3 at = hatch->getTransform().translation;
    // An unchanged number of handles shows that the second call loaded no entities again.
    const int32_t handles = EntityMng::instance()->size();
    game().setCar("car_hatch");
    EXPECT_EQ(game().getCar(), hatch);
    EXPECT_EQ(hatch->getTransform().translation.y, at.y);
    EXPECT_EQ(EntityMng::instance()->size(), handles);
}

TEST_F(GameCar, NoOtherCarWhileAPassengerRides) {
    start();
    const Base::RCRef<Car> hatch = game().getCar();
    // The field only has to be set for the refusal, so the camera's handle serves as the
    // passenger.
    CarSharedState::instance().currentPassenger =
        EntityMng::instance()->find(Base::Name("glob\\Camera"));
    game().setCar("car_limo");
    EXPECT_EQ(game().getCar(), hatch);
    EXPECT_EQ(game().currentCarContext, "car_hatch");
    CarSharedState::instance().currentPassenger = nullptr;
}

TEST_F(GameCar, ALaterCarStands1point5mAboveTheOneBefore) {
    start();
    // A copy taken before the change. No frame runs between setCar and the reading below, so the
    // new car has had no time to fall.
    const Vector3 hatchAt = game().getCar()->getTransform().translation;
    game().setCar("car_limo");
    Car* limo = carNamed("car\\limo");
    ASSERT_NE(limo, nullptr);
    EXPECT_EQ(game().getCar().get(), limo);
    EXPECT_EQ(game().carIndex, 1);
    const Vector3 limoAt = limo->getTransform().translation;
    EXPECT_NEAR(limoAt.x, hatchAt.x, 1e-4f);
    EXPECT_NEAR(limoAt.y, hatchAt.y + 1.5f, 1e-4f);
    EXPECT_NEAR(limoAt.z, hatchAt.z, 1e-4f);
    EXPECT_EQ(limo->model->driveLine.fuel, &GameProcess::instance().catalogue.at(1));
}

TEST_F(GameCar, CarsInitRunsOnceForEveryChangeOfCar) {
    // Capture starts before start() so that the hatch's binding is included. Three cars are bound
    // in turn, yet the mark must appear once: the list runs for the first and not again.
    testing::internal::CaptureStderr();
    start();
    game().setCar("car_limo");
    game().setCar("car_sedan");
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(diagnostics, "carsInitMark"), 1u) << diagnostics;
    EXPECT_TRUE(GameProcess::instance().carsInit);
}

TEST_F(GameCar, AnUnknownNameLeavesNoCarBoundWithOneLine) {
    start();
    // Capture starts after start(), so the count of line ends covers setCar alone.
    testing::internal::CaptureStderr();
    game().setCar("car_none");
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game().getCar());
    // With no car bound, the shared pointer goes to an entry of its own rather than to null.
    EXPECT_EQ(CarSharedState::instance().catalogue, &CarSharedState::instance().standInCatalogue);
    EXPECT_EQ(occurrences(diagnostics, "\n"), 1u) << diagnostics;
    EXPECT_EQ(occurrences(diagnostics, "car_none"), 1u) << diagnostics;
}

// The interface's "petrol" gives the stations and their markers, twice as wide and four times as
// high as the unit column, and the garage entrance's marker, twice its size.
TEST_F(GameCar, TheStationsAndTheGarageEntranceHaveMarkers) {
    start();
    const GameProcess& process = GameProcess::instance();
    const std::vector<Formats::StationDesc> stations = Builder::sampleStations();
    // Both sizes are asserted first, since the loop below indexes the two lists by the sample's
    // count.
    ASSERT_EQ(process.stations.size(), stations.size());
    ASSERT_EQ(process.stationMarkers.size(), stations.size());
    const auto nodeOf = [](const Base::RCRef<HEntity>& marker) {
        return Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(marker));
    };
    const auto expectPlaced = [](Node::ITransform& node, const Vector3& at, const Vector3& scale) {
        const Transform& placed = node.getTransform(Node::SpaceWorld);
        // The length of each row is the scale along that axis, whatever way the marker is turned.
        EXPECT_NEAR(placed.matrix.row(0).length(), scale.x, 1e-5f);
        EXPECT_NEAR(placed.matrix.row(1).length(), scale.y, 1e-5f);
        EXPECT_NEAR(placed.matrix.row(2).length(), scale.z, 1e-5f);
        EXPECT_NEAR((placed.translation - at).length(), 0, 1e-4f);
    };
    for (size_t i = 0; i < stations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((process.stations[i].translation - stations[i].position).length(), 0, 1e-5f);
        const auto node = nodeOf(process.stationMarkers[i]);
        ASSERT_TRUE(node);
        expectPlaced(*node, stations[i].position, {2, 4, 2});
    }
    const auto entrance = nodeOf(process.garageMarker);
    ASSERT_TRUE(entrance);
    expectPlaced(*entrance, {47.4f, 0.5f, 8.9f}, {2, 2, 2});
}

// The same interface sound played twice is one source, started again.
TEST(GameUiSound, TwiceRestartsOneSource) {
    TempFolder folder;
    const GameFolder working(folder / "");
    std::filesystem::create_directories("sounds");
    // One channel of 16 bits takes 2 bytes a sample, so 22050 bytes are 11025 samples, half a
    // second at 22050 Hz: long enough to be still playing when checked.
    Formats::writeWavFile("sounds/click.wav", {1, 22050, 16}, std::vector<uint8_t>(22050, 0));
    SettingChanges sound;
    sound.set("sound", "enabled", Base::boolValue(true));
    {
        Game game;
        game.playUiSound("click");
        // The mutex is recursive, so this thread can hold it through the later calls even if they
        // take it too. Declared after the game, the lock is released before the game is destroyed.
        std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
        Sound::SoundSystem* sounds = Sound::SoundSystem::instance();
        ASSERT_NE(sounds, nullptr);
        Sound::SoundSource* first = sounds->getSound("click");
        ASSERT_TRUE(first && first->isPlaying());
        EXPECT_TRUE(first->isRelative());
        EXPECT_FALSE(first->getLoop());
        EXPECT_EQ(first->getVolume(), 0.5f);
        game.playUiSound("click");
        // The same pointer means that the source was reused and no second one made.
        EXPECT_EQ(sounds->getSound("click"), first);
        EXPECT_TRUE(first->isPlaying());
        // No sound file has this name; the call has only to return.
        game.playUiSound("missing");
    }
}
