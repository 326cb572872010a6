#include "app/Application.h"
#include "builder/CarBodyProfile.h"
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarSampleDrive.h"
#include "car/CarSharedState.h"
#include "car/CarTestSupport.h"
#include "car/WheelTrace.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/GroundPlane.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "formats/TrafficNetworkWriter.h"
#include "game/AnimatedObject.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/Level.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "physics/GeomBox.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"
#include "platform/VirtualKeys.h"
#include "render/IGEO.h"
#include "render/IRender.h"
#include "render/ViewMath.h"
#include "scene/ANIMATION.h"
#include "scene/Mesh.h"
#include "support/EncodedBytes.h"
#include "support/FakeInputDevice.h"
#include "support/SampleGameFolder.h"
#include "support/TempFolder.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/CityCalibration.h"
#include "traffic/PDDCore.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <list>
#include <memory>
#include <sstream>

namespace {

// 1 when two rotations are the same turn.
float alike(const Quaternion& a, const Quaternion& b) {
    return std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
}

// The senders of the wheel-slip events, in their order.
struct SlipSenders : Base::EventListener {
    SlipSenders() { subscribe(Base::ClassRegistry::instance().find(Base::Name("EventCarWheel"))); }
    void receive(const Base::RCRef<Base::Event>& event) override {
        senders.push_back(event->sender().get());
    }
    std::vector<Base::Object*> senders;
};

// The throttles the car's physics steps used. A step's throttle is read at the start of the
// next step, as the car sets it in its own handler of the step's end; the step running when the
// count starts is left out and the last one is added when it ends.
struct ThrottleSteps : Base::RCObject {
    explicit ThrottleSteps(Car& car) : car(car) {}
    void onStepBegin(Base::RCRef<Base::Event>&) {
        if (counting) sum += car.controller->getThrottle();
        counting = true;
    }
    float total() const { return sum + car.controller->getThrottle(); }
    Base::EventHandler handler() {
        return Base::EventHandler::of<&ThrottleSteps::onStepBegin>(this);
    }
    Car& car;
    bool counting = false;
    float sum = 0;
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

TEST_F(CarSampleDrive, TheHatchReadsItsEntityData) {
    ASSERT_TRUE(car && camera);
    const Builder::SampleCar& hatch = sampleCar("hatch");
    EXPECT_FLOAT_EQ(car->comHeight, hatch.comHeight);
    EXPECT_FLOAT_EQ(car->frontLoad, hatch.frontWeight);
    EXPECT_FLOAT_EQ(car->rearLoad, 1 - hatch.frontWeight);
    EXPECT_EQ(car->idleCues.size(), 8u);
    EXPECT_EQ(car->driveCues.size(), 8u);
    EXPECT_EQ(car->hitCues.size(), 3u);
    EXPECT_EQ(car->currentIdleCue, 1);
    EXPECT_EQ(car->lastEngineSoundTime, -1);
    EXPECT_EQ(car->boardAnimation, "sitIn");
    EXPECT_EQ(car->payAnimation, "pay");
    EXPECT_EQ(car->leaveAnimation, "getOut");
    // The door side: to the car's right, on the ground.
    EXPECT_GT(car->boardingPoint.translation.x, 0.85f);
    EXPECT_NEAR(car->boardingPoint.translation.y, -car->comHeight, 1e-6f);
    const ::Transform boarding = car->getBoardingPoint();
    EXPECT_NEAR(boarding.translation.y, car->getTransform().translation.y - car->comHeight, 1e-4f);
    const Base::RCRef<CarModel> model = sampleCarModel(hatch);
    EXPECT_FLOAT_EQ(car->model->chassis.mass, model->chassis.mass);
    EXPECT_FLOAT_EQ(car->model->driveLine.engine.idleRPM, model->driveLine.engine.idleRPM);
    EXPECT_NEAR(car->model->chassis.wheelbase, hatch.wheels[0].z - hatch.wheels[2].z, 1e-4f);
    EXPECT_NEAR(car->model->chassis.suspFront.track, hatch.wheels[1].x - hatch.wheels[0].x, 1e-4f);
    EXPECT_EQ(camera->target, Base::RCRef<Base::Object>(car->scene));
    // The level start seats the figure chosen in the garage, the first.
    for (size_t i = 0; i < car->driverNodes.size(); ++i) {
        ASSERT_TRUE(car->driverNodes[i]);
        EXPECT_EQ((car->driverNodes[i]->getFlags() & Node::FlagDrawn) != 0, i == 0) << i;
    }
    car->selectDriver(1);
    EXPECT_NE(car->driverNodes[1]->getFlags() & Node::FlagDrawn, 0u);
    car->selectDriver(2);
    EXPECT_EQ(car->driverNodes[1]->getFlags() & Node::FlagDrawn, 0u);
    car->selectDriver(3);
    EXPECT_EQ(car->currentDriver, 2);
}

TEST_F(CarSampleDrive, TheIdleClipPlaysOnceWhenAsked) {
    run(0.1f);
    ASSERT_TRUE(car->sceneAnimation);
    EXPECT_FALSE(car->idlePlaying);
    car->enterIdle();
    run(1);
    EXPECT_TRUE(car->idlePlaying);
    int32_t position = 0;
    const auto aerial = car->root()->findNextByName(position, "aerial", -1);
    EXPECT_GT(std::fabs(aerial->getTransform(Node::SpaceLocal).matrix.m[1][2]), 0.01f);  // swayed
    run(0.6f);
    EXPECT_FALSE(car->idlePlaying);
}

TEST_F(CarSampleDrive, WheelNodesAndTheBodyBoxFollowTheModel) {
    input.keysDown = {VirtualKey::Up, VirtualKey::Left};
    run(2);
    const Pose chassis = car->model->chassis.body.getPose();
    EXPECT_NEAR((car->bodyBox->transform.translation - chassis.position).length(), 0, 1e-4f);
    EXPECT_NEAR((car->getTransform().translation - chassis.position).length(), 0, 1e-4f);
    int32_t position = 0;
    const auto suspension = car->root()->findNextByName(position, "SuspFL", -1);
    const CarWheel& wheel = car->model->chassis.suspFront.wheelLeft;
    const Vector3 hub = wheel.hubAnchor + wheel.joint->travelDirection * wheel.getTravel();
    EXPECT_NEAR((suspension->getTransform(Node::SpaceLocal).translation - hub).length(), 0, 1e-5f);
    EXPECT_NE(wheel.getTravel(), 0);
    const auto base = suspension->getChild(0);
    const Quaternion steer = wheel.getSteerRotation();
    EXPECT_NEAR(alike(base->getTransform(Node::SpaceLocal).toPose().rotation, steer), 1, 1e-5f);
    EXPECT_GT(std::fabs(steer.y), 0.05f);  // turned left
    const Pose spin = wheel.getSpinPose();
    EXPECT_NEAR(alike(base->getChild(0)->getTransform(Node::SpaceLocal).toPose().rotation,
                      spin.rotation),
                1, 1e-5f);
}

TEST_F(CarSampleDrive, APausedCarStandsStillAndLeavesStayPressed) {
    input.keysDown = {VirtualKey::Up};
    run(1);
    // The game pauses the car only out of driving, as at a passenger's briefing.
    Game::instance()->state = TaskBriefing;
    car->paused = true;
    const ::Transform before = car->getTransform();
    const float throttle = car->controller->getThrottle();
    run(0.5f);
    EXPECT_EQ(car->getTransform().translation.x, before.translation.x);
    EXPECT_EQ(car->controller->getThrottle(), throttle);
    application->inputMap().onKeyDown('R');
    car->step(10, 0.01f);
    EXPECT_TRUE(application->inputMap().wasTriggered("stay", false));
    // Let go: "stay" sets it upright where it stands (the sample has no road network yet), 1 m
    // above the road it is dropped onto.
    car->paused = false;
    input.keysDown.clear();
    car->step(10, 0.01f);
    EXPECT_FALSE(application->inputMap().wasTriggered("stay", false));
    EXPECT_NEAR(car->getTransform().translation.y, 1.001f, 1e-4f);
    EXPECT_NEAR(car->getTransform().translation.x, before.translation.x, 1e-4f);
    EXPECT_NEAR(rowOf(car->getTransform().toMatrix4(), 2).z, 1, 1e-5f);  // heading not kept
}

// The traffic bubble "glob\\bubble" of the sample's start-up or one of a network given, its
// node file in a folder of the test's own.
class CarRecovery : public CarSampleDrive {
protected:
    CarRecovery() {
        TrafficSharedState::reset();
        TrafficSharedState::instance().nodeFileName = nodeFolder / "trafficNodes.cfg";
    }
    ~CarRecovery() override { TrafficSharedState::reset(); }

