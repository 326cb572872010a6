#include "car/CarDriveLine.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarDriveLine, "CarDriveLine", CarModelNode)

namespace {

constexpr float rpmToRadPerSecond = 0.1047198f;

}  // namespace

const ParamTable& CarDriveLine::paramTable() {
    using namespace CarParams;
    using D = CarDriveLine;
    static const ParamTable table(
        "CarDriveLine", &CarModelNode::paramTable(), {},
        {child<&D::engine>("Engine"), child<&D::clutch>("Clutch"), child<&D::gearbox>("Gearbox"),
         child<&D::diffCenter>("DiffCenter"), child<&D::diffFront>("DiffFront"),
         child<&D::diffRear>("DiffRear")});
    return table;
}

Base::RCRef<Base::Object> CarDriveLine::clone() const {
    Base::RCRef<CarDriveLine> copy(new CarDriveLine(*this));
    copy->drivenLeft = copy->drivenRight = nullptr;
    return copy;
}

void CarDriveLine::reset() {
    gearbox.gear = 0;
    shiftState = 0;
    clutchSpeed = shaftSpeed = 0;
    filteredShaftSpeed = 0;
    engineSpeed = filteredEngineSpeed = engine.idleRPM * rpmToRadPerSecond;
}
