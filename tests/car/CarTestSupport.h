#pragma once

#include "builder/SampleCars.h"
#include "car/CarModel.h"
#include "core/base/ParamTree.h"
#include "core/base/Streams.h"
#include "formats/ParamTreeWriter.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A parameter tree as the car entity reads it from its "phys" property.
inline Base::RCRef<ParamTree> readParamTree(const ParamTreeEntry& root) {
    auto bytes = encodedBytes([&](aostream& out) { writeParamTree(out, root); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    Base::RCRef<ParamTree> tree(new ParamTree);
    tree->read(in);
    return tree;
}

inline void applyTree(CarModel& model, const ParamTreeEntry& root) {
    Base::RCRef<ParamTree> tree = readParamTree(root);
    model.applyParams(*tree, tree->root(), false);
}

// A tree that names one parameter by its path, such as "Chassis/SuspFront/LockAngle".
inline ParamTreeEntry treeNaming(const std::string& path, Base::VariantList values) {
    std::vector<std::string> names;
    std::istringstream parts(path);
    for (std::string name; std::getline(parts, name, '/');) names.push_back(name);
    ParamTreeEntry entry = ParamTreeEntry::param(names.back(), std::move(values));
    for (size_t i = names.size() - 1; i-- > 0;)
        entry = ParamTreeEntry::group(names[i], {std::move(entry)});
    return ParamTreeEntry::group("phys", {std::move(entry)});
}

inline const Builder::SampleCar& sampleCar(const std::string& name) {
    for (const Builder::SampleCar& car : Builder::sampleCars())
        if (car.name == name) return car;
    throw std::runtime_error("no sample car " + name);
}

// The axle geometry the car entity measures on its scene, from the sample's wheel centres.
inline void setAxleGeometry(CarModel& model, const Builder::SampleCar& car) {
    const auto& w = car.wheels;
    CarChassis& chassis = model.chassis;
    chassis.suspFront.track = w[1].x - w[0].x;
    chassis.suspFront.hubHeight = (w[0].y + w[1].y) / 2;
    chassis.suspFront.axleDistance = (w[0].z + w[1].z) / 2;
    chassis.suspRear.track = w[3].x - w[2].x;
    chassis.suspRear.hubHeight = (w[2].y + w[3].y) / 2;
    chassis.suspRear.axleDistance = -(w[2].z + w[3].z) / 2;
    chassis.wheelbase = chassis.suspFront.axleDistance + chassis.suspRear.axleDistance;
}

// A model with a sample car's parameters and geometry, not yet in a world.
inline Base::RCRef<CarModel> sampleModel(const Builder::SampleCar& car) {
    Base::RCRef<CarModel> model = CarModel::create();
    applyTree(*model, car.phys);
    setAxleGeometry(*model, car);
    return model;
}