    // Replaces the start-up's bubble with one of the network given.
    void addBubble(const std::vector<uint8_t>& network) {
        Base::VariantList remove = {Base::nameValue("glob\\bubble")};
        EntityMng::instance()->callMethod(Base::Name("remove"), &remove, nullptr);
        Base::VariantList create = {Base::nameValue("AIBubble"), Base::nameValue("glob\\bubble"),
                                    Base::intValue(1), Base::nameValue("global"),
                                    Base::nameValue("ctxGlob")};
        EntityMng::instance()->callMethod(Base::Name("create"), &create, nullptr);
        AIBubble* bubble = entity<AIBubble>("glob\\bubble");
        ASSERT_TRUE(bubble);
        aimstream in(network.data(), int32_t(network.size()));
        testing::internal::CaptureStderr();  // the calibration's report
        bubble->init(in, Base::Name("res"), Entity::Fresh);
        testing::internal::GetCapturedStderr();
    }

    // Sets the car on the pavement beside the start's lane, 30 m along it, and presses "stay".
    Vector3 recoverFromThePavement() {
        ::Transform aside = start;
        aside.translation = start.translation + forward() * 30 + side() * 5;
        EXPECT_FALSE(Builder::CityPlan::chosen().onStreet({aside.translation.x, aside.translation.z}));
        car->setTransform(aside);
        application->inputMap().onKeyDown('R');
        car->step(10, 0.01f);
        return aside.translation;
    }
    Vector3 forward() { return rowOf(start.toMatrix4(), 2); }
    Vector3 side() { return rowOf(start.toMatrix4(), 0); }

