/*
 * Registers the rim class and builds, on first use, the table through which data sets its three
 * values, based on CarModelNode's table.
 */
#include "car/CarRim.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarRim, "CarRim", CarModelNode)

const ParamTable& CarRim::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarRim", &CarModelNode::paramTable(),
                                  {param<&CarRim::mass>("Mass"), param<&CarRim::inertia>("Inertia"),
                                   param<&CarRim::diameter>("Diameter")},
                                  {});
    return table;
}
