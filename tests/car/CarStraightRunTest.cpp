#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarChassis.h"
#include "car/CarController.h"
#include "car/CarSampleDrive.h"
#include "car/CarWheel.h"
#include "game/Level.h"
#include "physics/PhysEvents.h"
#include "platform/VirtualKeys.h"
#include "tools/play/StraightPlaces.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>
#include <string>

namespace {

constexpr float degrees = 0.0174533f;

// Where a straight run starts, heading east (+x): on the sample city's south
// ring, in its lane, on the road with the car's side 5 cm from the kerb, on its
// outer pavement or with one side up that kerb; or 1 m from the longest wall
// that faces open ground.
enum class Place { Lane, AlongTheKerb, Pavement, BesideWall, UpTheKerb };
// What the player does: Up held throughout; Up up to 20 km/h, then no key; Left
// tapped for 0.5 s standing, then Up held; a steering key tapped at 20 km/h,
// then no key; Up held with a pad plugged in whose sticks rest a little off
// centre, as worn ones do. After a tap the line is the one the car took once
// its wheels were straight again.
enum class Drive { Throttle, Coast, TapThenThrottle, TapWhileRolling, PadAtRest };

struct StraightRun {
    Place place;
    Drive drive;
    float headingLimit;  // degrees
    float lineLimit;     // m
};

const char* nameOf(Place place) {
    switch (place) {
        case Place::Lane:
            return "lane";
        case Place::AlongTheKerb:
            return "along the kerb";
        case Place::Pavement:
            return "pavement";
        case Place::BesideWall:
            return "beside a wall";
        case Place::UpTheKerb:
            return "one side up the kerb";
    }
    return "";
}

const char* nameOf(Drive drive) {
    switch (drive) {
        case Drive::Throttle:
            return "throttle";
        case Drive::Coast:
            return "coasting from 20 km/h";
        case Drive::TapThenThrottle:
            return "a tap, then throttle";
        case Drive::TapWhileRolling:
            return "a tap at 20 km/h, then coasting";
        case Drive::PadAtRest:
            return "throttle, a pad's sticks at rest off centre";
    }
    return "";
}

float headingOf(const ::Transform& t) {
    const Vector3 forward = rowOf(t.toMatrix4(), 2);
    return std::atan2(forward.x, forward.z);
}

// The turn from one heading to another, radians in [-pi, pi].
float turnBetween(float from, float to) {
    return std::remainder(to - from, 2 * std::numbers::pi_v<float>);
}

// What the car's body has touched: a run that meets a prop, a wall or the kerb's face with it has
// been stopped or turned by it.
class BodyTouches : public Base::RCObject {
public:
    void onContact(Base::RCRef<Base::Event>&) { ++count; }
    Base::EventHandler handler() { return Base::EventHandler::of<&BodyTouches::onContact>(this); }

    int32_t count = 0;
};

class CarStraightRun : public CarSampleDrive, public testing::WithParamInterface<StraightRun> {
protected:
    CarStraightRun() {
        car->model->chassis.body.addListener(EventPhysCollideContact::staticClassInfo(),
                                             touches->handler());
    }
    ~CarStraightRun() override {
        car->model->chassis.body.removeListener(EventPhysCollideContact::staticClassInfo(),
                                                touches->handler());
    }

    // The car set down on the ground point heading east, the traffic gone, the
    // level's detail (which holds the kerbs) loaded round it, and a second to
    // settle on its wheels.
    void place(const Vector2& at, float groundHeight) {
        if (AIBubble* traffic = AIBubble::instance()) {
            traffic->active = false;
            const std::list<AIAmbientCar*> driving = traffic->agents.activeCars;
            for (AIAmbientCar* ambient : driving) traffic->agents.ReleaseCar(ambient, false);
        }
        ::Transform placed;
        placed.setRotationY(east);
        placed.translation = {at.x, start.translation.y + groundHeight, at.y};
        placed.flags |= ::Transform::Translated;
        car->setTransform(placed);
        loadDetail();
        run(1);
        touches->count = 0;
    }