    TempFolder nodeFolder;
};

TEST_F(CarRecovery, StayPutsTheHatchUprightOnTheNearestLane1mAboveTheRoad) {
    // The start's lane as one road of 10 m chords from the start on.
    Formats::TrafficNetworkWriter network;
    const Vector3 from = start.translation, to = start.translation + forward() * 80;
    network.path(network.multiAxis(Traffic::constructionPoint({from.x, from.z}),
                                   Traffic::constructionPoint({to.x, to.z}), 9));
    addBubble(network.bytes());
    const Vector3 aside = recoverFromThePavement();
    const ::Transform& placed = car->getTransform();
    const Vector3 onLane = start.translation + forward() * 30;
    EXPECT_NEAR(placed.translation.x, onLane.x, 0.01f);
    EXPECT_NEAR(placed.translation.z, onLane.z, 0.01f);
    EXPECT_NEAR(placed.translation.y, 1.001f, 1e-4f);  // dropped onto the road, then 1 m up
    EXPECT_NEAR(rowOf(placed.toMatrix4(), 1).y, 1, 1e-5f);
    EXPECT_NEAR(rowOf(placed.toMatrix4(), 2).z, 1, 1e-5f);  // heading not kept
    EXPECT_GT((aside - placed.translation).length(), 4.9f);
}

TEST_F(CarRecovery, StayOnTheStartUpsNetworkPutsTheHatchOnTheNearestLanesLine) {
    const Builder::CityRoads roads(Builder::CityPlan::chosen());
    const Vector3 aside = recoverFromThePavement();
    const ::Transform& placed = car->getTransform();
    const Builder::RoadLane& lane = roads.nearestLane({aside.x, aside.z});
    const Vector2 ground{placed.translation.x, placed.translation.z};
    EXPECT_LT(pointSegmentDistance2(ground, lane.end, lane.start, lane.length()), 0.1f);
    EXPECT_NEAR(placed.translation.y, 1.001f, 1e-4f);  // dropped onto the road, then 1 m up
    EXPECT_NEAR(rowOf(placed.toMatrix4(), 1).y, 1, 1e-5f);
}

TEST_F(CarRecovery, WithoutRoadsStayKeepsTheHatchWhereItStandsAndSaysSo) {
    addBubble(Formats::TrafficNetworkWriter().bytes());
    testing::internal::CaptureStderr();
    const Vector3 aside = recoverFromThePavement();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Car: no road to recover onto (Empty structure); the car is set upright where "
                    "it stands\n");
    const ::Transform& placed = car->getTransform();
    EXPECT_NEAR(placed.translation.x, aside.x, 1e-4f);
    EXPECT_NEAR(placed.translation.z, aside.z, 1e-4f);
    EXPECT_NEAR(placed.translation.y, Builder::CityPlan::kerbHeight + 1.001f, 1e-4f);
}

TEST_F(CarSampleDrive, ScriptMethodsAnswerPerWheelAndNameABadIndex) {
    const auto call = [&](const char* method, int32_t wheel) {
        Base::VariantList arguments(1);
        arguments[0].setInt(wheel);
        Base::Variant result;
        car->callMethod(Base::Name(method), &arguments, &result);
        return result;
    };
    run(0.5f);
    for (int32_t wheel = 0; wheel < 4; ++wheel) {
        EXPECT_EQ(call("getWheelWidth", wheel).asFloat(), 0.2f);
        EXPECT_EQ(call("getWheelSlip", wheel).asFloat(), 1.0f);
        EXPECT_TRUE(call("getWheelMtl", wheel).isEmpty());
        // At rest: no skid mark.
        EXPECT_LE(call("getWheelOpac", wheel).asFloat(), 0);
        const Matrix4 frame = call("getWheelFrame", wheel).asMatrix4();
        EXPECT_NEAR(frame.m[3][1], 0, 0.05f);  // the contact point on the road
    }
    try {
        call("getWheelVel", 4);
        ADD_FAILURE() << "no error";
    } catch (const Base::Errors::Unknown& error) {
        EXPECT_STREQ(error.what(), "Car.getWheelVel: no wheel of index 4");
    }
}

TEST_F(CarSampleDrive, UnboundTheCameraFliesFreeAndSetsTheView) {
    Base::VariantList nothing(1);
    Base::Variant result;
    camera->callMethod(Base::Name("bind"), &nothing, &result);
    const auto flown = [&](std::set<int32_t> keys) {
        const Vector3 from = rowOf(camera->matrix, 3);
        input.keysDown = std::move(keys);
        run(1);
        input.keysDown.clear();
        return (rowOf(camera->matrix, 3) - from).dot(rowOf(camera->matrix, 1));
    };
    // "forward" (W) climbs along the camera's up axis; "run" (shift) slows it down.
    EXPECT_NEAR(flown({'W'}), 50, 0.01f);
    EXPECT_NEAR(flown({'W', VirtualKey::Shift}), 5, 0.01f);
    EXPECT_EQ(camera->mode, CarCamera::Follow);  // the mode stays; only the target went

    Matrix4 view, projection;
    application->render().getTransform(view, 1);
    application->render().getTransform(projection, 2);
    const Matrix4 expectedView = ViewMath::view(camera->matrix);
    const Matrix4 expectedProjection = ViewMath::projection(
        camera->fov, 0.1f, 6000, float(application->width()), float(application->height()));
    EXPECT_FLOAT_EQ(camera->fov, 1.1f);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(view.m[i][j], expectedView.m[i][j]);
            EXPECT_FLOAT_EQ(projection.m[i][j], expectedProjection.m[i][j]);
        }
}

