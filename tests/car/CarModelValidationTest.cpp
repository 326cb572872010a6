/*
 * Checks that the sample cars build into plausible chassis in a physics world, and that bad
 * parameters are refused before a body is left behind. A model is filled from a parameter tree and
 * then handed to createInWorld, which either creates the bodies and links the driven wheels or
 * throws an error naming the parameter. The good cars are compared with ranges and with their own
 * tree; the bad ones are the hatch with a fault applied on top. Both tests use the world of the
 * fixture.
 */
#include "car/CarModel.h"
#include "car/CarTestSupport.h"
#include "core/base/Errors.h"
#include "physics/PhysWorldTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using Base::floatValue;
using Base::intValue;

namespace {

// Every parameter and child of the part's tables is named in the entry, and nothing else.
void expectNamesEveryParameter(const ParamTreeEntry& entry, CarModelNode& part,
                               const std::string& path) {
    // The names are gathered in a map so that the tables can look them up in their own order,
    // whatever the order of the tree.
    std::map<std::string, const ParamTreeEntry*> named;
    for (const ParamTreeEntry& child : entry.children) named[child.name] = &child;
    const ParamTable& table = part.getParamTable();
    size_t known = 0;
    int32_t index = 0;
    // The loop has no increment of its own: paramAt moves index on and returns null after the last
    // parameter. childAt below works the same way.
    while (const ParamDesc* param = table.paramAt(index)) {
        auto found = named.find(param->name.c_str());
        if (found == named.end()) {
            // A missing name is reported without ending the walk, so one run lists the other gaps
            // too. It is left out of known, which counts just the names that were found.
            ADD_FAILURE() << path << param->name.c_str() << " is not named";
            continue;
        }
        ++known;
        const ParamTreeEntry& values = *found->second;
        EXPECT_FALSE(values.subtree) << path << param->name.c_str();
        // A tree may give fewer values than an array holds, but at least one and no more than the
        // table's count. For a parameter of count 32, 8 values pass and 33 fail.
        EXPECT_GE(values.values.size(), 1u) << path << param->name.c_str();
        EXPECT_LE(values.values.size(), size_t(param->count)) << path << param->name.c_str();
    }
    index = 0;
    while (const ChildDesc* child = table.childAt(index)) {
        auto found = named.find(child->name.c_str());
        if (found == named.end()) {
            ADD_FAILURE() << path << child->name.c_str() << " is not named";
            continue;
        }
        ++known;
        // The getter returns the part inside this very model, so the recursion walks the real
        // tree. The growing path, such as "Chassis/SuspFront/", tells in a failure which of
        // several equal parts is meant.
        expectNamesEveryParameter(*found->second,
                                  static_cast<CarModelNode&>(*child->getter(part)),
                                  path + child->name.c_str() + "/");
    }
    // The loops above go from the tables to the tree; this comparison covers the other direction.
    // If the tree names 11 things and the tables know 10 of them, known is 10 and the sizes
    // differ.
    EXPECT_EQ(known, named.size()) << path << " names something no table knows";
}

// What the hatch's figures make of a changed parameter, for the messages that quote it.
float hatchWheelDiameterMm() {
    // The radius is in metres and the message in millimetres, so doubling and scaling become one
    // factor: a radius of 0.3 gives 600.
    return 2000 * sampleCarModel(sampleCar("hatch"))->chassis.suspFront.wheelLeft.computeRadius();
}

// Applies the value to a hatch of its own and asks the chassis for the resulting point, so the
// expected text follows the geometry instead of repeating a number that changes with the sample
// car.
float hatchLeverPointWith(const char* antiPitchPath, float antiPitch, bool front) {
    Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
    applyTree(*model, treeNaming(antiPitchPath, {floatValue(antiPitch)}));
    return front ? model->chassis.frontLeverPoint() : model->chassis.rearLeverPoint();
}

// A world to create the cars in.
class CarModelValidationTest : public PhysWorldTest {};

}  // namespace

