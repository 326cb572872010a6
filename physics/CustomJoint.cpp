#include "physics/CustomJoint.h"

namespace {

// A joint of no rows whose type differs from its neighbours in the virtual table, so that ODE's
// own call of it shows whether the table is laid out as declared.
class ProbeJoint final : public CustomJoint {
public:
    using CustomJoint::CustomJoint;

    void getInfo1(Info1* info) override { info->m = info->nub = 0; }
    void getInfo2(dReal, dReal, int, dReal*, dReal*, int, dReal*, dReal*, int*) override {}
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 0; }
    dJointType type() const override { return dJointTypeNull; }
    dsizeint size() const override { return sizeof(*this); }
};

bool probeReadsBack() {
    dWorldID world = dWorldCreate();
    dBodyID first = dBodyCreate(world);
    dBodyID second = dBodyCreate(world);
    auto* probe = new ProbeJoint(world);
    dJointFeedback feedback;
    int data = 0;
    dJointAttach(probe, first, second);
    dJointSetFeedback(probe, &feedback);
    dJointSetData(probe, &data);
    bool matches = probe->world == world && probe->node[0].body == first &&
                   probe->node[1].body == second && probe->feedback == &feedback &&
                   probe->userdata == &data && !(probe->flags & dJOINT_REVERSE) &&
                   dJointGetType(probe) == dJointTypeNull;
    // Attached to the static world first, the one body moves to node 0.
    dJointAttach(probe, nullptr, second);
    matches = matches && probe->node[0].body == second && probe->node[1].body == nullptr &&
              (probe->flags & dJOINT_REVERSE);
    dJointDestroy(probe);
    dWorldDestroy(world);
    return matches;
}

}  // namespace

void checkCustomJoints() {
    // A failed check throws before the flag is set, so every later joint fails the same way.
    static const bool checked = [] {
        if (!dCheckConfiguration("ODE_double_precision") || !probeReadsBack())
            throw Base::Errors::Simple(
                "The ODE library does not match the car joints (declared for 0.16.2)");
        return true;
    }();
    (void)checked;
}
