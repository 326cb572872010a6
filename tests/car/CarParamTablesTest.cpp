/*
 * Checks the parameter tables of the car's parts and what the model does through them: setting
 * defaults, applying trees, resetting, saving and cloning. One table of expected classes is
 * compared with the registered ones, and the other tests work on a model, often the sample hatch.
 * Parts are embedded in their parents and reached through the getters of the tables, so several
 * tests also walk the tree to see that each part's owner is the node that holds it.
 */
#include "car/CarModel.h"
#include "car/CarParams.h"
#include "car/CarTestSupport.h"
#include "car/CarWing.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using Base::floatValue;
using Base::intValue;

namespace {

// The member defaults describe the commonest kind, a single float of 0, so {"Mass"} is a full
// entry. Others give count, tag and default in that order.
struct ExpectedParam {
    std::string name;
    int32_t count = 1;
    uint32_t tag = Base::Variant::Float;
    float defaultValue = 0;
};

struct ExpectedClass {
    const char* name;
    const char* base;
    std::vector<ExpectedParam> params;  // own and inherited
    std::vector<std::string> children;
};

// A whole number has its own tag, and the comparison reads its default with asInt instead of
// asFloat.
const ExpectedParam whole(const char* name) {
    return {name, 1, Base::Variant::Int, 0};
}

// Appends the parameters shared by the suspensions to those of one class. The front and rear
// entries thus list just what they add, and the base class passes an empty list.
std::vector<ExpectedParam> suspensionParams(std::vector<ExpectedParam> own) {
    for (const char* name : {"BumpStopLimit", "BumpStopBounce", "ReboundStopLimit",
                             "ReboundStopBounce", "SuspBumpDamping", "SuspReboundDamping",
                             "SuspSpring", "SwayBarSpring", "BrakeTorque", "BrakeFactor",
                             "AntiPitch", "AntiRoll", "BiasHeight", "ToeAngle", "CamberAngle"})
        own.push_back({name});
    return own;
}

// The part classes with every parameter: count, kind and default.
const std::vector<ExpectedClass>& partClasses() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<ExpectedClass> classes = {
        {"CarModelNode", "ParamNode", {}, {}},
        {"CarModel", "CarModelNode", {}, {"Chassis", "DriveLine"}},
        {"CarChassis", "CarModelNode",
         {{"Mass"}, {"Inertia", 3}, {"InertiaAngle", 3}, {"AeroRefWindVel", 1, 3, 1.0f},
          {"AeroDriftForce"}, {"AeroLiftForce"}, {"AeroDragForce"}, {"AeroPitchTorque"},
          {"AeroYawTorque"}, {"AeroRollTorque"}},
         {"SuspFront", "SuspRear"}},
        {"CarWing", "CarModelNode", {}, {}},
        {"CarDriveLine", "CarModelNode", {},
         {"Engine", "Clutch", "Gearbox", "DiffCenter", "DiffFront", "DiffRear"}},
        {"CarEngine", "CarModelNode",
         {{"MaxTorque"}, whole("NumPoints"), {"PointRPM", 32}, {"PointNTorque", 32}, {"Inertia"},
          {"BrakingCoeff"}, {"IdleRPM"}, {"ClutchRPM"}, {"LockRPM"}},
         {}},
        {"CarClutch", "CarModelNode",
         {{"MaxTorque"}, {"Inertia"}, {"Time2Clutch"}, {"Time2Declutch"}},
         {}},
        {"CarGearbox", "CarModelNode",
         {whole("NumGears"), {"Ratio", 8}, {"Inertia", 8}, {"Time2Shift"}},
         {}},
        {"CarDifferential", "CarModelNode", {{"Lock"}, {"Ratio"}, {"Inertia"}}, {}},
        {"CarSuspension", "CarModelNode", suspensionParams({}), {"WheelLeft", "WheelRight"}},
        {"CarSuspFront", "CarSuspension",
         suspensionParams({{"LockAngle"}, {"Ackerman"}, {"CasterAngle"}, {"KingpinAngle"},
                           {"KingpinOffset"}, {"SteerTorque", 1, 3, 1000.0f},
                           {"SteerVelocity", 1, 3, 720.0f}}),
         {"WheelLeft", "WheelRight"}},
        {"CarSuspRear", "CarSuspension", suspensionParams({{"HandBrakeTorque"}}),
         {"WheelLeft", "WheelRight"}},
        {"CarWheel", "CarModelNode", {}, {"Rim", "Tire"}},
        {"CarRim", "CarModelNode", {{"Mass"}, {"Inertia"}, whole("Diameter")}, {}},
        {"CarTire", "CarModelNode",
         {{"Mass"}, {"Inertia"}, whole("Width"), whole("Height"), {"FrictRoll"}, {"FrictLong"},
          {"FrictLat"}, {"StiffLong"}, {"StiffLat"}, {"StiffAlign"}, {"RelaxLong"},
          {"RelaxLat"}},
         {}},
    };
    return classes;
}