TEST_F(CarSampleDrive, TheHatchsBodyHasFourDamageZonesThatDent) {
    std::vector<std::string> names;
    for (const CarDamage::Zone& zone : car->damage.zones) names.push_back(zone.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"front", "rear", "left", "right"}));
    std::ostringstream text;
    car->writeDamage(text);
    EXPECT_EQ(text.str(), "0000");

    CarDamage::Zone& front = car->damage.zones[0];
    EXPECT_EQ(front.pieces[0].rows, 2);
    EXPECT_GT(front.centre.z, 1);
    CarCatalogueValues catalogue;
    car->damage.hit(front.centre, catalogue);
    EXPECT_EQ(front.level, 1);
    int32_t position = 0;
    const auto mesh =
        Base::dynamicRefCast<Node::IMesh>(car->root()->findNextByName(position, "Chassis", -1));
    ASSERT_TRUE(mesh);
    const IGEO& geometry = *mesh->getGeometry()->geometry;
    const auto& parts = front.pieces[0].parts;
    EXPECT_FALSE(geometry.part(parts[0][0]).flags & 1u);
    EXPECT_TRUE(geometry.part(parts[0][1]).flags & 1u);
    EXPECT_FALSE(geometry.part(parts[1][0]).flags & 1u);
}

TEST_F(CarSampleDrive, TheSkidMarksServeTheHatch) {
    run(0.1f);
    WheelTrace* traces = entity<WheelTrace>("glob\\wheelTrace");
    ASSERT_NE(traces, nullptr);
    ASSERT_EQ(traces->records.size(), 1u);
    EXPECT_EQ(traces->records[0].car.get(), car);
    EXPECT_EQ(traces->slotBudget, 1000u);
    EXPECT_EQ(CarSharedState::instance().traceColumns.width, 0.5f);
}

