#pragma once

#include "car/CarChassis.h"
#include "car/CarDriveLine.h"
#include "car/CarModelNode.h"
#include "car/ICarModelListener.h"
#include "core/base/ParamTree.h"
#include "core/base/RCObject.h"

class ICarControls;
class PhysWorld;

// The physical car: the root of the part tree, with the chassis and the drive line.
class CarModel : public CarModelNode {
    BASE_OBJECT(CarModel)
public:
    // A model with every parameter at its default and every part's owner set.
    static Base::RCRef<CarModel> create();

    // A model of default parts with this model's drive line and listener.
    Base::RCRef<Base::Object> clone() const override;
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Applies a parameter tree ("phys"). With build set, a model in a world is validated and
    // built again, every part before its children; one not in a world is built when it is
    // created in one.
    void applyParams(const ParamTree& tree, const ParamTree::Node& node, bool build);
    // Refuses parameters that would abort the physics library or divide by zero, with a
    // Base::Errors::Simple naming the parameter and its value.
    void validate() const;
    // Validates, creates the bodies and builds every part. A failure leaves no body.
    void createInWorld(const Base::RCRef<PhysWorld>& world);
    // After every world step: the chassis, then the drive line, which keeps the controls'
    // reversed flag.
    void step(ICarControls& controls, float time, float dt);

    Embedded<CarDriveLine> driveLine;
    Embedded<CarChassis> chassis;
    ICarModelListener* listener = nullptr;  // not owned
};