std::map<std::string, const ParamDesc*> paramsOf(const ParamTable& table) {
    std::map<std::string, const ParamDesc*> params;
    // paramAt moves index on by itself and returns null at the end, so the loop body just stores.
    // Keyed by name, the result does not depend on the order in the table.
    int32_t index = 0;
    while (const ParamDesc* param = table.paramAt(index)) params[param->name.c_str()] = param;
    return params;
}

std::vector<std::string> childrenOf(const ParamTable& table) {
    std::vector<std::string> names;
    int32_t index = 0;
    while (const ChildDesc* child = table.childAt(index)) names.push_back(child->name.c_str());
    // Sorted, as the expected names are before the comparison, so the order of registration does
    // not matter.
    std::sort(names.begin(), names.end());
    return names;
}

// Goes down from the node and compares each child's owner with the address of its parent. A copied
// model whose parts still pointed into the original would fail here.
void expectOwnersAreParents(CarModelNode& node) {
    const ParamTable& table = node.getParamTable();
    int32_t index = 0;
    while (const ChildDesc* child = table.childAt(index)) {
        ParamNode* part = child->getter(node);
        // Fatal because the pointer is used below. It leaves just this call of the helper, so the
        // walk goes on with the siblings of the node.
        ASSERT_NE(part, nullptr) << child->name.c_str();
        EXPECT_EQ(part->owner(), &node) << child->name.c_str();
        expectOwnersAreParents(static_cast<CarModelNode&>(*part));
    }
}

}  // namespace

// Makes an instance of each class by its registered name and compares its table with the expected
// one in both directions: the sizes must agree, and each expected name must be found.
TEST(CarParamTables, EveryPartClassIsRegisteredWithItsParametersAndChildren) {
    for (const ExpectedClass& part : partClasses()) {
        SCOPED_TRACE(part.name);
        const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name(part.name));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->getBase(), nullptr);
        EXPECT_STREQ(info->getBase()->name().c_str(), part.base);
        // The table is asked from a live object, which also shows that the class can be created
        // through the registry.
        Base::RCRef<Base::Object> object = info->createInstance();
        ASSERT_TRUE(object);
        const ParamTable& table = static_cast<CarModelNode&>(*object).getParamTable();
        // A class without a table of its own would answer with the one of its base, and the name
        // would give that away.
        EXPECT_STREQ(table.className().c_str(), part.name);

        std::map<std::string, const ParamDesc*> params = paramsOf(table);
        EXPECT_EQ(params.size(), part.params.size());
        for (const ExpectedParam& expected : part.params) {
            SCOPED_TRACE(expected.name);
            // Fatal, because operator[] below would add a null entry for a missing name and the
            // test would then read through it.
            ASSERT_EQ(params.count(expected.name), 1u);
            const ParamDesc& param = *params[expected.name];
            EXPECT_EQ(param.count, expected.count);
            EXPECT_EQ(param.defaultValue.tag(), expected.tag);
            if (expected.tag == Base::Variant::Int)
                EXPECT_EQ(param.defaultValue.asInt(), 0);
            else
                EXPECT_EQ(param.defaultValue.asFloat(), expected.defaultValue);
        }
        std::vector<std::string> children = part.children;
        std::sort(children.begin(), children.end());
        EXPECT_EQ(childrenOf(table), children);
    }
}

