#include "car/CarTire.h"

#include "car/CarParams.h"
#include "core/base/StreamEncoders.h"

BASE_REGISTER_CLASS(CarTire, "CarTire", CarModelNode)

const ParamTable& CarTire::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarTire", &CarModelNode::paramTable(),
        {param<&CarTire::mass>("Mass"), param<&CarTire::inertia>("Inertia"),
         param<&CarTire::width>("Width"), param<&CarTire::height>("Height"),
         param<&CarTire::frictRoll>("FrictRoll"), param<&CarTire::frictLong>("FrictLong"),
         param<&CarTire::frictLat>("FrictLat"), param<&CarTire::stiffLong>("StiffLong"),
         param<&CarTire::stiffLat>("StiffLat"), param<&CarTire::stiffAlign>("StiffAlign"),
         param<&CarTire::relaxLong>("RelaxLong"), param<&CarTire::relaxLat>("RelaxLat")},
        {});
    return table;
}

void CarTire::reset() {
    slipLong = slipLat = 0;
}

void CarTire::loadState(aistream& in) {
    // Both are read before either is stored: a short stream changes nothing.
    float longitudinal = readFloat(in);
    float lateral = readFloat(in);
    slipLong = longitudinal;
    slipLat = lateral;
}

void CarTire::saveState(aostream& out) {
    writeFloat(out, slipLong);
    writeFloat(out, slipLat);
}
