/*
 * Sets up, copies and steps the physical car. Parameters are stored first; bodies come with
 * createInWorld, which builds the parts, and later parameter changes build them again. Stepping
 * passes the same controls through the chassis and then the drive line.
 */
#include "car/CarModel.h"

#include "car/CarParams.h"

BASE_REGISTER_CLASS(CarModel, "CarModel", CarModelNode)

const ParamTable& CarModel::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarModel", &CarModelNode::paramTable(), {},
        {child<&CarModel::chassis>("Chassis"), child<&CarModel::driveLine>("DriveLine")});
    return table;
}

Base::RCRef<CarModel> CarModel::create() {
    Base::RCRef<CarModel> model(new CarModel);
    model->applyDefaults(nullptr);
    return model;
}

Base::RCRef<Base::Object> CarModel::clone() const {
    Base::RCRef<CarModel> copy = create();
    copy->driveLine = driveLine;
    // The copied drive line still points at the source model's wheels and fuel; the copy must not
    // use them, and createInWorld links its own wheels.
    copy->driveLine.drivenLeft = copy->driveLine.drivenRight = nullptr;
    copy->driveLine.fuel = nullptr;
    copy->listener = listener;
    return copy;
}

void CarModel::applyParams(const ParamTree& tree, const ParamTree::Node& node, bool build) {
    // The tree's own build flag would build children before their parents, and without bodies.
    apply(tree, node, false);
    if (!build || !chassis.body.body) return;
    validate();
    buildTree(*this, true);
}

void CarModel::createInWorld(const Base::RCRef<PhysWorld>& world) {
    validate();
    try {
        chassis.createBodies(world);
        // Linked before buildTree, so that the parts are built with the driven wheels already in
        // place.
        driveLine.drivenLeft = &chassis.suspRear.wheelLeft;
        driveLine.drivenRight = &chassis.suspRear.wheelRight;
        buildTree(*this, true);
    } catch (...) {
        chassis.destroyBodies();
        driveLine.drivenLeft = driveLine.drivenRight = nullptr;
        throw;
    }
}

void CarModel::step(ICarControls& controls, float time, float dt) {
    chassis.step(controls, time, dt);
    driveLine.step(controls, listener, time, dt);
}