TEST(CarParamTables, CreateSetsDefaultsAndOwnersOverWhateverWasThere) {
    // Starting from a filled car gives the defaults something to overwrite; on a new model the
    // zeros would prove little.
    Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
    // Called on the root with no owner. The defaults must reach the parts at each depth and set
    // the owners on the way.
    model->applyDefaults(nullptr);
    EXPECT_EQ(model->owner(), nullptr);
    expectOwnersAreParents(*model);

    const CarChassis& chassis = model->chassis;
    EXPECT_EQ(chassis.aeroRefWindVel, 1.0f);
    EXPECT_EQ(chassis.suspFront.steerTorque, 1000.0f);
    EXPECT_EQ(chassis.suspFront.steerVelocity, 720.0f);
    EXPECT_EQ(chassis.mass, 0);
    EXPECT_EQ(chassis.inertia[2], 0);
    EXPECT_EQ(chassis.suspFront.lockAngle, 0);
    EXPECT_EQ(chassis.suspRear.handBrakeTorque, 0);
    EXPECT_EQ(chassis.suspRear.wheelRight.tire.relaxLat, 0);
    EXPECT_EQ(chassis.suspRear.wheelRight.rim.diameter, 0);
    EXPECT_EQ(model->driveLine.engine.numPoints, 0);
    // The last element is read because a default has to fill the whole array, not just its first
    // value.
    EXPECT_EQ(model->driveLine.engine.pointNTorque[31], 0);
    EXPECT_EQ(model->driveLine.gearbox.ratio[0], 0);
    EXPECT_EQ(model->driveLine.diffFront.ratio, 0);

    Base::RCRef<CarModel> fresh = CarModel::create();
    // The parts point back to their owner without counting a reference. If they did count, the
    // model would hold itself alive and the number would be above 1.
    EXPECT_EQ(fresh->refCount(), 1);
    EXPECT_EQ(fresh->chassis.suspFront.steerVelocity, 720.0f);
    expectOwnersAreParents(*fresh);
}

TEST(CarParamTables, ASecondTreeChangesOnlyWhatItNames) {
    Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
    const CarEngine& engine = model->driveLine.engine;
    // Remembered because the tree below gives two values for an array of 32, so index 2 is the
    // first that has to stay.
    const float rpm2 = engine.pointRPM[2];
    const int32_t width = model->chassis.suspRear.wheelLeft.tire.width;

    applyTree(*model, treeNaming("Chassis/Mass", {floatValue(999)}));
    applyTree(*model, treeNaming("DriveLine/Engine/PointRPM", {floatValue(1), floatValue(2)}));
    EXPECT_EQ(model->chassis.mass, 999);
    EXPECT_EQ(engine.pointRPM[0], 1);
    EXPECT_EQ(engine.pointRPM[1], 2);
    EXPECT_EQ(engine.pointRPM[2], rpm2);
    EXPECT_EQ(model->chassis.suspRear.wheelLeft.tire.width, width);
    // The hatch's own value, where the default is 1. Applying a second tree therefore must not set
    // the defaults again first.
    EXPECT_EQ(model->chassis.aeroRefWindVel, 30);
}