    void loadDetail() { Level::live()->updateLod(car->getTransform().translation, true); }

    void hold(int32_t key, bool down) {
        if (down)
            input.keysDown.insert(key);
        else
            input.keysDown.erase(key);
    }

    // The line from here on: the car's heading and place now, and how far along it the place
    // lasts.
    void mark() {
        const ::Transform& t = car->getTransform();
        heading = headingOf(t);
        line = {t.translation.x, t.translation.z};
        reach = (placeEnd - line).dot({std::sin(heading), std::cos(heading)});
        worstHeading = worstLine = 0;
    }

    // Frames for that long, keeping the worst turn from the marked heading and the
    // worst distance from the marked line, and whether the car has gone more than
    // `reach` metres along the line.
    void drive(float seconds) {
        for (int32_t i = int32_t(seconds / frameTime + 0.5f); i > 0; --i) {
            if (i % 30 == 0) loadDetail();
            application->update(frameTime);
            const ::Transform& t = car->getTransform();
            const Vector2 way{t.translation.x - line.x, t.translation.z - line.y};
            const Vector2 along{std::sin(heading), std::cos(heading)};
            if (way.dot(along) > reach) ranOut = true;
            worstHeading =
                std::max(worstHeading, std::fabs(turnBetween(heading, headingOf(t))) / degrees);
            worstLine = std::max(worstLine, std::fabs(way.x * along.y - way.y * along.x));
        }
    }

    void throttleTo(float kmh) {
        hold(VirtualKey::Up, true);
        for (int32_t i = 0; i < 600 && speed() < kmh / 3.6f; ++i) drive(frameTime);
        hold(VirtualKey::Up, false);
    }

    // A steering key held for that long, then released; the wheels back straight
    // after 0.5 s.
    void tap(int32_t key, float seconds) {
        hold(key, true);
        drive(seconds);
        hold(key, false);
        drive(0.5f);
        EXPECT_EQ(car->controller->getSteer(), 0);
        for (CarWheel* wheel : car->model->chassis.wheels())
            EXPECT_LT(std::fabs(wheel->joint->getSteerAngle()), 0.2f * degrees);
    }

