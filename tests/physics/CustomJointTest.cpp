/*
 * Runs a one-row joint written in C++ inside a real ODE world step and checks the body it holds,
 * the reported force and the lifetime of its handle. The world calls back into the joint for its
 * row count and then its rows, so the joint must be created in a world and attached before
 * stepping.
 */
#include "core/base/Errors.h"
#include "physics/CustomJoint.h"

#include <gtest/gtest.h>

namespace {

// Holds its body's centre at a height with one row, bounded from below only: the ground.
class FloorJoint final : public CustomJoint {
public:
    using CustomJoint::CustomJoint;

    void getInfo1(Info1* info) override {
        info->m = 1;
        info->nub = 0;
    }
    void getInfo2(dReal fps, dReal erp, int rowskip, dReal* J1, dReal* J2, int pairskip,
                  dReal* pairRhsCfm, dReal* pairLoHi, int* findex) override {
        JointRows rows(rowskip, J1, J2, pairskip, pairRhsCfm, pairLoHi, findex);
        rows.setBody1(0, Vector3::unitY, Vector3::zero);
        // The target speed is a share of the height error: at 100 steps a second, a centre 0.1 too
        // low asks for 10 * erp upwards.
        rows.setRhs(0, -fps * erp * (dBodyGetPosition(body1())[1] - height));
        rows.setBounds(0, 0, dInfinity);
    }
    void getSureMaxInfo(SureMaxInfo* info) override { info->max_m = 1; }
    dsizeint size() const override { return sizeof(*this); }

    dReal height = 0;
};

}  // namespace

TEST(CustomJoint, TheLibraryMatchesTheDeclaration) {
    EXPECT_NO_THROW(checkCustomJoints());
}

TEST(CustomJoint, RowsReachTheWorldStepAndTheFeedback) {
    Base::RCRef<OdeWorld> world(new OdeWorld);
    dWorldSetGravity(world->id(), 0, -9.81, 0);
    dBodyID body = dBodyCreate(world->id());
    dMass mass;
    dMassSetSphereTotal(&mass, 5, 0.5);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, 0, 1, 0);

    JointHandle<FloorJoint> joint;
    joint.create(world).height = 0.5;
    dJointAttach(joint.get(), body, nullptr);
    dJointFeedback feedback;
    dJointSetFeedback(joint.get(), &feedback);
    EXPECT_EQ(dJointGetType(joint.get()), dJointTypeNone);
    for (int step = 0; step < 300; ++step) dWorldStep(world->id(), 0.01);
    EXPECT_NEAR(dBodyGetPosition(body)[1], 0.5, 1e-3);
    // At rest the row carries exactly the weight, 5 * 9.81 = 49.05.
    EXPECT_NEAR(feedback.f1[1], 5 * 9.81, 1e-6);
    EXPECT_NEAR(dBodyGetLinearVel(body)[1], 0, 1e-6);
}

TEST(CustomJoint, AHandleKeepsItsWorldUntilTheJointIsGone) {
    Base::RCRef<OdeWorld> world(new OdeWorld);
    JointHandle<FloorJoint> joint;
    EXPECT_THROW(joint.create(nullptr), Base::Errors::Simple);
    joint.create(world);
    EXPECT_EQ(joint->world, world->id());
    joint.create(world);  // the first joint is destroyed
    const OdeWorld* odeWorld = world.get();
    world.reset();
    // The test's own reference is gone, so the one left belongs to the handle, which needs the
    // world to destroy its joint.
    EXPECT_EQ(odeWorld->refCount(), 1);
    joint.release();
    EXPECT_FALSE(joint);
    joint.release();
}