// A sliding car sends its slip events from its entity handle; its traces follow the slipping
// wheels.
TEST_F(CarSampleDrive, SlipEventsComeFromTheCarsHandleAndItsTracesFollow) {
    SlipSenders listener;
    input.keysDown = {VirtualKey::Up};
    run(3);
    input.keysDown = {VirtualKey::Left, VirtualKey::Space};
    run(1);
    ASSERT_FALSE(listener.senders.empty());
    const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("car\\hatch"));
    for (Base::Object* sender : listener.senders) EXPECT_EQ(sender, handle.get());

    WheelTrace* traces = entity<WheelTrace>("glob\\wheelTrace");
    ASSERT_NE(traces, nullptr);
    ASSERT_EQ(traces->records.size(), 1u);
    int32_t slipping = 0;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(traces->records[0].slipping[i], car->slip.slipping[i]);
        if (!car->slip.slipping[i]) continue;
        ++slipping;
        EXPECT_GT(traces->records[0].slots[i].mainVertices, 0);
    }
    EXPECT_GT(slipping, 0);
}

// "phys" goes through the model's validation and builds every part before its children: a
// switched state's parameters reach the running model, or are refused by name.
TEST_F(CarSampleDrive, ASwitchedPhysIsValidatedAndBuiltParentsFirst) {
    ASSERT_TRUE(car);
    run(0.1f);
    const struct {
        ParamTreeEntry phys;
        const char* error;
    } refused[] = {
        {treeNaming("Chassis/Mass", {Base::floatValue(0)}),
         "Car model: Chassis/Mass must be above 0, not 0"},
        {treeNaming("DriveLine/Gearbox/NumGears", {Base::intValue(0)}),
         "Car model: DriveLine/Gearbox/NumGears must be 1 to 6, not 0"},
    };
    for (const auto& each : refused) {
        SCOPED_TRACE(each.error);
        try {
            initPhys(each.phys, Entity::StateSwitched);
            ADD_FAILURE() << "accepted";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_EQ(error.message(), each.error);
        }
        // The refused value stays in the parameters until good ones come; the body keeps its own.
        EXPECT_EQ(bodyMass(), 1150);
        initPhys(sampleCar("hatch").phys, Entity::StateSwitched);
    }

    initPhys(treeNaming("Chassis/Mass", {Base::floatValue(900)}), Entity::StateSwitched);
    EXPECT_EQ(bodyMass(), 900);
    // The wheels' spring preload follows the new mass: the chassis was built before its axles.
    const CarChassis& chassis = car->model->chassis;
    for (const CarSuspension* axle : {static_cast<const CarSuspension*>(&chassis.suspFront),
                                      static_cast<const CarSuspension*>(&chassis.suspRear)}) {
        EXPECT_FLOAT_EQ(axle->staticDeflection,
                        axle->loadShare / axle->suspSpring * 900 * 4.905f);
        EXPECT_EQ(axle->wheelLeft.joint->preload, axle->staticDeflection);
    }
}

// Every sample car's "phys" passes the validation and rebuilds the running car, which drives on.
TEST_F(CarSampleDrive, EverySampleCarsPhysLoads) {
    input.keysDown = {VirtualKey::Up};
    for (const Builder::SampleCar& sample : Builder::sampleCars()) {
        SCOPED_TRACE(sample.name);
        EXPECT_NO_THROW(initPhys(sample.phys, Entity::StateSwitched));
        EXPECT_EQ(bodyMass(), car->model->chassis.mass);
        run(0.2f);
        EXPECT_TRUE(std::isfinite(speed()));
    }
    EXPECT_GT(along(), 1);
}

// The ring's south side, the street along x farthest south, at the middle of the plan: from there
// the car drives at full throttle towards the wall beyond the belt, at that angle to the ring.
class CarIntoTheWall : public CarSampleDrive, public testing::WithParamInterface<float> {
protected:
    const Builder::CityPlan& plan = Builder::CityPlan::sample();

    const Builder::CityStreet& ringSouth() const {
        const Builder::CityStreet* south = nullptr;
        for (const Builder::CityStreet& street : plan.streets)
            if (street.from.y == street.to.y && (!south || street.from.y < south->from.y))
                south = &street;
        return *south;
    }

    // How far the ground point is from the nearest building beyond the ring.
    float fromTheWall(const Vector2& p) const {
        float nearest = std::numeric_limits<float>::max();
        for (const Builder::CityBlock& block : plan.blocks) {
            if (block.bounds.maxZ > ringSouth().from.y) continue;
            for (const Builder::CityBuilding& building : block.buildings) {
                const Builder::GroundRect& f = building.footprint;
                const float dx = std::max({f.minX - p.x, 0.0f, p.x - f.maxX});
                const float dz = std::max({f.minZ - p.y, 0.0f, p.y - f.maxZ});
                nearest = std::min(nearest, std::sqrt(dx * dx + dz * dz));
            }
        }
        return nearest;
    }
};