TEST(CarParamTables, ValuesPastAnArrayAreDropped) {
    // Gives each array one value too many and looks at the memory behind it. The surplus value has
    // to be dropped, or it would overwrite the next field of the part.
    struct Case {
        const char* path;
        int32_t given;
        const float* field;
        int32_t length;
        const float* next;  // the field that follows in the part
    };
    Base::RCRef<CarModel> model = CarModel::create();
    CarEngine& engine = model->driveLine.engine;
    CarGearbox& gearbox = model->driveLine.gearbox;
    // The marks of -1 differ from the given values, which start at 1, so the final checks can tell
    // that these two fields were left alone.
    engine.pointNTorque[0] = -1;
    gearbox.inertia[0] = -1;
    // The values given are 1, 2, 3 and so on. With 33 values for 32 places, a write past the end
    // would put 33 into the next field.
    const Case cases[] = {
        {"DriveLine/Engine/PointRPM", 33, engine.pointRPM, 32, engine.pointNTorque},
        {"DriveLine/Gearbox/Ratio", 9, gearbox.ratio, 8, gearbox.inertia},
        {"Chassis/Inertia", 4, model->chassis.inertia, 3, model->chassis.inertiaAngle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Base::VariantList values;
        for (int32_t i = 0; i < c.given; ++i) values.push_back(floatValue(float(i + 1)));
        applyTree(*model, treeNaming(c.path, values));
        for (int32_t i = 0; i < c.length; ++i) EXPECT_EQ(c.field[i], float(i + 1));
        // Compares with the surplus value, which is equal to the number of values given.
        EXPECT_NE(c.next[0], float(c.given));
    }
    EXPECT_EQ(engine.pointNTorque[0], -1);
    EXPECT_EQ(gearbox.inertia[0], -1);
}

TEST(CarParamTables, NumbersOfTheOtherKindAreConvertedAndOtherValuesRefused) {
    Base::RCRef<CarModel> model = CarModel::create();
    // A float goes into a whole-number field and an int into a float field; both have to arrive as
    // the field's own kind.
    applyTree(*model, treeNaming("DriveLine/Engine/NumPoints", {floatValue(8)}));
    applyTree(*model, treeNaming("Chassis/Mass", {intValue(900)}));
    EXPECT_EQ(model->driveLine.engine.numPoints, 8);
    EXPECT_EQ(model->chassis.mass, 900);

    struct Case {
        const char* path;
        Base::Variant value;
        const char* message;
    };
    // A value that cannot be converted is refused, not forced: 1e10 lies beyond the 32-bit range,
    // and NaN has no whole number. In C++ casting either to an int is undefined.
    const Case cases[] = {
        {"Chassis/Mass", Base::stringValue("heavy"),
         "A car parameter takes a number, not a value of tag 4"},
        {"DriveLine/Gearbox/NumGears", floatValue(1e10f),
         "A car parameter takes a whole number, not 1e+10"},
        {"DriveLine/Gearbox/NumGears", floatValue(NAN),
         "A car parameter takes a whole number, not nan"},
    };
    for (const Case& c : cases) {
        try {
            applyTree(*model, treeNaming(c.path, {c.value}));
            ADD_FAILURE() << c.path << ": no error";
        } catch (const Base::Errors::Unknown& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // A refused value leaves its field as it was: 900 from the step above, and 0 from the
    // defaults.
    EXPECT_EQ(model->chassis.mass, 900);
    EXPECT_EQ(model->driveLine.gearbox.numGears, 0);
}

// Disturbs the running state, resets from different nodes and looks at what returned to rest.
// Values worked out for the chassis, such as brakeShare, are not running state and have to
// survive.
TEST(CarParamTables, ResetReachesOnlyTheDriveLineAndTheTyres) {
    Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
    CarDriveLine& line = model->driveLine;
    // Sets values that differ from their state at rest, so that a reset, or the lack of one, can
    // be seen. It runs again before the last reset, because the second one has already cleared the
    // tyres.
    auto disturb = [&] {
        line.gearbox.gear = 3;
        line.shiftState = 2;
        line.engineSpeed = line.clutchSpeed = line.shaftSpeed = 5;
        line.filteredEngineSpeed = line.filteredShaftSpeed = 5;
        for (CarWheel* wheel : model->chassis.wheels())
            wheel->tire.slipLong = wheel->tire.slipLat = 0.3f;
        model->chassis.suspFront.brakeShare = 0.7f;
    };
    auto tyresAtRest = [&] {
        for (CarWheel* wheel : model->chassis.wheels())
            if (wheel->tire.slipLong != 0 || wheel->tire.slipLat != 0) return false;
        return true;
    };

    disturb();
    // With false, the call on the root leaves the gearbox and the tyres below it untouched.
    CarModelNode::resetTree(*model, false);
    EXPECT_EQ(line.gearbox.gear, 3);
    EXPECT_FALSE(tyresAtRest());

    // The tyres lie below the chassis and are reached. The gearbox belongs to the drive line, a
    // separate branch, and keeps gear 3.
    CarModelNode::resetTree(model->chassis, true);
    EXPECT_TRUE(tyresAtRest());
    EXPECT_EQ(line.gearbox.gear, 3);

    disturb();
    CarModelNode::resetTree(*model, true);
    EXPECT_TRUE(tyresAtRest());
    // The factor is 2 * pi / 60, from revolutions per minute to radians per second: 1000 rpm is
    // about 104.7. The engine restarts at idle, while clutch and shaft stand still.
    const float idle = line.engine.idleRPM * 0.1047198f;
    EXPECT_EQ(line.gearbox.gear, 0);
    EXPECT_EQ(line.shiftState, 0);
    EXPECT_EQ(line.clutchSpeed, 0);
    EXPECT_EQ(line.shaftSpeed, 0);
    EXPECT_EQ(line.filteredShaftSpeed, 0);
    EXPECT_EQ(line.engineSpeed, idle);
    EXPECT_EQ(line.filteredEngineSpeed, idle);
    EXPECT_EQ(model->chassis.suspFront.brakeShare, 0.7f);
}

TEST(CarParamTables, ATyreSavesAndLoadsItsSlipStates) {
    CarTire tire;
    tire.slipLong = 0.25f;
    tire.slipLat = -0.5f;
    auto bytes = encodedBytes([&](aostream& out) { tire.saveState(out); });
    // Two floats of four bytes each. The size is checked first because the streams below read this
    // buffer with fixed lengths.
    ASSERT_EQ(bytes.size(), 8u);

    CarTire loaded;
    aimstream in(bytes.data(), 8);
    loaded.loadState(in);
    EXPECT_EQ(loaded.slipLong, 0.25f);
    EXPECT_EQ(loaded.slipLat, -0.5f);

    // A short stream changes neither state.
    aimstream shortIn(bytes.data(), 6);
    CarTire unchanged;
    // Six bytes hold the first float and half of the second. For slipLong to stay 0, both values
    // must be read before either is stored.
    EXPECT_THROW(unchanged.loadState(shortIn), Base::Errors::Unknown);
    EXPECT_EQ(unchanged.slipLong, 0);
}

TEST(CarParamTables, ClonesCopyPartsOrMakeFreshOnes) {
    Base::RCRef<CarModel> model = sampleCarModel(sampleCar("hatch"));
    // Clones a part through its base class and checks that the copy has the same class as the
    // original, so a class that forgot its own clone is noticed. The casts at the calls then give
    // back the concrete type.
    auto cloneOf = [](const CarModelNode& part) {
        Base::RCRef<Base::Object> copy = part.clone();
        EXPECT_EQ(copy->getClassInfo(), part.getClassInfo());
        return Base::dynamicRefCast<CarModelNode>(copy);
    };
    // Copies.
    const float maxTorque = model->driveLine.engine.maxTorque;
    CarWheel& wheel = model->chassis.suspFront.wheelLeft;
    // These three must not be zero, because a fresh part holds zeros and would otherwise pass for
    // a copy.
    ASSERT_GT(maxTorque, 0);
    ASSERT_GT(wheel.tire.width, 0);
    ASSERT_GT(wheel.rim.diameter, 0);
    EXPECT_EQ(Base::dynamicRefCast<CarEngine>(cloneOf(model->driveLine.engine))->maxTorque,
              maxTorque);
    EXPECT_EQ(Base::dynamicRefCast<CarTire>(cloneOf(wheel.tire))->width, wheel.tire.width);
    EXPECT_EQ(Base::dynamicRefCast<CarRim>(cloneOf(wheel.rim))->diameter, wheel.rim.diameter);
    // Fresh parts.
    EXPECT_EQ(Base::dynamicRefCast<CarChassis>(cloneOf(model->chassis))->mass, 0);
    // A fresh part holds the defaults instead of the original's values. The wheel shows this for
    // its embedded parts too: its rim has a diameter of 0, though the original's was checked to be
    // above 0.
    EXPECT_EQ(Base::dynamicRefCast<CarSuspFront>(cloneOf(model->chassis.suspFront))->lockAngle, 0);
    EXPECT_EQ(Base::dynamicRefCast<CarWheel>(cloneOf(wheel))->rim.diameter, 0);

    // Set by hand, as no world is used here to link the wheels. The clone must not take the
    // pointer over, since it leads into the chassis of the original model.
    model->driveLine.drivenLeft = &model->chassis.suspRear.wheelLeft;
    auto line = Base::dynamicRefCast<CarDriveLine>(cloneOf(model->driveLine));
    EXPECT_EQ(line->gearbox.ratio[2], model->driveLine.gearbox.ratio[2]);
    EXPECT_EQ(line->drivenLeft, nullptr);

    // Empty handlers are enough, because the test compares the address and calls none of them.
    struct Listener : ICarModelListener {
        void onClutchOpened() override {}
        void onGearEngaged() override {}
        void onImpact(PhysBody*, PhysBody*, const GeomContact&) override {}
    } listener;
    model->listener = &listener;
    auto copy = Base::dynamicRefCast<CarModel>(cloneOf(*model));
    // The listener is shared: the copy points to the same object.
    EXPECT_EQ(copy->listener, &listener);
    // The model's clone follows its parts: the drive line comes over with its values, while the
    // chassis is new. That is why aeroRefWindVel below is the default 1 and not the hatch's 30.
    EXPECT_EQ(copy->driveLine.engine.maxTorque, maxTorque);
    EXPECT_EQ(copy->driveLine.drivenLeft, nullptr);
    EXPECT_EQ(copy->chassis.mass, 0);
    EXPECT_EQ(copy->chassis.aeroRefWindVel, 1.0f);
    // The copied drive line must belong to the new model, although its values came from a part
    // owned by the old one.
    expectOwnersAreParents(*copy);
}
