/*
 * Gives CarDifferential its named parameters, Lock, Ratio and Inertia, in a table built once on
 * first use and chained to the CarModelNode table.
 */
#include "car/CarDifferential.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarDifferential, "CarDifferential", CarModelNode)

const ParamTable& CarDifferential::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarDifferential", &CarModelNode::paramTable(),
        {param<&CarDifferential::lock>("Lock"), param<&CarDifferential::ratio>("Ratio"),
         param<&CarDifferential::inertia>("Inertia")},
        {});
    return table;
}