TEST_P(CarIntoTheWall, StopsAtTheWallInsideThePlanNeverUnderTheGround) {
    ASSERT_TRUE(car);
    const float angle = GetParam() * float(M_PI) / 180;
    const Vector3 heading{std::cos(angle), 0, -std::sin(angle)};
    ::Transform place = start;
    place.translation = {plan.bounds.centre().x, start.translation.y, ringSouth().from.y};
    place.matrix.setRow(0, {heading.z, 0, -heading.x});
    place.matrix.setRow(1, {0, 1, 0});
    place.matrix.setRow(2, heading);
    car->setTransform(place);
    // A pedestrian on the ring's pavement, run over, would stop the car with a fine's window.
    if (ObjManager* objects = entity<ObjManager>("glob\\objManager")) objects->disable();
    // The car stands on the ring and the level has loaded what the view from there wants: the
    // level's collision is the same in every run.
    run(0.5f);
    Level::live()->updateLod(rowOf(camera->matrix, 3), true);

    input.keysDown = {VirtualKey::Up};
    const Builder::GroundRect& bounds = plan.bounds;
    float nearest = std::numeric_limits<float>::max();
    for (int32_t frame = 0; frame < int32_t(12 / frameTime); ++frame) {
        application->update(frameTime);
        const Vector3& at = car->getTransform().translation;
        ASSERT_TRUE(bounds.contains({at.x, at.z})) << at.x << ", " << at.z << " at frame " << frame;
        ASSERT_GT(at.y, -1) << "at frame " << frame;
        nearest = std::min(nearest, fromTheWall({at.x, at.z}));
    }
    EXPECT_LT(nearest, 2.5f) << "the car reached the wall";
    EXPECT_GT(std::fabs(rowOf(car->getTransform().toMatrix4(), 1).y), 0.7f)
        << "upright or on its roof";
}

INSTANTIATE_TEST_SUITE_P(, CarIntoTheWall, testing::Values(90.0f, 60.0f, 30.0f),
                         [](const auto& info) { return std::to_string(int(info.param)) + "deg"; });

}  // namespace

// The hatch burns the fuel of its catalogue entry: consumption times the throttle of every step.
TEST_F(CarSampleDrive, ThrottleBurnsTheCatalogueEntrysFuel) {
    CarCatalogEntry& entry = GameProcess::instance().catalogue.at(0);
    ASSERT_EQ(car->model->driveLine.fuel, &entry);
    // Little in the tank, so that taking each step's share off it rounds finely.
    entry.fuel = 0.25f;
    const float before = entry.fuel;
    const Base::RCRef<ThrottleSteps> throttle(new ThrottleSteps(*car));
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    world->addListener(EventPhysStepBeg::staticClassInfo(), throttle->handler());
    input.keysDown = {VirtualKey::Up};
    run(5);
    world->removeListener(EventPhysStepBeg::staticClassInfo(), throttle->handler());
    const float throttleTime = throttle->total() * world->step();
    EXPECT_GT(throttleTime, 4);
    EXPECT_NEAR(before - entry.fuel, entry.fuelConsumption * throttleTime, 1e-5f);
}

TEST_F(CarSampleDrive, AnEmptyTankDoesNotPull) {
    GameProcess::instance().catalogue.at(0).fuel = 0;
    input.keysDown = {VirtualKey::Up};
    run(3);
    EXPECT_LT(std::fabs(along()), 0.5f);
    EXPECT_EQ(GameProcess::instance().catalogue.at(0).fuel, 0);
}

// A hard hit on the nose dents the front and costs the entry's condition.
TEST_F(CarSampleDrive, AHardHitLowersTheCatalogueEntrysCondition) {
    run(0.1f);
    CarCatalogEntry& entry = GameProcess::instance().catalogue.at(0);
    PhysBody& body = car->model->chassis.body;
    const ::Transform pose = ::Transform::fromPose(body.getPose());
    GeomContact contact;
    contact.count = 1;
    contact.points[0] = car->damage.zones[0].centre * pose.matrix + pose.translation;
    contact.normal = pose.matrix.row(2);
    dBodySetLinearVel(body.body, contact.normal.x * 20, contact.normal.y * 20,
                      contact.normal.z * 20);
    car->model->driveLine.filteredShaftSpeed = 60;  // 18 m/s
    car->onImpact(&body, nullptr, contact);
    EXPECT_EQ(car->damage.zones[0].level, 1);
    EXPECT_LE(entry.condition, 0.97f + 1e-6f);
    EXPECT_EQ(CarSharedState::instance().catalogue, &entry);
}

