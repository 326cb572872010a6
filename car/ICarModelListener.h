#pragma once

class PhysBody;
struct GeomContact;

// What the car model tells its owner: the phases of a gear change and the chassis' contacts.
class ICarModelListener {
public:
    virtual ~ICarModelListener() = default;
    // The declutch phase of a gear change has ended.
    virtual void onClutchOpened() = 0;
    // The new gear is engaged.
    virtual void onGearEngaged() = 0;
    // The chassis touched something: its own body, the other body (null for static geometry)
    // and the contact, valid only during the call.
    virtual void onImpact(PhysBody* own, PhysBody* other, const GeomContact& contact) = 0;
};
