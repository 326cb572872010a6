#pragma once

#include "app/Application.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "core/base/Random.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "formats/ParamTreeWriter.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "render/RENDER.h"
#include "support/EncodedBytes.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "support/WaitedLoads.h"
#include "tools/play/QuietNullGraphics.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>

inline constexpr float frameTime = 1.0f / 60;

inline Vector3 rowOf(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

// The game started headless in the sample game folder, its hatch on the sample city's streets:
// the level's shown districts stand in the physics world as level shapes. The folder has no
// music, whose playlists seed the game's generator from the wall clock: the traffic's draws, the
// kinds of its cars among them, come from one seed. Each pack the world requests is read before
// the frame goes on.
class CarSampleDrive : public testing::Test {
protected:
    CarSampleDrive() {
        // The store may have been loaded elsewhere by an earlier test in this process, and the
        // game's progress (the cars' first binding among it) left by an earlier game.
        Settings::instance() = Settings("settings.bin");
        GameProcess::reset();
        PlayerStats::reset();
        Base::srand(1);
        // Nothing here reads the frames back: a device that keeps pixels would fill a screen
        // and its depth each frame, most of a drive's time under the sanitizers.
        RENDER::setSystemFactory(quietNullGraphics);
        application = std::make_unique<Application>(nullptr, &input);
        EntityMng::instance()->setResourceMgr(&loads);
        application->update(frameTime);  // "startup": the world and the camera; the hatch bound
        startLevel(*application, frameTime);
        car = entity<Car>("car\\hatch");
        camera = entity<CarCamera>("glob\\Camera");
        start = car->getTransform();
        car->setTransform(start);
    }
    ~CarSampleDrive() override {
        application->terminate();
        RENDER::setSystemFactory(nullptr);
        Settings::instance() = previousSettings;
        GameProcess::reset();
        PlayerStats::reset();
    }

    template <class T>
    T* entity(const char* name) {
        Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(name));
        return handle ? dynamic_cast<T*>(handle->entity()) : nullptr;
    }

    void run(float seconds) {
        for (int32_t i = int32_t(seconds / frameTime + 0.5f); i > 0; --i)
            application->update(frameTime);
    }

    // The car's "phys" property as its entity data would give it, read for the reason given.
    void initPhys(const ParamTreeEntry& phys, int32_t reason) {
        const std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { writeParamTree(out, phys); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        car->init(in, Base::Name("phys"), reason);
    }

    float bodyMass() {
        dMass mass;
        dBodyGetMass(car->model->chassis.body.body, &mass);
        return float(mass.mass);
    }

    // The car's way from the start along the start's heading and across it.
    Vector3 travel() { return car->getTransform().translation - start.translation; }
    float along() { return travel().dot(rowOf(start.toMatrix4(), 2)); }
    float across() { return travel().dot(rowOf(start.toMatrix4(), 0)); }
    float speed() {
        const dReal* v = dBodyGetLinearVel(car->model->chassis.body.body);
        return Vector3{float(v[0]), float(v[1]), float(v[2])}.length();
    }

    // Full throttle for 8 s, then the brake until the car stands. The drive measures the car
    // alone: the traffic, which gathers round the player, is stopped and its cars sent back to
    // their pools.
    void driveAndStop(const std::function<void(bool throttle, bool brake)>& press) {
        if (AIBubble* traffic = AIBubble::instance()) {
            traffic->active = false;
            const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
            for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
        }
        press(true, false);
        run(8);
        EXPECT_GT(along(), 40);
        EXPECT_LT(std::fabs(across()), 3);
        const ::Transform& placed = car->getTransform();
        EXPECT_GT(rowOf(placed.toMatrix4(), 1).y, 0.95f);  // upright
        EXPECT_NEAR(placed.translation.y, car->comHeight, 0.1f);  // on the road at y = 0
        press(false, true);
        bool stopped = false;
        for (int32_t i = 0; i < 600 && !stopped; ++i) {
            application->update(frameTime);
            stopped = speed() < 0.2f;
        }
        EXPECT_TRUE(stopped);
    }

    SampleGameFolder sampleFolder{{}, {"music"}};
    const Settings previousSettings = Settings::instance();
    FakeInputDevice input;
    WaitedLoads loads;  // what the drive meets is loaded whatever the machine's speed
    std::unique_ptr<Application> application;
    Car* car = nullptr;
    CarCamera* camera = nullptr;
    ::Transform start;
};
