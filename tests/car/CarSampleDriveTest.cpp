#include "builder/CityMesh.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "core/app/Application.h"
#include "core/entity/EntityMng.h"
#include "physics/GeomScene.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysWorld.h"
#include "platform/VirtualKeys.h"
#include "support/FakeInputDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr float frameTime = 1.0f / 60;

Vector3 rowOf(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

// The game started headless in the sample game folder, its hatch on the sample city's streets:
// the city's meshes stand in the physics world as level shapes.
class CarSampleDrive : public testing::Test {
protected:
    CarSampleDrive() {
        std::filesystem::current_path(SAMPLE_GAME_FOLDER);
        application = std::make_unique<Application>(nullptr, &input);
        application->update(frameTime);  // "startup": the world, the camera, the hatch
        const Builder::CityPlan& plan = Builder::CityPlan::sample();
        for (size_t d = 0; d < plan.districts.size(); ++d)
            city.push_back(std::make_unique<LevelMesh>(Builder::cityDistrictMesh(plan, int32_t(d))));
        world = PhysWorld::instance();
        for (const auto& mesh : city) world->scene()->addShape(mesh->shape);
        car = entity<Car>("car");
        camera = entity<CarCamera>("glob\\Camera");
        start = car->getTransform();
        car->setTransform(start);
    }
    ~CarSampleDrive() override {
        for (const auto& mesh : city) world->scene()->removeShape(mesh->shape);
        application->terminate();
        std::filesystem::current_path(previous);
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

    // The car's way from the start along the start's heading and across it.
    Vector3 travel() { return car->getTransform().translation - start.translation; }
    float along() { return travel().dot(rowOf(start.toMatrix4(), 2)); }
    float across() { return travel().dot(rowOf(start.toMatrix4(), 0)); }
    float speed() {
        const dReal* v = dBodyGetLinearVel(car->model->chassis.body.body);
        return Vector3{float(v[0]), float(v[1]), float(v[2])}.length();
    }

    // Full throttle for 8 s, then the brake until the car stands.
    void driveAndStop(const std::function<void(bool throttle, bool brake)>& press) {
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

    const std::filesystem::path previous = std::filesystem::current_path();
    FakeInputDevice input;
    std::unique_ptr<Application> application;
    std::vector<std::unique_ptr<LevelMesh>> city;
    Base::RCRef<PhysWorld> world;
    Car* car = nullptr;
    CarCamera* camera = nullptr;
    ::Transform start;
};

TEST_F(CarSampleDrive, TheArrowKeysDriveTheHatchAlongTheStreetAndStopIt) {
    ASSERT_TRUE(car && camera);
    driveAndStop([&](bool throttle, bool brake) {
        input.keysDown.clear();
        if (throttle) input.keysDown.insert(VirtualKey::Up);
        if (brake) input.keysDown.insert(VirtualKey::Down);
    });
    // The follow camera keeps 6 m from its target above the car.
    int32_t position = 0;
    Extents chassis;
    car->root()->findNextByName(position, "Chassis", -1)->getBounds(chassis, Node::SpaceLocal, true);
    const Vector3 target =
        car->getTransform().translation + Vector3{0, 2 * chassis.halfExtents.y - 0.4f, 0};
    EXPECT_NEAR((rowOf(camera->matrix, 3) - target).length(), 6, 0.01f);
    EXPECT_EQ(camera->mode, CarCamera::Follow);
}

TEST_F(CarSampleDrive, TheJoysticksAxisDrivesAndStopsItToo) {
    ASSERT_TRUE(car);
    input.joystick.present = true;
    application->update(frameTime);
    driveAndStop([&](bool throttle, bool brake) {
        input.joystick.axes[1] = throttle ? -1000.0f : brake ? 1000.0f : 0.0f;
    });
}

}  // namespace
