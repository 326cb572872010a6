/*
 * Gives CarGearbox its named parameters, the gear count, ratios, inertias and shift time; the
 * current gear is running state and stays out.
 */
#include "car/CarGearbox.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarGearbox, "CarGearbox", CarModelNode)

const ParamTable& CarGearbox::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarGearbox", &CarModelNode::paramTable(),
        {param<&CarGearbox::numGears>("NumGears"), param<&CarGearbox::ratio>("Ratio"),
         param<&CarGearbox::inertia>("Inertia"), param<&CarGearbox::time2Shift>("Time2Shift")},
        {});
    return table;
}
