/*
 * Checks how a ParamTree is applied to a tree of ParamNode objects through their ParamTable
 * descriptions. The test parts have setters that change no field: they append a line to the shared
 * list calls, and the tests compare that list with the expected text, which pins the order as well
 * as the values. Trees are written to bytes and read back first, so the nodes see what a real read
 * yields. The list is global, so the fixture empties it before each test, and some tests empty it
 * again between steps.
 */
#include "core/base/ClassRegistry.h"
#include "core/base/ParamNode.h"
#include "core/base/Streams.h"
#include "formats/ParamTreeWriter.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

using Base::Variant;

using Base::floatValue;

namespace {

// Every setter and build call, in order, as "<node>.<param>[<index>]=<value>" and "<node>.build".
std::vector<std::string> calls;

// A small car of parts: TestPart is the common base with "Mass"; a TestCar has three "Gears" and
// a "Wheel", and a "Spare" slot whose getter finds no wheel.
class TestPart : public ParamNode {
public:
    explicit TestPart(std::string label) : label(std::move(label)) {}
    const ParamTable& getParamTable() const override { return table(); }
    void build() override { calls.push_back(label + ".build"); }

    // Setters receive the base ParamNode, so the cast is valid only for nodes derived from
    // TestPart. The label comes from the object itself, which is how an inherited "Mass" set on
    // the wheel is logged as "wheel.Mass".
    static void record(ParamNode& node, const char* param, const Variant& value, int32_t index) {
        calls.push_back(static_cast<TestPart&>(node).label + "." + param + "[" +
                        std::to_string(index) + "]=" + std::to_string(value.asFloat()));
    }

    // Built on first use. A derived table passes &TestPart::table() to its constructor, so the
    // parent is complete before the child points at it. A parameter entry holds the name, the
    // setter, the number of values and the default.
    static const ParamTable& table() {
        static const ParamTable table("TestPart", nullptr,
                                      {{Base::Name("Mass"),
                                        [](ParamNode& n, const Variant& v, int32_t i) {
                                            record(n, "Mass", v, i);
                                        },
                                        1, floatValue(1)}},
                                      {});
        return table;
    }

    std::string label;
};

class TestWheel : public TestPart {
public:
    TestWheel() : TestPart("wheel") {}
    const ParamTable& getParamTable() const override { return table(); }

    static const ParamTable& table() {
        static const ParamTable table(
            "TestWheel", &TestPart::table(),
            {{Base::Name("Radius"),
              [](ParamNode& n, const Variant& v, int32_t i) { record(n, "Radius", v, i); }, 1,
              floatValue(0.5f)}},
            {});
        return table;
    }
};

// Its child getters return a pointer to the wheel member, which lives and dies with the car, or
// null for "Spare".
class TestCar : public TestPart {
public:
    TestCar() : TestPart("car") {}
    const ParamTable& getParamTable() const override { return table(); }

    static const ParamTable& table() {
        static const ParamTable table(
            "TestCar", &TestPart::table(),
            {{Base::Name("Gears"),
              [](ParamNode& n, const Variant& v, int32_t i) { record(n, "Gears", v, i); }, 3,
              floatValue(2)}},
            {{Base::Name("Wheel"),
              [](ParamNode& n) -> ParamNode* { return &static_cast<TestCar&>(n).wheel; }},
             {Base::Name("Spare"), [](ParamNode&) -> ParamNode* { return nullptr; }}});
        return table;
    }

    TestWheel wheel;
};

// The returned tree is used after the bytes and the stream are gone, so it must hold its own data.
ParamTree readTree(const ParamTreeEntry& root) {
    auto bytes = encodedBytes([&](aostream& out) { writeParamTree(out, root); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    ParamTree tree;
    tree.read(in);
    return tree;
}

class ParamNodeTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

}  // namespace

TEST_F(ParamNodeTest, ApplyReachesEveryLeafAndBuildsChildrenBeforeParents) {
    ParamTree tree = readTree(ParamTreeEntry::group(
        "phys",
        {ParamTreeEntry::param("Mass", {floatValue(900)}),
         ParamTreeEntry::param("Gears", {floatValue(-3), floatValue(0), floatValue(4)}),
         ParamTreeEntry::group("Wheel", {ParamTreeEntry::param("Radius", {floatValue(0.25f)})})}));
    TestCar car;
    car.apply(tree, tree.root(), true);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "car.Mass[0]=900.000000", "car.Gears[0]=-3.000000",
                         "car.Gears[1]=0.000000", "car.Gears[2]=4.000000",
                         "wheel.Radius[0]=0.250000", "wheel.build", "car.build"}));

    calls.clear();
    // Five calls are the seven above less the two builds.
    car.apply(tree, tree.root(), false);
    EXPECT_EQ(calls.size(), 5u);  // the same setters, no build
}