// Takes each sample car through the whole path: tree against tables, creation in the world, then
// the derived figures of chassis, wheels and drive line. The ranges are wide enough for different
// cars and catch a value in the wrong unit or field.
TEST_F(CarModelValidationTest, TheSevenSampleCarsBuildValidatedChassis) {
    std::vector<std::string> names;
    for (const Builder::SampleCar& car : Builder::sampleCars()) {
        SCOPED_TRACE(car.name);
        names.push_back(car.name);
        Base::RCRef<CarModel> model = sampleCarModel(car);
        expectNamesEveryParameter(car.phys, *model, "");
        // Fatal on purpose: the checks below read bodies and derived values that exist after
        // createInWorld has succeeded.
        ASSERT_NO_THROW(model->createInWorld(world));

        const CarChassis& chassis = model->chassis;
        ASSERT_NE(chassis.body.body, nullptr);
        dMass mass;
        // The mass is read back from ODE, which shows that the parameter reached the body and not
        // just the model.
        dBodyGetMass(chassis.body.body, &mass);
        EXPECT_EQ(float(mass.mass), chassis.mass);
        EXPECT_GE(chassis.mass, 700);
        EXPECT_LE(chassis.mass, 2400);
        // The axles are of two different classes, and the braced list needs one pointer type, so
        // both are cast to their common base.
        for (const CarSuspension* axle : {static_cast<const CarSuspension*>(&chassis.suspFront),
                                          static_cast<const CarSuspension*>(&chassis.suspRear)}) {
            EXPECT_GE(axle->staticDeflection, 0.05f);
            EXPECT_LE(axle->staticDeflection, 0.12f);
            EXPECT_GT(axle->loadShare, 0.35f);
            EXPECT_LT(axle->loadShare, 0.65f);
        }
        for (CarWheel* wheel : model->chassis.wheels()) {
            EXPECT_NE(wheel->body.body, nullptr);
            EXPECT_GE(wheel->tire.width, 145);
            EXPECT_LE(wheel->tire.width, 265);
            EXPECT_GE(wheel->rim.diameter, 12);
            EXPECT_LE(wheel->rim.diameter, 16);
            // On the ground, comHeight below the centre of mass.
            const bool front = wheel == &chassis.suspFront.wheelLeft ||
                               wheel == &chassis.suspFront.wheelRight;
            const float hub = front ? chassis.suspFront.hubHeight : chassis.suspRear.hubHeight;
            // Heights count from the centre of mass, upwards. A hub at -0.2 with a wheel radius of
            // 0.3 touches the ground at -0.5, which fits a comHeight of 0.5.
            EXPECT_NEAR(hub - wheel->computeRadius(), -car.comHeight, 1e-5f);
        }
        EXPECT_EQ(model->driveLine.drivenLeft, &model->chassis.suspRear.wheelLeft);
        EXPECT_EQ(model->driveLine.drivenRight, &model->chassis.suspRear.wheelRight);

        const CarEngine& engine = model->driveLine.engine;
        EXPECT_GE(engine.maxTorque, 50);
        EXPECT_LE(engine.maxTorque, 450);
        EXPECT_EQ(engine.numPoints, 8);
        // With eight points the last one is at index 7, so this pins the end of the torque curve.
        EXPECT_EQ(engine.pointRPM[7], 7000);
        EXPECT_GT(engine.torqueAt(engine.idleRPM), 0);
        const CarGearbox& gearbox = model->driveLine.gearbox;
        EXPECT_EQ(gearbox.numGears, 5);
        // Index 0 holds reverse and index 1 neutral, so forward gear n is found at n + 1. Five
        // gears therefore fill the indices 2 to 6, and the loop below compares 2 with 3 up to 5
        // with 6.
        EXPECT_LT(gearbox.ratio[0], 0);  // reverse turns the wheels backwards
        EXPECT_EQ(gearbox.ratio[1], 0);
        for (int32_t gear = 2; gear <= 5; ++gear)
            EXPECT_LT(gearbox.ratio[gear + 1], gearbox.ratio[gear]);
        // Gears whose torque curves never cross get no upshift speed: the automatic box would
        // leave the lower one at once.
        for (int32_t gear = 1; gear < 5; ++gear)
            EXPECT_GT(model->driveLine.upshiftSpeed[gear], 0) << gear;
        // The next car is created in the same world, so this one's bodies are removed first.
        model->chassis.destroyBodies();
    }
    // The comparison covers the order of the list as well as its names.
    EXPECT_EQ(names, (std::vector<std::string>{"hatch", "limo", "sedan", "compact", "offroad",
                                               "roadster", "micro"}));
}

