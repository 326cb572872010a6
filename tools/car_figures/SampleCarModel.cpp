/*
 * Builds a car model from a sample's description: its parameters pass through their byte format,
 * then the axle geometry is set from the wheel centres.
 */
#include "car_figures/SampleCarModel.h"

#include "core/base/Streams.h"

#include <cstdint>
#include <vector>

Base::RCRef<ParamTree> readParamTree(const ParamTreeEntry& root) {
    // The first pass only counts the bytes, so that the second fills a buffer of exactly that
    // size.
    aocstream counter;
    writeParamTree(counter, root);
    std::vector<uint8_t> bytes(size_t(counter.tell()));
    aomstream out(bytes.data(), int32_t(bytes.size()));
    writeParamTree(out, root);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    Base::RCRef<ParamTree> tree(new ParamTree);
    tree->read(in);
    return tree;
}

Base::RCRef<CarModel> sampleCarModel(const Builder::SampleCar& car) {
    Base::RCRef<CarModel> model = CarModel::create();
    const Base::RCRef<ParamTree> tree = readParamTree(car.phys);
    model->apply(*tree, tree->root(), false);
    const auto& w = car.wheels;
    CarChassis& chassis = model->chassis;
    chassis.suspFront.track = w[1].x - w[0].x;
    chassis.suspFront.hubHeight = (w[0].y + w[1].y) / 2;
    chassis.suspFront.axleDistance = (w[0].z + w[1].z) / 2;
    chassis.suspRear.track = w[3].x - w[2].x;
    chassis.suspRear.hubHeight = (w[2].y + w[3].y) / 2;
    // Rear wheels lie at negative z, so the sign makes the distance positive: axles at 1.3 and
    // -1.4 give a wheelbase of 2.7.
    chassis.suspRear.axleDistance = -(w[2].z + w[3].z) / 2;
    chassis.wheelbase = chassis.suspFront.axleDistance + chassis.suspRear.axleDistance;
    return model;
}