TEST_F(CarSampleDrive, TheHatchPushesACrateItHits) {
    ASSERT_TRUE(car);
    auto* objects = entity<ObjManager>("glob\\objManager");
    ASSERT_TRUE(objects);
    auto* crate = dynamic_cast<PhysObj*>(objects->createObject("propCrate")->entity());
    ASSERT_TRUE(crate);
    // On the lane 12 m ahead, on the road.
    ::Transform ahead = start;
    ahead.translation = start.translation + rowOf(start.toMatrix4(), 2) * 12;
    ahead.translation.y = 0;
    crate->setTransform(ahead);
    crate->update(Entity::Fresh);
    crate->enable();
    application->update(frameTime);
    ASSERT_TRUE(crate->physActive);
    input.keysDown.insert(VirtualKey::Up);
    run(4);
    const Vector3 pushed = crate->body.getPose().position - ahead.translation;
    EXPECT_GT(pushed.dot(rowOf(start.toMatrix4(), 2)), 1.0f);
    // The model shows the body's pose of the frame's start.
    EXPECT_NEAR(crate->node()->getTransform(Node::SpaceLocal).translation.x,
                crate->physTransform.translation.x, 1e-4f);
    EXPECT_NEAR(crate->physTransform.translation.x, crate->body.getPose().position.x, 0.5f);
}

namespace {

// The rules the game starts on the sample scene, and the first junction ahead of the hatch: the
// stop line of its approach and the light controller that guards it.
class RuleSampleDrive : public CarSampleDrive {
protected:
    RuleSampleDrive() {
        const Builder::RoadLane& lane = roads.nearestLane({start.translation.x, start.translation.z});
        junction = &roads.junctions[lane.toJunction];
        stopLine = Builder::stopLineName(*junction, junction->arms[size_t(lane.approach - 1)]);
        AIBubble* bubble = AIBubble::instance();
        if (!bubble) return;
        for (auto& [id, host] : bubble->structure.hosts)
            if (host.stopLines.contains(stopLine)) controller = &host;
        // No ambient car in the way: one crossing on its green, or queued at the held red,
        // would stop the hatch short of the junction.
        bubble->active = false;
        const std::list<AIAmbientCar*> driving = bubble->agents.activeCars;
        for (AIAmbientCar* ambient : driving) bubble->agents.ReleaseCar(ambient, false);
    }

    // Whether the game's supervision took a red light while the hatch drove until past the
    // junction's centre, the controller held in that phase. The hatch keeps under the speed
    // limit: speeding in the same frame would hide the red light.
    bool redLightThroughTheJunction(int32_t phase) {
        const Vector2 centre = junction->centre;
        const auto ahead = [&] {
            const Vector3& at = car->getTransform().translation;
            return (centre - Vector2{at.x, at.z}).dot(Vector2{forward().x, forward().z});
        };
        Game& game = *Game::instance();
        bool redLight = false;
        for (int32_t frame = 0; frame < int32_t(20 / frameTime) && ahead() > 0; ++frame) {
            if (car->model->driveLine.roadSpeed() < DrivingRules::speedLimit - 3)
                input.keysDown = {VirtualKey::Up};
            else
                input.keysDown.clear();
            controller->currentPhase = phase;
            application->update(frameTime);
            redLight = redLight || (game.pendingViolations & DrivingRules::redLightViolation);
        }
        EXPECT_LT(ahead(), 0) << "the hatch did not pass the junction";
        return redLight;
    }
    Vector3 forward() { return rowOf(start.toMatrix4(), 2); }

