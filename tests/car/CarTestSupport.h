/*
 * Small helpers shared by the car tests. A parameter tree naming one value is built from a
 * slash-separated path and applied to a car model, and a sample car is looked up by name, with an
 * exception when there is none.
 */
#pragma once

#include "builder/SampleCars.h"
#include "car/CarModel.h"
#include "car_figures/SampleCarModel.h"
#include "core/base/ParamTree.h"
#include "formats/ParamTreeWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
    // The test decrements i before the body runs, so three names wrap in names[1] and then
    // names[0], from the inside out. A single name skips the loop.
    for (size_t i = names.size() - 1; i-- > 0;)
        entry = ParamTreeEntry::group(names[i], {std::move(entry)});
    return ParamTreeEntry::group("phys", {std::move(entry)});
}

inline const Builder::SampleCar& sampleCar(const std::string& name) {
    for (const Builder::SampleCar& car : Builder::sampleCars())
        if (car.name == name) return car;
    throw std::runtime_error("no sample car " + name);
}
