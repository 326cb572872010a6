/*
 * Gives the forces that act on particles, one vector for one particle at one time. ParticleField
 * holds what the concrete fields share (owner, range, falloff) and leaves them a force formula in
 * force and the reading of their own settings in readOwn. ParticleSystem knows the fields only as
 * IParticleField: it creates them by class name, adds up what apply returns during a sub-step and
 * passes reset, save and load on to them. Nothing here is stored per particle, so one field serves
 * all the particles of a system.
 */
#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"
#include "render/ITransform.h"
#include "scene/ParticleRecord.h"

#include <string>
#include <vector>

// Pushes the particles of a system; keeps no state between calls.
class IParticleField : public Base::Object {
    BASE_OBJECT(IParticleField)
public:
    virtual void reset() {}
    // ParticleSystem::step hands the same out to one field after another and does the summing
    // itself, so the returned vector is this field's force alone and not a running total. t is the
    // time at which the sub-step starts.
    virtual Vector3& apply(Vector3& out, float t, const Particle& particle) = 0;
    virtual void setOwner(const Base::RCRef<Node::ITransform>& owner) = 0;
    virtual Base::RCRef<IParticleField> copy() const = 0;
    // A field that overrides save must override load to take exactly the same bytes: the system
    // writes the states back to back, with no name or length between them.
    virtual void save(aostream&) {}
    virtual void load(aistream&) {}
    // The file record; what names the file in errors.
    virtual void read(aistream& in, const std::string& what) = 0;
};

// Centred on the owner, within an optional range, fading as e^(-attenuation * distance).
class ParticleField : public IParticleField {
    BASE_OBJECT(ParticleField)
public:
    Vector3& apply(Vector3& out, float t, const Particle& particle) override;
    void setOwner(const Base::RCRef<Node::ITransform>& owner) override { owner_ = owner; }
    Base::RCRef<IParticleField> copy() const override;
    void read(aistream& in, const std::string& what) override;

    // The default 0 gives a factor of 1 at any distance; 0.5 at distance 2 gives e^-1, about 0.37.
    float attenuation = 0;
    float range = -1;  // negative: unlimited

protected:
    ParticleField() = default;
    // Leaves owner_ out on purpose of the copied members: a copy starts with no owner and needs
    // its own setOwner call.
    ParticleField(const ParticleField& other)
        : IParticleField(other), attenuation(other.attenuation), range(other.range) {}

    // The force at offset r from the owner (distance d), before the falloff.
    virtual Vector3 force(const Particle& particle, const Vector3& r, float d) const = 0;
    // The file has no record lengths: readEntries takes the next class name right where the
    // field's read stops, so reading too little or too much here garbles the entries that follow.
    virtual void readOwn(aistream& in, const std::string& what) = 0;

private:
    Base::RCRef<Node::ITransform> owner_;
};

// Like the field types below, it adds only settings to the base. Its implicit copy constructor,
// used by clone, runs ParticleField's, so the settings go over and the owner does not.
class AirField final : public ParticleField {
    BASE_OBJECT(AirField)
public:
    Base::RCRef<Base::Object> clone() const override { return new AirField(*this); }
    float windSpeed = 0, drag = 0;
    Vector3 windDirection;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class DragField final : public ParticleField {
    BASE_OBJECT(DragField)
public:
    Base::RCRef<Base::Object> clone() const override { return new DragField(*this); }
    float drag = 0;
    int32_t useDirection = 0;
    Vector3 direction;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class GravityField final : public ParticleField {
    BASE_OBJECT(GravityField)
public:
    Base::RCRef<Base::Object> clone() const override { return new GravityField(*this); }
    float fluidDensity = 0, strength = 0;
    Vector3 direction;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class NewtonField final : public ParticleField {
    BASE_OBJECT(NewtonField)
public:
    Base::RCRef<Base::Object> clone() const override { return new NewtonField(*this); }
    float strength = 0, minDistance = 0;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class RadialField final : public ParticleField {
    BASE_OBJECT(RadialField)
public:
    Base::RCRef<Base::Object> clone() const override { return new RadialField(*this); }
    float strength = 0;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class UniformField final : public ParticleField {
    BASE_OBJECT(UniformField)
public:
    Base::RCRef<Base::Object> clone() const override { return new UniformField(*this); }
    float strength = 0;
    Vector3 direction;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

class VortexField final : public ParticleField {
    BASE_OBJECT(VortexField)
public:
    Base::RCRef<Base::Object> clone() const override { return new VortexField(*this); }
    float strength = 0;
    Vector3 axis;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};

// Noise from a grid of n x n x n vectors (n a power of two up to 64) that wraps around.
class TurbulenceField final : public ParticleField {
    BASE_OBJECT(TurbulenceField)
public:
    // Copies the whole table as well: for a grid of 64 that is 262144 vectors of 12 bytes, 3 MB a
    // clone.
    Base::RCRef<Base::Object> clone() const override { return new TurbulenceField(*this); }
    // Unit length; zero where the blend vanishes or p is not finite.
    Vector3 noise(const Vector3& p) const;

    // Goes together with table, which needs gridSize cubed entries: 4 calls for 64. Change both or
    // neither.
    int32_t gridSize = 0;
    std::vector<Vector3> table;  // x fastest
    float frequency = 0, strength = 0;

protected:
    Vector3 force(const Particle& particle, const Vector3& r, float d) const override;
    void readOwn(aistream& in, const std::string& what) override;
};
