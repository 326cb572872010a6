/*
 * Builds, once on first use, the table that ties four parameter names to the clutch's fields and
 * extends the base node's table.
 */
#include "car/CarClutch.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarClutch, "CarClutch", CarModelNode)

const ParamTable& CarClutch::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarClutch", &CarModelNode::paramTable(),
        {param<&CarClutch::maxTorque>("MaxTorque"), param<&CarClutch::inertia>("Inertia"),
         param<&CarClutch::time2Clutch>("Time2Clutch"),
         param<&CarClutch::time2Declutch>("Time2Declutch")},
        {});
    return table;
}
