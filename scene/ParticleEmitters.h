#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"
#include "core/base/TickCount.h"
#include "render/ITransform.h"
#include "scene/ParticleCurve.h"
#include "scene/ParticleRandom.h"
#include "scene/ParticleRecord.h"

#include <array>
#include <string>

// Creates the particles of a system.
class IParticleEmitter : public Base::Object {
    BASE_OBJECT(IParticleEmitter)
public:
    virtual void reset() = 0;
    // Appends at most the sub-step's count, never filling particles past maxParticles; returns
    // how many it appended.
    virtual int32_t emit(float t, float h, int32_t maxParticles, Particles& particles) = 0;
    virtual void setOwner(const Base::RCRef<Node::ITransform>& owner) = 0;
    virtual Base::RCRef<IParticleEmitter> copy() const = 0;
    virtual void save(aostream& out) = 0;
    virtual void load(aistream& in) = 0;
    // The file record; what names the file in errors.
    virtual void read(aistream& in, const std::string& what) = 0;
};

// The 31 curve-shaped parameters, the generator and the carried fraction of all emitters.
class ParticleEmitter : public IParticleEmitter {
    BASE_OBJECT(ParticleEmitter)
public:
    static constexpr int32_t parameterCount = 31;

    void reset() override { carry_ = 0; }
    int32_t emit(float t, float h, int32_t maxParticles, Particles& particles) override;
    void setOwner(const Base::RCRef<Node::ITransform>& owner) override { owner_ = owner; }
    Base::RCRef<IParticleEmitter> copy() const override;
    void save(aostream& out) override;
    void load(aistream& in) override;
    void read(aistream& in, const std::string& what) override;

    // Parameter i at system time t.
    float parameter(int32_t i, float t) const { return curves[size_t(i)].evaluate(t, params[size_t(i)]); }
    float carry() const { return carry_; }

    int32_t seed = 0;
    std::array<float, parameterCount> params{};
    std::array<ParticleCurve, parameterCount> curves;

protected:
    ParticleEmitter() : random_(Base::tickCount()) {}
    ParticleEmitter(const ParticleEmitter& other);

    // Draws the direction (unit in the emitter's frame) and the speed, in the class's order.
    virtual Vector3 drawDirection(float t, float& speed) = 0;

    ParticleRandom random_;

private:
    void initialise(Particle& particle, float t);

    Base::RCRef<Node::ITransform> owner_;
    float carry_ = 0;
};

class OmniEmitter final : public ParticleEmitter {
    BASE_OBJECT(OmniEmitter)
public:
    OmniEmitter() = default;
    Base::RCRef<Base::Object> clone() const override { return new OmniEmitter(*this); }

protected:
    Vector3 drawDirection(float t, float& speed) override;
};

class DirectionalEmitter final : public ParticleEmitter {
    BASE_OBJECT(DirectionalEmitter)
public:
    DirectionalEmitter() = default;
    Base::RCRef<Base::Object> clone() const override { return new DirectionalEmitter(*this); }
    void read(aistream& in, const std::string& what) override;

    Vector3 axisU, axisV, direction;
    float spread = 0, spreadVariation = 0;
    ParticleCurve spreadCurve, spreadVariationCurve;

protected:
    Vector3 drawDirection(float t, float& speed) override;
};

// Reads the emitter record and creates nothing.
class SurfaceEmitter final : public ParticleEmitter {
    BASE_OBJECT(SurfaceEmitter)
public:
    SurfaceEmitter() = default;
    Base::RCRef<Base::Object> clone() const override { return new SurfaceEmitter(*this); }
    int32_t emit(float, float, int32_t, Particles&) override { return 0; }

protected:
    Vector3 drawDirection(float, float& speed) override {
        speed = 0;
        return {};
    }
};