// Applies one fault at a time to a good hatch and expects createInWorld to throw a message with
// the full path and the offending value. After each refusal the model must hold no bodies and no
// driven wheel.
TEST_F(CarModelValidationTest, BadCarParametersAreRefusedByNameAndLeaveNoBody) {
    struct Case {
        const char* path;
        Base::Variant value;
        // Written without the "Car model: " prefix, which the comparison adds for each case.
        std::string message;
    };
    // The hatch is valid, so the changed value alone causes the error. NumGears 6 lies within 1 to
    // 6 and is still refused: the sixth forward gear reads Ratio[7], which is 0 because the hatch
    // has five gears. The NaN case needs a check that fails when the value is not above 0, since
    // NaN compares false either way.
    const Case cases[] = {
        {"Chassis/Mass", floatValue(0), "Chassis/Mass must be above 0, not 0"},
        {"Chassis/Inertia", floatValue(-1), "Chassis/Inertia[0] must be above 0, not -1"},
        {"Chassis/AeroRefWindVel", floatValue(0), "Chassis/AeroRefWindVel must not be 0"},
        {"Chassis/SuspFront/SuspSpring", floatValue(0),
         "Chassis/SuspFront/SuspSpring must be above 0, not 0"},
        {"Chassis/SuspRear/WheelRight/Tire/StiffLong", floatValue(0),
         "Chassis/SuspRear/WheelRight/Tire/StiffLong must be above 0, not 0"},
        {"Chassis/SuspFront/WheelLeft/Tire/StiffLat", floatValue(-3),
         "Chassis/SuspFront/WheelLeft/Tire/StiffLat must be above 0, not -3"},
        {"Chassis/SuspRear/WheelLeft/Tire/RelaxLong", floatValue(0),
         "Chassis/SuspRear/WheelLeft/Tire/RelaxLong must be above 0, not 0"},
        {"Chassis/SuspFront/WheelRight/Tire/RelaxLat", floatValue(NAN),
         "Chassis/SuspFront/WheelRight/Tire/RelaxLat must be above 0, not nan"},
        {"Chassis/SuspFront/WheelLeft/Tire/Width", intValue(700),
         Base::formatString("Chassis/SuspFront/WheelLeft/Tire/Width must be at most the wheel's "
                            "diameter of %g mm, not 700",
                            double(hatchWheelDiameterMm()))},
        {"Chassis/SuspFront/LockAngle", floatValue(0),
         "Chassis/SuspFront/LockAngle must be above 0, not 0"},
        {"Chassis/SuspFront/AntiPitch", floatValue(-6),
         Base::formatString("Chassis/SuspFront axle point must be above 0, not %g",
                            double(hatchLeverPointWith("Chassis/SuspFront/AntiPitch", -6, true)))},
        {"Chassis/SuspRear/AntiPitch", floatValue(-8),
         Base::formatString("Chassis/SuspRear axle point must be below 0, not %g",
                            double(hatchLeverPointWith("Chassis/SuspRear/AntiPitch", -8, false)))},
        {"DriveLine/Engine/NumPoints", intValue(1),
         "DriveLine/Engine/NumPoints must be 2 to 32, not 1"},
        {"DriveLine/Engine/NumPoints", intValue(33),
         "DriveLine/Engine/NumPoints must be 2 to 32, not 33"},
        {"DriveLine/Engine/Inertia", floatValue(0),
         "DriveLine/Engine/Inertia must be above 0, not 0"},
        {"DriveLine/Clutch/Inertia", floatValue(0),
         "DriveLine/Clutch/Inertia must be above 0, not 0"},
        {"DriveLine/Clutch/Time2Clutch", floatValue(0),
         "DriveLine/Clutch/Time2Clutch must be above 0, not 0"},
        {"DriveLine/Clutch/Time2Declutch", floatValue(-0.1f),
         "DriveLine/Clutch/Time2Declutch must be above 0, not -0.1"},
        {"DriveLine/Gearbox/NumGears", intValue(0),
         "DriveLine/Gearbox/NumGears must be 1 to 6, not 0"},
        {"DriveLine/Gearbox/NumGears", intValue(7),
         "DriveLine/Gearbox/NumGears must be 1 to 6, not 7"},
        {"DriveLine/Gearbox/NumGears", intValue(6), "DriveLine/Gearbox/Ratio[7] must not be 0"},
        {"DriveLine/DiffFront/Ratio", floatValue(0), "DriveLine/DiffFront/Ratio must not be 0"},
    };
    // Zero masses, inertias and radii of a wheel come from both of its parts.
    const struct {
        const char* rimPath;
        const char* tirePath;
        const char* message;
    } wheelCases[] = {
        {"Chassis/SuspRear/WheelLeft/Rim/Diameter", "Chassis/SuspRear/WheelLeft/Tire/Height",
         "Chassis/SuspRear/WheelLeft radius must be above 0, not 0"},
        {"Chassis/SuspFront/WheelRight/Rim/Mass", "Chassis/SuspFront/WheelRight/Tire/Mass",
         "Chassis/SuspFront/WheelRight mass must be above 0, not 0"},
        {"Chassis/SuspFront/WheelLeft/Rim/Inertia", "Chassis/SuspFront/WheelLeft/Tire/Inertia",
         "Chassis/SuspFront/WheelLeft inertia must be above 0, not 0"},
    };
    // This fault needs two engine values changed together, so the tree is written out as nested
    // groups instead of coming from a single path.
    const ParamTreeEntry idleWithoutTorqueOrBraking = ParamTreeEntry::group(
        "phys", {ParamTreeEntry::group(
                    "DriveLine", {ParamTreeEntry::group(
                                     "Engine", {ParamTreeEntry::param("IdleRPM", {floatValue(300)}),
                                                ParamTreeEntry::param("BrakingCoeff",
                                                                      {floatValue(0)})})})});
    // Trees that break the engine's curve or the gearbox's ratios.
    const struct {
        // The curve's speeds must rise strictly, so a repeated 1500 is refused at index 2. In the
        // ratios -3, 0, 3, 0 the zero at index 1 is neutral and passes; the error names index 3,
        // the second forward gear.
        ParamTreeEntry tree;
        const char* message;
    } treeCases[] = {
        {treeNaming("DriveLine/Engine/PointRPM",
                    {floatValue(500), floatValue(1500), floatValue(1500)}),
         "DriveLine/Engine/PointRPM[2] must be above PointRPM[1] = 1500, not 1500"},
        {treeNaming("DriveLine/Gearbox/Ratio", {floatValue(0)}),
         "DriveLine/Gearbox/Ratio[0] must not be 0"},
        {treeNaming("DriveLine/Gearbox/Ratio",
                    {floatValue(-3), floatValue(0), floatValue(3), floatValue(0)}),
         "DriveLine/Gearbox/Ratio[3] must not be 0"},
        // No torque at idle and no engine braking: the idle throttle would divide by zero.
        {idleWithoutTorqueOrBraking,
         "DriveLine/Engine torque 0 at IdleRPM 300 must differ from the engine braking 0"},
    };

    // The three tables are brought to one form, a list of trees and the expected message, so that
    // one loop can run them. A wheel case carries two trees, one for the rim and one for the tyre.
    std::vector<std::pair<std::vector<ParamTreeEntry>, std::string>> all;
    for (const Case& c : cases) all.push_back({{treeNaming(c.path, {c.value})}, c.message});
    for (const auto& c : wheelCases) {
        all.push_back(
            {{treeNaming(c.rimPath, {intValue(0)}), treeNaming(c.tirePath, {intValue(0)})},
             c.message});
    }
    for (const auto& c : treeCases) all.push_back({{c.tree}, c.message});

    for (const auto& [trees, message] : all) {
        SCOPED_TRACE(message);
        // A new hatch for each case keeps the faults from adding up; otherwise the first bad value
        // would answer for the later ones.
        Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
        for (const ParamTreeEntry& tree : trees) applyTree(*model, tree);
        try {
            model->createInWorld(world);
            ADD_FAILURE() << "accepted";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_EQ(error.message(), "Car model: " + message);
        }
        // The error has to come before the bodies are created, or they have to be removed again.
        // Either way the pointers are null here, and the driven wheels are not linked.
        EXPECT_EQ(model->chassis.body.body, nullptr);
        for (CarWheel* wheel : model->chassis.wheels()) EXPECT_EQ(wheel->body.body, nullptr);
        EXPECT_EQ(model->driveLine.drivenLeft, nullptr);
    }
    // Counts in the world itself, which also finds a body that was created and then lost by the
    // model.
    EXPECT_EQ(world->odeWorld()->liveBodies(), 0);
}