TEST_F(ParamNodeTest, UnknownNamesAndMissingChildrenAreSkipped) {
    // Each entry but the last must be passed over: an unknown parameter, an unknown group, a child
    // whose getter returns null, and a parameter bearing the name of a child. The masses 5 and 6
    // would appear in calls if the contents of a skipped group were applied to the car.
    ParamTree tree = readTree(ParamTreeEntry::group(
        "phys", {ParamTreeEntry::param("Colour", {floatValue(1)}),
                 ParamTreeEntry::group("Trailer", {ParamTreeEntry::param("Mass", {floatValue(5)})}),
                 ParamTreeEntry::group("Spare", {ParamTreeEntry::param("Mass", {floatValue(6)})}),
                 ParamTreeEntry::param("Wheel", {}),
                 ParamTreeEntry::param("Mass", {floatValue(7)})}));
    TestCar car;
    car.apply(tree, tree.root(), false);
    EXPECT_EQ(calls, std::vector<std::string>{"car.Mass[0]=7.000000"});
}

TEST_F(ParamNodeTest, DefaultsReachEveryIndexOfEveryParameterAndSetOwners) {
    TestCar car;
    // The defaults also go down into the wheel, whose owner becomes the car, and no build is
    // called. "Gears" has one default, 2, that is repeated for its three indexes.
    car.applyDefaults(nullptr);
    EXPECT_EQ(car.owner(), nullptr);
    EXPECT_EQ(car.wheel.owner(), &car);
    std::sort(calls.begin(), calls.end());  // table order follows name identity, not text
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "car.Gears[0]=2.000000", "car.Gears[1]=2.000000",
                         "car.Gears[2]=2.000000", "car.Mass[0]=1.000000",
                         "wheel.Mass[0]=1.000000", "wheel.Radius[0]=0.500000"}));
}

TEST_F(ParamNodeTest, SetParamCallsTheSetterOncePerValue) {
    TestCar car;
    const Variant three[] = {floatValue(1), floatValue(2), floatValue(3)};
    // A parameter with a count of 1 takes the first value and ignores the other two, whereas
    // "Gears" below gets a call for each value given.
    EXPECT_TRUE(car.setParam(Base::Name("Mass"), three));
    EXPECT_EQ(calls, std::vector<std::string>{"car.Mass[0]=1.000000"});

    calls.clear();
    EXPECT_TRUE(car.setParam(Base::Name("Gears"), std::span(three, 2)));
    EXPECT_EQ(calls, (std::vector<std::string>{"car.Gears[0]=1.000000", "car.Gears[1]=2.000000"}));

    // "Wheel" names a child, not a parameter, so the lookup fails.
    EXPECT_FALSE(car.setParam(Base::Name("Wheel"), three));

    // More values than the count still reach the setter, which guards its own field.
    calls.clear();
    const Variant four[] = {floatValue(1), floatValue(2), floatValue(3), floatValue(4)};
    EXPECT_TRUE(car.setParam(Base::Name("Gears"), four));
    EXPECT_EQ(calls, (std::vector<std::string>{"car.Gears[0]=1.000000", "car.Gears[1]=2.000000",
                                               "car.Gears[2]=3.000000", "car.Gears[3]=4.000000"}));
}

TEST_F(ParamNodeTest, TablesLookUpThroughTheirParentsAndStepOwnEntriesFirst) {
    const ParamTable& table = TestCar::table();
    const ParamDesc* mass = table.findParam(Base::Name("Mass"));
    ASSERT_NE(mass, nullptr);
    // Same pointer, not just an equal entry: the parent's descriptor is found, not copied into the
    // derived table.
    EXPECT_EQ(mass, TestPart::table().findParam(Base::Name("Mass")));
    EXPECT_EQ(table.findParam(Base::Name("Radius")), nullptr);
    EXPECT_EQ(table.findChild(Base::Name("Mass")), nullptr);
    ASSERT_NE(table.findChild(Base::Name("Spare")), nullptr);

    // paramAt() takes the index by reference and moves it on. Starting from 0, the car's own
    // "Gears" and then the inherited "Mass" leave it at 2; a miss returns null and does not move
    // it.
    int32_t index = 0;
    EXPECT_STREQ(table.paramAt(index)->name.c_str(), "Gears");
    EXPECT_EQ(table.paramAt(index), mass);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(table.paramAt(index), nullptr);
    EXPECT_EQ(index, 2);
    // The car has two children and its parent has none, so 2 is just past the end.
    index = 2;
    EXPECT_EQ(table.childAt(index), nullptr);
}

TEST(ParamNode, IsRegisteredAsAnAbstractRootClass) {
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name("ParamNode"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getBase(), nullptr);
    EXPECT_FALSE(info->createInstance());
}
