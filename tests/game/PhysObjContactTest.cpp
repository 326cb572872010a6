#include "car/CarSampleDrive.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace {

constexpr float kmh = 1 / 3.6f;

struct Obstacle {
    const char* name;
    const char* type;
    bool fallen;  // lying on its side across the lane
};

class PhysObjContact : public CarSampleDrive, public testing::WithParamInterface<Obstacle> {
protected:
    PhysObjContact() {
        // The hatch alone on its street with the object.
        AIBubble* traffic = AIBubble::instance();
        traffic->active = false;
        const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
        for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
    }
};

// Held at 20 km/h into a bin or a crate standing, or a bin lying, on its lane: the hatch pushes
// it aside and drives on.
TEST_P(PhysObjContact, TheHatchPushesItAsideAt20KmhAndDrivesOn) {
    const Obstacle& obstacle = GetParam();
    auto* objects = entity<ObjManager>("glob\\objManager");
    ASSERT_TRUE(objects);
    auto* object = dynamic_cast<PhysObj*>(objects->createObject(obstacle.type)->entity());
    ASSERT_TRUE(object);
    const Vector3 forward = rowOf(start.toMatrix4(), 2);
    ::Transform placed = start;
    placed.translation = start.translation + forward * 15;
    placed.translation.y = 0;
    if (obstacle.fallen) {
        placed.matrix = Matrix3::rotationZ(std::numbers::pi_v<float> / 2) * start.matrix;
        placed.translation.y = 0.3f;  // the bin's half width
    }
    object->setTransform(placed);
    object->update(Entity::Fresh);
    object->enable();
    application->update(frameTime);
    ASSERT_TRUE(object->physActive);
    const Vector3 place = object->body.getPose().position;
    const auto moved = [&] { return (object->body.getPose().position - place).length(); };
    // Throttle up to 20 km/h, then held there.
    const auto drive = [&] {
        if (speed() < 20 * kmh) input.keysDown = {VirtualKey::Up};
        else input.keysDown.clear();
        application->update(frameTime);
    };
    float contactSpeed = 0;
    for (int32_t i = 0; i < 8 / frameTime && moved() < 0.02f; ++i) {
        contactSpeed = speed();
        drive();
    }
    ASSERT_GT(moved(), 0.02f) << "never reached";
    EXPECT_GT(contactSpeed, 17 * kmh);
    const float contact = along();
    for (int32_t i = 0; i < 3 / frameTime; ++i) drive();
    EXPECT_GT(along() - contact, 10) << "held";
    EXPECT_GT(moved(), 1) << "not pushed";
    EXPECT_GT(rowOf(car->getTransform().toMatrix4(), 1).y, 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, PhysObjContact,
                         testing::Values(Obstacle{"Bin", "propBarrel", false},
                                         Obstacle{"FallenBin", "propBarrel", true},
                                         Obstacle{"Crate", "propCrate", false}),
                         [](const testing::TestParamInfo<Obstacle>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
