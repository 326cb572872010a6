#include "car/CarWheel.h"

#include "car/CarParams.h"
#include "physics/PhysWorld.h"

BASE_REGISTER_CLASS(CarWheel, "CarWheel", CarModelNode)

const ParamTable& CarWheel::paramTable() {
    using namespace CarParams;
    static const ParamTable table("CarWheel", &CarModelNode::paramTable(), {},
                                  {child<&CarWheel::rim>("Rim"), child<&CarWheel::tire>("Tire")});
    return table;
}

void CarWheel::createBody(const Base::RCRef<PhysWorld>& world) {
    body.create(world);
}

void CarWheel::destroyBody() {
    joint.reset();
    body.destroy();
}
