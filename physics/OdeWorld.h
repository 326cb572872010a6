#pragma once

#include "core/base/RCObject.h"

#include <ode/ode.h>

#include <cstdint>

// The ODE world, counted. The physics world holds one reference and every live body another, so
// the ODE world outlives each body made in it, whatever order their owners go in.
class OdeWorld : public Base::RCObject {
public:
    // The constraint force mixing of single-precision ODE, which the tuning of the game expects.
    static constexpr dReal cfm = 1e-5;

    // Initialises ODE on first use.
    OdeWorld();
    ~OdeWorld() override;
    OdeWorld(const OdeWorld&) = delete;
    OdeWorld& operator=(const OdeWorld&) = delete;

    dWorldID id() const { return world_; }

    // Bodies created in this world and not yet destroyed.
    int32_t liveBodies() const { return liveBodies_; }
    void bodyCreated() { ++liveBodies_; }
    void bodyDestroyed() { --liveBodies_; }

private:
    dWorldID world_;
    int32_t liveBodies_ = 0;
};
