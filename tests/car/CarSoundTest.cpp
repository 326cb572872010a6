/*
 * Checks a car's engine, skid and hit sounds, and the damage from a hit, without a game loop. The
 * tests set the drive line, a wheel contact or a body's speed by hand, call the car's own methods,
 * then read pitch, gain and play state back from the OpenAL source found by sound name. The
 * fixture wires a bare car to a new model and fills its cue lists. Some results land in
 * CarSharedState, which outlives a single test, so it is reset before and after.
 */
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "car/CarWheelContact.h"
#include "physics/GeomContact.h"
#include "physics/PhysBody.h"
#include "physics/PhysWorld.h"
#include "sound/SoundTestSupport.h"

#include <string>

using namespace SoundTesting;

namespace {

constexpr float radPerRpm = 1 / 9.549296f;

// A car with its model and the cues its "res" makes, in a folder that holds every sound.
class CarSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        CarSharedState::reset();
        car->model = CarModel::create();
        const std::array<CarWheel*, 4> wheels = car->model->chassis.wheels();
        // The car's wheel slots point at the model's own wheels, so a contact changed through
        // car->wheels is the model's contact too.
        for (size_t i = 0; i < 4; ++i) car->wheels[i].wheel = wheels[i];
        for (int32_t i = 0; i < 8; ++i) {
            car->idleCues.push_back(loopCue("idle" + std::to_string(i)));
            car->driveCues.push_back(loopCue("drive" + std::to_string(i)));
        }
        for (Car::Wheel& wheel : car->wheels) wheel.skidCue = loopCue("skid");
        writeSound("hit");
        // All three cues share one sound name, so playing("hit") can't tell which of them sounded;
        // nextHitCue shows the turn instead.
        for (int32_t i = 0; i < 3; ++i) car->hitCues.push_back(std::make_unique<Sound::SoundCue>("hit"));
        car->currentIdleCue = car->currentDriveCue = 1;
        // A time before zero makes the first updateEngineSound of a test act at once instead of
        // waiting out the update period.
        car->lastEngineSoundTime = -1;
    }
    void TearDown() override {
        CarSharedState::reset();
        SoundTest::TearDown();
    }

    std::unique_ptr<Sound::SoundCue> loopCue(const std::string& name) {
        writeSound(name);
        auto cue = std::make_unique<Sound::SoundCue>(name);
        cue->enableLoop();
        return cue;
    }
    Sound::SoundSource& source(const std::string& name) { return *system->findSource(name); }
    float pitch(const std::string& name) { return sourceFloat(source(name), AL_PITCH); }
    bool playing(const std::string& name) {
        return sourceInt(source(name), AL_SOURCE_STATE) == AL_PLAYING;
    }

    Base::RCRef<Car> car{new Car};
};

}  // namespace

TEST_F(CarSoundTest, EnginePitchFollowsTheEngineSpeedWithEachCallsFloor) {
    // The expected pitches fit rpm / 2500: 800 gives 0.32, which the clutch call leaves as it is,
    // while the update raises it to 0.48 and the gear call to 0.4. At 5000 the ratio is 2.0, above
    // those floors.
    car->model->driveLine.filteredEngineSpeed = 800 * radPerRpm;
    car->updateEngineSound(0.02f, false);
    EXPECT_TRUE(playing("idle1"));
    EXPECT_FLOAT_EQ(pitch("idle1"), 0.48f);

    car->onClutchOpened();
    EXPECT_FLOAT_EQ(pitch("idle1"), 0.32f);
    EXPECT_TRUE(playing("idle1"));

    // The cue index is the gear plus one: gear 2 takes cue 3. Gear 7 would need index 8, past the
    // eight cues numbered 0 to 7.
    car->model->driveLine.gearbox.gear = 2;
    car->onGearEngaged();
    EXPECT_EQ(car->currentIdleCue, 3);
    EXPECT_EQ(car->currentDriveCue, 3);
    EXPECT_FLOAT_EQ(pitch("idle3"), 0.4f);
    EXPECT_TRUE(playing("idle3"));
    EXPECT_FALSE(playing("idle1"));
    EXPECT_FALSE(playing("drive3"));

    // A gear without a recording keeps the cues it has.
    car->model->driveLine.gearbox.gear = 7;
    car->onGearEngaged();
    EXPECT_EQ(car->currentIdleCue, 3);
    EXPECT_TRUE(playing("idle3"));

    car->model->driveLine.filteredEngineSpeed = 5000 * radPerRpm;
    car->updateEngineSound(0.05f, false);
    EXPECT_NEAR(pitch("idle3"), 2.0f, 1e-5f);
}

