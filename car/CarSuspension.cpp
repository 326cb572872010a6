#include "car/CarSuspension.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarSuspension, "CarSuspension", CarModelNode)
BASE_REGISTER_CLASS(CarSuspFront, "CarSuspFront", CarSuspension)
BASE_REGISTER_CLASS(CarSuspRear, "CarSuspRear", CarSuspension)

const ParamTable& CarSuspension::paramTable() {
    using namespace CarParams;
    using S = CarSuspension;
    static const ParamTable table(
        "CarSuspension", &CarModelNode::paramTable(),
        {param<&S::bumpStopLimit>("BumpStopLimit"), param<&S::bumpStopBounce>("BumpStopBounce"),
         param<&S::reboundStopLimit>("ReboundStopLimit"),
         param<&S::reboundStopBounce>("ReboundStopBounce"),
         param<&S::suspBumpDamping>("SuspBumpDamping"),
         param<&S::suspReboundDamping>("SuspReboundDamping"), param<&S::suspSpring>("SuspSpring"),
         param<&S::swayBarSpring>("SwayBarSpring"), param<&S::brakeTorque>("BrakeTorque"),
         param<&S::brakeFactor>("BrakeFactor"), param<&S::antiPitch>("AntiPitch"),
         param<&S::antiRoll>("AntiRoll"), param<&S::biasHeight>("BiasHeight"),
         param<&S::toeAngle>("ToeAngle"), param<&S::camberAngle>("CamberAngle")},
        {child<&S::wheelLeft>("WheelLeft"), child<&S::wheelRight>("WheelRight")});
    return table;
}

const ParamTable& CarSuspFront::paramTable() {
    using namespace CarParams;
    using S = CarSuspFront;
    static const ParamTable table(
        "CarSuspFront", &CarSuspension::paramTable(),
        {param<&S::lockAngle>("LockAngle"), param<&S::ackerman>("Ackerman"),
         param<&S::casterAngle>("CasterAngle"), param<&S::kingpinAngle>("KingpinAngle"),
         param<&S::kingpinOffset>("KingpinOffset"), param<&S::steerTorque>("SteerTorque", 1000),
         param<&S::steerVelocity>("SteerVelocity", 720)},
        {});
    return table;
}

void CarSuspFront::createBodies(const Base::RCRef<PhysWorld>& world) {
    wheelLeft.createBody(world);
    wheelRight.createBody(world);
}

const ParamTable& CarSuspRear::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarSuspRear", &CarSuspension::paramTable(),
                                  {param<&CarSuspRear::handBrakeTorque>("HandBrakeTorque")}, {});
    return table;
}