    const Builder::CityRoads roads{Builder::CityPlan::chosen()};
    const Builder::RoadJunction* junction = nullptr;
    std::string stopLine;
    Traffic::SemaphorHost* controller = nullptr;
};

TEST_F(RuleSampleDrive, TheGameStartsTheRulesOnTheSampleScene) {
    const PDDCore::Core& rules = PDDCore::core();
    ASSERT_NE(rules.player.Get(), nullptr);
    const Builder::CityRules written(Builder::CityPlan::chosen(), roads);
    size_t segments = 0;
    for (const Formats::RuleBlockDesc& block : written.scene.blocks)
        segments += block.points.size() - 1;
    EXPECT_EQ(rules.scene.segments.size(), segments);
    EXPECT_EQ(rules.scene.signs, written.scene.signs);
    EXPECT_TRUE(rules.scene.chains.contains(stopLine));
    EXPECT_NE(controller, nullptr);
}

TEST_F(RuleSampleDrive, TheHatchsSpeedIsTakenUnsignedAndNothingBeforeTheRulesStart) {
    car->model->driveLine.filteredShaftSpeed = -10 / 0.3f;  // reversing at 10 m/s
    updatePddPlayerCar(0, car);
    const PDDCore::Agent& agent = *PDDCore::core().player.Get();
    EXPECT_NEAR(agent.speed, 10, 1e-5f);
    EXPECT_EQ(agent.x, car->getTransform().translation.x);
    EXPECT_EQ(agent.z, car->getTransform().translation.z);

    PDDCore::resetCore();
    updatePddPlayerCar(frameTime, car);
    std::vector<std::string> ids;
    drainPddViolations(ids);
    EXPECT_TRUE(PDDCore::core().agents.agents.empty());
    EXPECT_TRUE(ids.empty());
}

TEST_F(RuleSampleDrive, DrivingThroughTheFirstJunctionAgainstItsLightIsARedLight) {
    ASSERT_TRUE(controller);
    EXPECT_TRUE(redLightThroughTheJunction(1));
}

TEST_F(RuleSampleDrive, DrivingThroughTheFirstJunctionOnGreenIsNot) {
    ASSERT_TRUE(controller);
    EXPECT_FALSE(redLightThroughTheJunction(2));
}

}  // namespace

TEST_F(CarSampleDrive, ASeatedPassengerFollowsTheSeatPointUnderTheRoof) {
    ASSERT_TRUE(car);
    ASSERT_EQ(CarSharedState::instance().playerCar.get(), car);
    const auto manager = Base::dynamicRefCast<ObjManager>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
    ASSERT_TRUE(manager);
    const Base::RCRef<HEntity> figure = manager->createObject("AnimatedObject");
    const auto passenger = Base::dynamicRefCast<AnimatedObject>(figure->getEntity());
    ASSERT_TRUE(passenger);
    const std::vector<uint8_t> type =
        encodedBytes([](aostream& out) { writeString(out, "pedestrianFigure"); });
    aimstream in(type.data(), int32_t(type.size()));
    passenger->init(in, Base::Name("res"), Entity::Fresh);
    passenger->snapEvery = 0;
    passenger->setLod(0);
    ASSERT_TRUE(passenger->animPlayer);
    // Seated, as in paying.
    passenger->playAnimation("pay", true, 1.0f, false);
    const Base::RCRef<Node::ITransform> node = passenger->node();
    ASSERT_TRUE(node);
    CarSharedState::instance().currentPassenger = passenger->hiNode;
    input.keysDown.insert(VirtualKey::Up);
    run(2);
    EXPECT_GT(along(), 5);
    const ::Transform seat = car->getSeatPoint();
    const ::Transform& seated = node->getTransform(Node::SpaceLocal);
    EXPECT_LT((seated.translation - seat.translation).length(), 1e-4f);
    EXPECT_LT((rowOf(seated.toMatrix4(), 2) - rowOf(seat.toMatrix4(), 2)).length(), 1e-4f);

    // Halfway through paying, its arm out furthest, the figure's box, in the body's frame, stays
    // inside the cabin: under the roof and within the sides, on the right.
    IAnim& pose = *passenger->animPlayer->animation;
    pose.play("pay");
    pose.advance(0.75f);
    pose.evaluate();
    pose.updateMatrices();
    run(frameTime);
    const Builder::BodyProfile body(sampleCar("hatch"));
    int32_t position = 0;
    const Base::RCRef<Node::ITransform> chassis =
        car->root()->findNextByName(position, "Chassis", -1);
    ASSERT_TRUE(chassis);
    const ::Transform toBody = chassis->getTransform(Node::SpaceWorld).inverse();
    Extents bounds;
    node->getBounds(bounds, Node::SpaceWorld, true);
    const Vector3& h = bounds.halfExtents;
    ASSERT_GT(h.y, 0.5f);
    const ::Transform box = toBody * bounds.transform;
    for (const float x : {-h.x, h.x})
        for (const float y : {-h.y, h.y})
            for (const float z : {-h.z, h.z}) {
                const Vector3 at = box.translation + Vector3{x, y, z} * box.matrix;
                EXPECT_LT(at.y, body.roof);
                EXPECT_LT(std::fabs(at.x), body.half.x);
            }
    EXPECT_GT(box.translation.x, 0);

    // Once the passenger is out, the figure stays where it got out.
    CarSharedState::instance().currentPassenger = nullptr;
    const Vector3 left = seated.translation;
    run(0.5f);
    EXPECT_EQ(node->getTransform(Node::SpaceLocal).translation.x, left.x);
}