TEST_F(CarSoundTest, TheThrottleSwapsTheCuesWithinAnUpdatePeriod) {
    // Frames of 1/80 s: the update runs every fourth frame, 0.05 s apart.
    constexpr float frame = 0.0125f;
    car->updateEngineSound(frame, false);
    EXPECT_TRUE(playing("idle1"));
    EXPECT_EQ(CarSharedState::instance().engineSoundMode, 0);
    // These three frames add up to 0.0375 s since the first update, short of 0.05 s, so the
    // pressed throttle isn't heard until the fourth.
    for (int32_t i = 0; i < 3; ++i) car->updateEngineSound(frame, true);
    EXPECT_FALSE(playing("drive1"));
    car->updateEngineSound(frame, true);
    EXPECT_TRUE(playing("drive1"));
    EXPECT_FALSE(playing("idle1"));

    for (int32_t i = 0; i < 4; ++i) car->updateEngineSound(frame, false);
    EXPECT_TRUE(playing("idle1"));
    EXPECT_FALSE(playing("drive1"));
}

TEST_F(CarSoundTest, FromTheStartTheOffThrottleCuePlaysWhateverTheThrottle) {
    car->updateEngineSound(0.02f, true);
    EXPECT_TRUE(playing("idle1"));
    EXPECT_FALSE(playing("drive1"));
    // The mode already records the pressed throttle although the idle cue is the one playing.
    EXPECT_EQ(CarSharedState::instance().engineSoundMode, 1);
}

TEST_F(CarSoundTest, SkidVolumeFollowsTheSlipSpeed) {
    // Gain rises linearly from slip 0.2 to 0.8: 0.5 gives (0.5 - 0.2) / 0.6 = 0.5, and 1.5 is held
    // at 1. The last row drops back below 0.2 to show that a sounding skid stops.
    const struct {
        float slip;
        float volume;
        bool playing;
    } cases[] = {{0.2f, 0, false}, {0.5f, 0.5f, true}, {0.8f, 1, true}, {1.5f, 1, true},
                 {0.1f, 0, false}};
    CarWheelContact& contact = car->wheels[0].wheel->contact;
    contact.inContact = true;
    contact.point = {1, 2, 3};
    for (const auto& each : cases) {
        contact.vx = each.slip;
        car->updateSlipEvents();
        EXPECT_NEAR(sourceFloat(source("skid"), AL_GAIN), each.volume, 1e-6f) << each.slip;
        EXPECT_EQ(playing("skid"), each.playing) << each.slip;
    }
    // Off the ground the volume stays.
    contact.vx = 0.5f;
    car->updateSlipEvents();
    contact.inContact = false;
    car->updateSlipEvents();
    EXPECT_NEAR(sourceFloat(source("skid"), AL_GAIN), 0.5f, 1e-6f);
    EXPECT_FALSE(playing("skid"));
}

TEST_F(CarSoundTest, HitsAboveFiveMetresASecondSoundInTurn) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    PhysBody body;
    body.create(world);
    GeomContact contact;
    contact.normal = {0, 1, 0};
    contact.addPoint({0, 0, 0}, 0.01f);
    // The normal points up and the body moves straight down without spin, so the speed passed in
    // is the whole closing speed. The world is never stepped; onImpact is called directly.
    const auto hit = [&](float speed) {
        dBodySetLinearVel(body.body, 0, -speed, 0);
        car->onImpact(&body, nullptr, contact);
    };
    // Exactly 5 is still silent and doesn't use up a turn.
    hit(5.0f);
    EXPECT_FALSE(playing("hit"));
    EXPECT_EQ(car->nextHitCue, 0);
    hit(5.5f);
    EXPECT_TRUE(playing("hit"));
    EXPECT_EQ(car->nextHitCue, 1);
    hit(6);
    hit(7);
    EXPECT_EQ(car->nextHitCue, 0);
    hit(8);
    EXPECT_EQ(car->nextHitCue, 1) << "the fourth hit takes the first cue again";
}

TEST_F(CarSoundTest, OnlyHitsAboveTheThresholdDamage) {
    Base::RCRef<PhysWorld> world(new PhysWorld);
    world->create();
    PhysBody body;
    body.create(world);
    CarDamage::Zone zone;
    zone.radius = 1;
    car->damage.zones.push_back(zone);
    GeomContact contact;
    contact.normal = {0, 1, 0};
    contact.addPoint({0, 0.5f, 0}, 0.01f);
    // 10 m/s: severity 10 x impact x 0.01 against the threshold 0.3.
    car->model->driveLine.filteredShaftSpeed = 10 / 0.3f;
    // An impact of 3 gives 10 x 3 x 0.01 = 0.3, which only equals the threshold; 3.1 gives 0.31
    // and raises the zone by one level.
    dBodySetLinearVel(body.body, 0, -3, 0);
    car->onImpact(&body, nullptr, contact);
    EXPECT_EQ(car->damage.zones[0].level, 0);
    dBodySetLinearVel(body.body, 0, -3.1f, 0);
    car->onImpact(&body, nullptr, contact);
    EXPECT_EQ(car->damage.zones[0].level, 1);
    EXPECT_NEAR(CarSharedState::instance().catalogue->condition, 0.97f, 1e-6f);
}
