#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"
#include "car/CarSampleDrive.h"
#include "game/Level.h"
#include "game/ObjManager.h"
#include "game/SimpleObj.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "physics/GeomBox.h"
#include "platform/VirtualKeys.h"
#include "tools/play/PropRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace {

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = 3.14159265f / 180;

struct PropApproach {
    const char* name;
    const char* type;  // the placement's tag
    float angle;       // of the hatch's heading to the way straight across the street, radians
};

void PrintTo(const PropApproach& approach, std::ostream* out) { *out << approach.name; }

// Every prop of the sample that stands, head on and at 30 degrees.
const PropApproach approaches[] = {{"Kiosk", "propKiosk", 0},
                                   {"KioskAt30Degrees", "propKiosk", 30 * degrees},
                                   {"Bench", "propBench", 0},
                                   {"BenchAt30Degrees", "propBench", 30 * degrees},
                                   {"Lamp", "propLamp", 0},
                                   {"LampAt30Degrees", "propLamp", 30 * degrees}};

// The hatch on the sample city's streets, alone: the traffic gone and the pedestrians stopped.
class StandingPropContact : public CarSampleDrive,
                            public testing::WithParamInterface<PropApproach> {
protected:
    StandingPropContact() {
        AIBubble* traffic = AIBubble::instance();
        traffic->active = false;
        const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
        for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
        objects = entity<ObjManager>("glob\\objManager");
        if (objects) objects->disable();
        testing::internal::CaptureStderr();
    }
    // ODE's mark of bodies deep inside each other.
    void TearDown() override {
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("LCP internal error"),
                  std::string::npos);
    }

    // Throttled up to 20 km/h and held there at what is shown, from where the hatch stands: the
    // hatch stops at it or glances off, its body never more than a few centimetres into it as it
    // is drawn; reversing takes it back out.
    void expectStopsOrGlancesOffAndBacksAwayFree(GeomBSP& shown) {
        const auto drive = [&] {
            if (speed() < 20 * kmh) input.keysDown = {VirtualKey::Up};
            else input.keysDown.clear();
            application->update(frameTime);
        };
        float topSpeed = 0, contactSpeed = 0, deepest = 0;
        for (int32_t i = 0; i < 8 / frameTime && (deepest = depthInto(*car->bodyBox, shown)) == 0;
             ++i) {
            contactSpeed = speed();
            topSpeed = std::max(topSpeed, contactSpeed);
            drive();
        }
        ASSERT_GT(deepest, 0) << "never reached";
        EXPECT_GT(topSpeed, 19 * kmh);
        // The kerb before a prop on the pavement takes some of it.
        EXPECT_GT(contactSpeed, 15 * kmh);
        for (int32_t i = 0; i < 3 / frameTime; ++i) {
            drive();
            deepest = std::max(deepest, depthInto(*car->bodyBox, shown));
        }
        // The step that first finds the contact may carry the body its travel at 20 km/h, 6 cm, in.
        EXPECT_LT(deepest, 0.1f);
        EXPECT_GT(rowOf(car->getTransform().toMatrix4(), 1).y, 0.95f);

        input.keysDown = {VirtualKey::Down};
        for (int32_t i = 0; i < 5 / frameTime && speed() > 0.2f; ++i) application->update(frameTime);
        const Vector3 stopped = car->getTransform().translation;
        this->run(2);
        const Vector3 backed = car->getTransform().translation - stopped;
        EXPECT_GT(std::hypot(backed.x, backed.z), 1) << "held after reversing for 2 s";
    }

    ObjManager* objects = nullptr;
};

// A kiosk, a bench or a lamp from across its street, head on or at 30 degrees.
TEST_P(StandingPropContact, TheHatchStopsOrGlancesOffAndBacksAwayFree) {
    const PropApproach& approach = GetParam();
    const std::optional<PropRun> run =
        propRun(approach.type, approach.angle, start.translation, car->getBounds().halfExtents);
    ASSERT_TRUE(run) << "no " << approach.type << " beside a straight stretch";
    ASSERT_TRUE(objects);
    SimpleObj* prop = placedObject(*objects, run->prop);
    ASSERT_TRUE(prop) << "no " << approach.type << " at its placement";
    car->setTransform(run->car);
    this->run(0.5f);  // the camera comes after the hatch
    // The level has loaded what the view from there wants: its kerbs and props are there.
    Level::live()->updateLod(rowOf(camera->matrix, 3), true);
    std::optional<GeomBSP> shown = shownModel(*prop);
    ASSERT_TRUE(shown);
    expectStopsOrGlancesOffAndBacksAwayFree(*shown);
}

// The lit sign box on the start street, a kiosk to a driver, driven at from the start.
TEST_F(StandingPropContact, TheHatchStopsAtTheSignBoxAndBacksAwayFree) {
    const auto box = Base::dynamicRefCast<Node::ITransform>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\signBox"))));
    ASSERT_TRUE(box);
    std::optional<GeomBSP> shown = shownModel(box);
    ASSERT_TRUE(shown);
    const Vector3 to = box->getTransform(Node::SpaceWorld).translation - start.translation;
    ::Transform atBox = start;
    atBox.setRotationY(std::atan2(to.x, to.z));
    car->setTransform(atBox);
    Level::live()->updateLod(start.translation, true);
    expectStopsOrGlancesOffAndBacksAwayFree(*shown);
}

INSTANTIATE_TEST_SUITE_P(Props, StandingPropContact, testing::ValuesIn(approaches),
                         [](const testing::TestParamInfo<PropApproach>& info) {
                             return std::string(info.param.name);
                         });

// The table above holds every type of prop that the sample places standing (a SimpleObj).
TEST(StandingProps, EveryStandingTypeThatIsPlacedIsInTheContactTable) {
    Formats::EntityDataDesc data;
    Builder::addSampleObjects(data);
    std::set<std::string> standing;
    for (const auto& group : Builder::objectPlacementScene(Builder::CityPlan::chosen()).children)
        for (const auto& node : group.children)
            for (const Formats::EntityTypeDesc& type : data.types)
                if (type.typeName == node.tag && type.className == "SimpleObj")
                    standing.insert(node.tag);
    std::set<std::string> rows;
    for (const PropApproach& approach : approaches) rows.insert(approach.type);
    EXPECT_EQ(standing, rows);
}

}  // namespace
