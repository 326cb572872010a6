/*
 * Checks how a car's axle geometry is derived from its bounds, its four wheel positions and the
 * load on each axle. The first tests call the calculation directly with round numbers and then
 * apply the result to a chassis. The fixture takes the longer way: it writes a small scene, loads
 * it into a car and lets the car find its wheels there, to see which error names which missing
 * part.
 */
#include "car/Car.h"
#include "car/CarFit.h"
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "formats/SceneRecordWriter.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bounds from the ground to 1.4 m; wheels 1.5 m wide apart, the front axle at z = 1.2, the
// rear at z = -1.3, hubs 0.3 m up.
const Extents bounds = Extents::fromMinMax({-0.9f, 0, -2.1f}, {0.9f, 1.4f, 2});
// The front pair comes first, then the rear, and within each pair the wheel at negative x.
const std::array<Vector3, 4> wheels = {Vector3{-0.75f, 0.3f, 1.2f}, Vector3{0.75f, 0.3f, 1.2f},
                                       Vector3{-0.75f, 0.3f, -1.3f},
                                       Vector3{0.75f, 0.3f, -1.3f}};

TEST(CarFitTest, TheLoadsPlaceTheCentreOfMassBetweenTheAxles) {
    struct Case {
        float frontLoad, rearLoad, z;
    };
    // The centre is the mean of the axle positions weighted by load: loads of 3 and 1 give (3 *
    // 1.2 - 1 * 1.3) / 4 = 0.575. Only their ratio counts, so they need not add up to 1.
    for (const Case& c : {Case{1, 1, -0.05f}, Case{3, 1, 0.575f}, Case{0.6f, 0.4f, 0.2f}}) {
        const CarFit fit = CarFit::measure(bounds, wheels, 0.5f, c.frontLoad, c.rearLoad);
        EXPECT_NEAR(fit.centre.z, c.z, 1e-5f);
        EXPECT_NEAR(fit.centre.x, 0, 1e-6f);
        EXPECT_NEAR(fit.centre.y, 0.5f, 1e-6f);  // comHeight above the bottom of the bounds
        // Moving the centre shifts length from one distance to the other; the sum stays the
        // wheelbase.
        EXPECT_NEAR(fit.frontAxleDistance + fit.rearAxleDistance, 2.5f, 1e-5f);
    }
}

TEST(CarFitTest, TheAxleGeometryIsMeasuredFromTheCentreOfMass) {
    // These loads put the centre at z = 0.2, 1.0 behind the front axle and 1.5 ahead of the rear
    // one. Its height of 0.5 puts the hubs, at 0.3, at -0.2.
    const CarFit fit = CarFit::measure(bounds, wheels, 0.5f, 0.6f, 0.4f);
    Base::RCRef<CarModel> model = CarModel::create();
    fit.applyTo(model->chassis);
    const CarChassis& chassis = model->chassis;
    EXPECT_FLOAT_EQ(chassis.suspFront.track, 1.5f);
    EXPECT_FLOAT_EQ(chassis.suspRear.track, 1.5f);
    EXPECT_NEAR(chassis.suspFront.hubHeight, -0.2f, 1e-6f);
    EXPECT_NEAR(chassis.suspRear.hubHeight, -0.2f, 1e-6f);
    EXPECT_NEAR(chassis.suspFront.axleDistance, 1.0f, 1e-5f);
    EXPECT_NEAR(chassis.suspRear.axleDistance, 1.5f, 1e-5f);
    EXPECT_NEAR(chassis.wheelbase, 2.5f, 1e-5f);
}

// A car whose scene has the given suspension nodes, each with or without its "WheelBase".
class CarFitSceneTest : public testing::Test {
protected:
    CarFitSceneTest() { EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng)); }
    ~CarFitSceneTest() override {
        // Members are destroyed only after this body, so the car is let go here, while the entity
        // manager it was made under still stands.
        car = nullptr;
        EntityMng::setInstance(nullptr);
    }

    // Replaces the car with a new one, so a test can call this again for each scene. The equal
    // loads add up to 2 and pass the load check.
    void makeCar(const std::vector<std::string>& suspensions, bool wheelBases) {
        car = new Car;
        car->model = CarModel::create();
        car->frontLoad = car->rearLoad = 1;
        car->scene = HEntity::spawnLike(Base::Name("Transform"), nullptr, 3);
        Formats::SceneNodeDesc scene;
        for (const std::string& name : suspensions) {
            Formats::SceneNodeDesc suspension;
            suspension.name = name;
            if (wheelBases) {
                Formats::SceneNodeDesc base;
                base.name = "WheelBase";
                suspension.children.push_back(base);
            }
            scene.children.push_back(suspension);
        }
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, scene); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        car->root()->loadScene(in, Entity::Fresh, Base::Name());
    }

    // The message of the expected error type, or an empty string if the fit succeeds. An error of
    // another type escapes and fails the test.
    std::string fitError() {
        try {
            car->fitToWheels();
        } catch (const Base::Errors::Unknown& error) {
            return error.what();
        }
        return "";
    }

    Base::RCRef<Car> car;
};

TEST_F(CarFitSceneTest, AMissingSuspensionNodeOrWheelBaseIsNamed) {
    makeCar({"SuspFL", "SuspRL", "SuspRR"}, true);
    EXPECT_EQ(fitError(), "Car: the scene has no \"SuspFR\"");
    // All four lack their "WheelBase"; the message names the first one looked at.
    makeCar({"SuspFL", "SuspFR", "SuspRL", "SuspRR"}, false);
    EXPECT_EQ(fitError(), "Car: the scene has no \"SuspFL\" with a \"WheelBase\"");
    makeCar({"SuspFL", "SuspFR", "SuspRL", "SuspRR"}, true);
    EXPECT_EQ(fitError(), "");
    // 1 + -1 = 0, by which the weighted mean can't be divided. The scene has just passed, so only
    // the loads can be at fault.
    car->rearLoad = -1;
    EXPECT_EQ(fitError(), "Car: frontLoad + rearLoad is not positive");
}

}  // namespace
