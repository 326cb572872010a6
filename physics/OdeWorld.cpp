#include "physics/OdeWorld.h"

#include "core/base/Errors.h"

OdeWorld::OdeWorld() {
    static const bool initialised = dInitODE2(0) != 0;
    if (!initialised) throw Base::Errors::Simple("The ODE library could not be initialised");
    world_ = dWorldCreate();
    dWorldSetCFM(world_, cfm);
}

OdeWorld::~OdeWorld() {
    dWorldDestroy(world_);
}
