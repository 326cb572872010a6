/*
 * Registers the class and chains its empty parameter table to CarModelNode's.
 */
#include "car/CarWing.h"

BASE_REGISTER_CLASS(CarWing, "CarWing", CarModelNode)

const ParamTable& CarWing::paramTable() {
    static const ParamTable table("CarWing", &CarModelNode::paramTable(), {}, {});
    return table;
}
