#include "builder/SampleCars.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The entry at a path such as "Chassis/SuspFront/WheelLeft/Tire/Height" under the tree's root.
const ParamTreeEntry& entryAt(const ParamTreeEntry& root, const std::string& path) {
    const ParamTreeEntry* entry = &root;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
        const ParamTreeEntry* parent = entry;
        for (const ParamTreeEntry& child : parent->children)
            if (child.name == name) entry = &child;
        if (entry == parent) throw std::runtime_error("no entry " + path);
    }
    return *entry;
}

int32_t wholeAt(const ParamTreeEntry& root, const std::string& path) {
    return entryAt(root, path).values.at(0).asInt();
}

}  // namespace

// The game reads road speed as the driven wheels' spin times 0.3 m: the speedometer, the
// speeding fine, the fares and the motion output are only true on wheels of about that radius.
TEST(SampleCars, EveryWheelIsOfTheRadiusTheSpeedReadingAssumes) {
    for (const Builder::SampleCar& car : Builder::sampleCars()) {
        SCOPED_TRACE(car.name);
        EXPECT_GE(car.wheelRadius, 0.29f);
        EXPECT_LE(car.wheelRadius, 0.31f);
        for (const char* wheel : {"SuspFront/WheelLeft", "SuspFront/WheelRight",
                                  "SuspRear/WheelLeft", "SuspRear/WheelRight"}) {
            const std::string path = std::string("Chassis/") + wheel;
            const float tyre = float(wholeAt(car.phys, path + "/Tire/Height")) * 0.001f;
            const float rim = float(wholeAt(car.phys, path + "/Rim/Diameter")) * 0.0127f;
            EXPECT_FLOAT_EQ(tyre + rim, car.wheelRadius) << wheel;
        }
        // Hubs at the wheel radius above the ground, which lies comHeight below the origin.
        for (const Vector3& hub : car.wheels)
            EXPECT_FLOAT_EQ(hub.y + car.comHeight, car.wheelRadius);
    }
}
