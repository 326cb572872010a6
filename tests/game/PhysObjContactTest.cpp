#include "car/CarSampleDrive.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "platform/VirtualKeys.h"
#include "tools/play/KerbCast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace {

constexpr float kmh = 1 / 3.6f;

struct Obstacle {
    const char* name;
    const char* type;
    bool fallen;  // lying on its side: across the lane, or along the kerb
    bool atKerb;  // against the kerb, the hatch's side passing close to the kerb
};

// The bin's half width.
constexpr float binRadius = 0.3f;

class PhysObjContact : public CarSampleDrive, public testing::WithParamInterface<Obstacle> {
protected:
    PhysObjContact() {
        // The hatch alone on its street with the object.
        AIBubble* traffic = AIBubble::instance();
        traffic->active = false;
        const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
        for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
    }

    // The nearer kerb face either side of the start's heading.
    Vector3 nearestKerb(const Vector3& point) {
        const float reach = 10;
        const std::optional<Vector3> kerb =
            ::nearestKerb(point, rowOf(start.toMatrix4(), 0), reach);
        EXPECT_TRUE(kerb) << "no kerb within " << reach << " m";
        return kerb.value_or(Vector3{});
    }
};

// Held at 20 km/h into a bin or a crate standing, or a bin lying, on its lane: the hatch pushes
// it aside and drives on. A bin against the kerb may hold it: then it backs away free.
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
    const float quarterTurn = std::numbers::pi_v<float> / 2;
    if (obstacle.atKerb) {
        // Against the kerb; the hatch on a line parallel to it, its side over half the bin.
        const Vector3 kerb = nearestKerb(placed.translation);
        Vector3 out = placed.translation - kerb;
        out = out * (1 / out.length());
        placed.translation = kerb + out * (binRadius + 0.02f);
        ::Transform hatch = start;
        hatch.translation = placed.translation + out * 0.6f - forward * 15;
        hatch.translation.y = start.translation.y;
        car->setTransform(hatch);
        run(0.5f);
    }
    if (obstacle.fallen) {
        placed.matrix = (obstacle.atKerb ? Matrix3::rotationX(quarterTurn)
                                         : Matrix3::rotationZ(quarterTurn)) *
                        start.matrix;
        placed.translation.y = binRadius;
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
    EXPECT_GT(rowOf(car->getTransform().toMatrix4(), 1).y, 0.95f);
    if (obstacle.atKerb && along() - contact < 10) {
        // Pinned between the hatch and the kerb, the bin lets the hatch back away.
        const Vector3 stopped = car->getTransform().translation;
        input.keysDown = {VirtualKey::Down};
        run(2);
        const Vector3 backed = car->getTransform().translation - stopped;
        EXPECT_GT(std::hypot(backed.x, backed.z), 1) << "held after reversing for 2 s";
        return;
    }
    EXPECT_GT(along() - contact, 10) << "held";
    EXPECT_GT(moved(), 1) << "not pushed";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, PhysObjContact,
                         testing::Values(Obstacle{"Bin", "propBarrel", false, false},
                                         Obstacle{"FallenBin", "propBarrel", true, false},
                                         Obstacle{"Crate", "propCrate", false, false},
                                         Obstacle{"BinAtKerb", "propBarrel", false, true},
                                         Obstacle{"FallenBinAtKerb", "propBarrel", true, true}),
                         [](const testing::TestParamInfo<Obstacle>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