    const float east = std::atan2(1.0f, 0.0f);
    float heading = east;
    Vector2 line;
    Vector2 placeEnd{1e9f, 0};  // the car's centre stays west of it
    float reach = 0;             // m along the line the place lasts
    float worstHeading = 0, worstLine = 0;
    bool ranOut = false;  // past the place's end
    Base::RCRef<BodyTouches> touches{new BodyTouches};
};

TEST_P(CarStraightRun, NoSteeringKeyKeepsTheHeadingAndTheLine) {
    ASSERT_TRUE(car);
    const StraightRun& r = GetParam();
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Builder::CityStreet& ring = southmostStreet(plan);
    const float kerb = ring.from.y - ring.width / 2;  // the ring's outer kerb
    const float from = ring.from.x + 3 * ring.width;
    const Extents bounds = car->getBounds();
    const float halfWidth = bounds.halfExtents.x;
    const float halfLength = bounds.halfExtents.z;
    switch (r.place) {
        case Place::Lane:
            place({from, ring.from.y - ring.width / 4}, 0);
            break;
        case Place::AlongTheKerb:
            place({from, kerb + halfWidth + 0.05f}, 0);
            break;
        case Place::BesideWall: {
            // Every front along a street has props on the pavement before it: the longest
            // wall that nothing stands before, on the open ground at kerb height.
            const float margin = 0.5f;
            const Stretch wall =
                openGroundWalls(plan, 1 + halfWidth, halfWidth + r.lineLimit + margin).front();
            ASSERT_GT(wall.length, 30);
            placeEnd = {wall.eastX() - halfLength - margin, wall.west.y};
            place({wall.west.x + halfLength + margin, wall.west.y}, Builder::CityPlan::kerbHeight);
            break;
        }
        case Place::Pavement:
        case Place::UpTheKerb: {
            // The props stand on the pavement: the run keeps to a stretch where none stands,
            // nor a crate or a barrel lies, within the car's half width and the line's limit.
            const float z =
                r.place == Place::Pavement ? kerb - Builder::CityPlan::pavementWidth / 2 : kerb;
            const float margin = 0.5f;
            float length = 0;
            const float west =
                longestClearStretch(plan, z, halfWidth + r.lineLimit + margin, from,
                                    std::max(ring.from.x, ring.to.x) - 3 * ring.width, length,
                                    true);
            ASSERT_GT(length, 30);
            placeEnd = {west + length - halfLength - margin, z};
            place({west + halfLength + margin, z}, Builder::CityPlan::kerbHeight);
            break;
        }
    }
    mark();
    const Vector2 setOff = line;
    switch (r.drive) {
        case Drive::Throttle:
            hold(VirtualKey::Up, true);
            drive(10);
            break;
        case Drive::Coast:
            throttleTo(20);
            drive(10);
            break;
        case Drive::TapThenThrottle:
            tap(VirtualKey::Left, 0.5f);
            mark();
            hold(VirtualKey::Up, true);
            drive(10);
            break;
        case Drive::TapWhileRolling:
            // Away from the kerb on the pavement; towards the centre line on the road.
            throttleTo(20);
            tap(r.place == Place::Lane || r.place == Place::AlongTheKerb ? VirtualKey::Left
                                                                         : VirtualKey::Right,
                0.3f);
            mark();
            drive(10);
            break;
        case Drive::PadAtRest:
            // 6 % of the travel to the right, and towards the brake.
            input.joystick.present = true;
            input.joystick.axes[0] = 60;
            input.joystick.axes[1] = 60;
            hold(VirtualKey::Up, true);
            drive(10);
            break;
    }
    EXPECT_LT(worstHeading, r.headingLimit) << nameOf(r.place) << ", " << nameOf(r.drive);
    EXPECT_LT(worstLine, r.lineLimit) << nameOf(r.place) << ", " << nameOf(r.drive);
    EXPECT_FALSE(ranOut) << nameOf(r.place) << ", " << nameOf(r.drive)
                         << ": ran past the end of its place within 10 s";
    const Vector3 at = car->getTransform().translation;
    EXPECT_GT((Vector2{at.x, at.z} - setOff).length(), 20)
        << nameOf(r.place) << ", " << nameOf(r.drive) << ": stood still";
    EXPECT_EQ(touches->count, 0) << nameOf(r.place) << ", " << nameOf(r.drive)
                                 << ": the body met something";
}

std::vector<StraightRun> straightRuns() {
    std::vector<StraightRun> runs;
    for (Place place :
         {Place::Lane, Place::AlongTheKerb, Place::Pavement, Place::BesideWall, Place::UpTheKerb}) {
        const bool straddling = place == Place::UpTheKerb;
        for (Drive drive :
             {Drive::Throttle, Drive::Coast, Drive::TapThenThrottle, Drive::TapWhileRolling})
            runs.push_back({place, drive, straddling ? 5.0f : 2.0f, straddling ? 1.0f : 0.3f});
    }
    runs.push_back({Place::Lane, Drive::PadAtRest, 2, 0.3f});
    return runs;
}

// Test names such as "BesideAWall_Coasting".
std::string runName(const testing::TestParamInfo<StraightRun>& info) {
    static const char* places[] = {"OnALane", "AlongTheKerb", "OnAPavement", "BesideAWall",
                                   "OneSideUpTheKerb"};
    static const char* drives[] = {"Throttle", "Coasting", "TapThenThrottle", "TapWhileRolling",
                                   "PadSticksAtRest"};
    return std::string(places[int(info.param.place)]) + "_" + drives[int(info.param.drive)];
}

INSTANTIATE_TEST_SUITE_P(SampleCity, CarStraightRun, testing::ValuesIn(straightRuns()), runName);

}  // namespace
