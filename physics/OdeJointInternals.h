#pragma once

// ODE's own joint class, which its public headers leave undeclared. The members that joints of our
// own use are redeclared here as they stand in the source of ODE 0.16.2, in their order: facts of
// that build's binary interface. The library exports the joint's constructor, destructor, type
// information and virtual table; a joint subclass links against them. Another version may lay its
// joints out otherwise, so any other refuses to compile, and checkCustomJoints (CustomJoint.h)
// proves the layout at run time before the first joint is made.

#include <ode/ode.h>

#include <cstddef>
#include <string_view>

static_assert(std::string_view(dODE_VERSION) == "0.16.2",
              "The custom joints are declared for ODE 0.16.2 only");
#ifndef dDOUBLE
#error "The custom joints are declared for ODE built in double precision"
#endif

// Objects are allocated with ODE's allocator, which frees them by their size.
struct dBase {
    void* operator new(size_t size) { return dAlloc(size); }
    void operator delete(void* pointer, size_t size) { dFree(pointer, size); }
};

struct dObject : public dBase {
    dxWorld* world;
    dObject* next;   // in the world's list of objects of this kind
    dObject** tome;  // the previous object's next pointer
    int tag;
    void* userdata;

    explicit dObject(dxWorld* w);
    virtual ~dObject();
};

// One of a joint's two links into the lists of joints of its bodies. Its body is the other one.
struct dxJointNode {
    dxJoint* joint;
    dxBody* body;
    dxJointNode* next;
};

// Joint flags.
enum : unsigned {
    dJOINT_INGROUP = 1,
    // Attached as (null, body): the one body sits in node 0 all the same.
    dJOINT_REVERSE = 2,
    // Attached to two bodies or none, never to one.
    dJOINT_TWOBODIES = 4,
};

struct dxJoint : public dObject {
    // Rows of the constraint in the coming step: m of them (at most 6), the first nub unbounded.
    struct Info1 {
        duint8 m, nub;
    };
    // The most rows the joint can ask for, for the step's memory estimate.
    struct SureMaxInfo {
        duint8 max_m;
    };

    unsigned flags;
    dxJointNode node[2];  // node[1].body is null for a joint to the static world
    dJointFeedback* feedback;
    dReal lambda[6];

    // Links the joint at the head of the world's joint list.
    explicit dxJoint(dxWorld* w);
    ~dxJoint() override;

    virtual void getInfo1(Info1* info) = 0;
    // Fills the m rows: J1 and J2 hold per row the linear then the angular terms of each body,
    // rowskip apart; pairRhsCfm and pairLoHi hold per row (c, cfm) and (lo, hi), pairskip apart.
    // Every row starts with zero terms, c = 0, the world's cfm, bounds -/+ infinity and findex -1;
    // a findex is relative to the joint's first row.
    virtual void getInfo2(dReal worldFPS, dReal worldERP, int rowskip, dReal* J1, dReal* J2,
                          int pairskip, dReal* pairRhsCfm, dReal* pairLoHi, int* findex) = 0;
    virtual void getSureMaxInfo(SureMaxInfo* info) = 0;
    virtual dJointType type() const = 0;
    virtual dsizeint size() const = 0;
    virtual void setRelativeValues();
};
