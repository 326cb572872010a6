#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "scene/ParticleCurve.h"
#include "scene/ParticleEmitters.h"
#include "scene/ParticleFields.h"
#include "scene/ParticleRecord.h"

#include <array>
#include <string>
#include <vector>

// The simulation behind a particle node: emitters create particles, fields push them, and the
// attribute curves shape each particle's current values over its life.
class IParticleSystem : public Base::RCObject {
public:
    virtual void reset() = 0;
    virtual void update(float dt) = 0;
    virtual int32_t getParticleCount() const = 0;
    virtual const Particle* getParticles() const = 0;
    // Back to front, as of the last update.
    virtual const int32_t* getOrder() const = 0;
    virtual Base::RCRef<IParticleEmitter> findEmitter(const Base::Name& name) const = 0;
    virtual int32_t getEmitterCount() const = 0;
    virtual Base::RCRef<IParticleEmitter> getEmitter(int32_t i) const = 0;
    virtual Base::RCRef<IParticleField> findField(const Base::Name& name) const = 0;
    virtual int32_t getFieldCount() const = 0;
    virtual Base::RCRef<IParticleField> getField(int32_t i) const = 0;
    virtual Base::RCRef<IParticleSystem> clone() const = 0;
    virtual void save(aostream& out) = 0;
    // A bad state throws Base::Errors::Simple and keeps the particles as they were.
    virtual void load(aistream& in) = 0;
};

class ParticleSystem final : public IParticleSystem {
public:
    // Beyond this a file is refused: it bounds the memory one system can take.
    static constexpr int32_t particleLimit = 65536;
    // Shorter sub-steps would make a frame's update endless.
    static constexpr float minStep = 0.001f;

    template <class T>
    struct Entry {
        Base::Name name;
        Base::RCRef<T> object;
    };

    // Empty: no emitters, no fields; for code that builds a system.
    ParticleSystem() { particles_.reserve(256); }

    // The file "<resourcePath>\bin\particles\<name>.bin", reset.
    static Base::RCRef<ParticleSystem> open(const std::string& name);
    // A particle file from a stream; a bad file throws Base::Errors::Simple naming what.
    static Base::RCRef<ParticleSystem> read(aistream& in, const std::string& what);

    void reset() override;
    // Sub-steps of at most maxStep, then the back-to-front sort from the current view.
    void update(float dt) override;
    // The same with the camera at eye.
    void update(float dt, const Vector3& eye);
    int32_t getParticleCount() const override { return int32_t(particles_.size()); }
    const Particle* getParticles() const override { return particles_.data(); }
    const int32_t* getOrder() const override { return order_.data(); }
    Base::RCRef<IParticleEmitter> findEmitter(const Base::Name& name) const override;
    int32_t getEmitterCount() const override { return int32_t(emitters.size()); }
    Base::RCRef<IParticleEmitter> getEmitter(int32_t i) const override;
    Base::RCRef<IParticleField> findField(const Base::Name& name) const override;
    int32_t getFieldCount() const override { return int32_t(fields.size()); }
    Base::RCRef<IParticleField> getField(int32_t i) const override;
    Base::RCRef<IParticleSystem> clone() const override;
    void save(aostream& out) override;
    void load(aistream& in) override;

    float time() const { return time_; }
    // One sub-step from t to t + h.
    void step(float t, float h);
    // order := indices sorted by decreasing squared distance from eye.
    void sortBackToFront(const Vector3& eye);

    int32_t maxParticles = 0;
    float maxStep = 0.02f;
    std::array<ParticleCurve, Particle::valueCount> attributeCurves;
    // In the byte order of their names, so saves match across runs.
    std::vector<Entry<IParticleEmitter>> emitters;
    std::vector<Entry<IParticleField>> fields;

private:
    float time_ = 0;
    Particles particles_;
    std::vector<int32_t> order_;
    std::vector<float> sortKeys_;  // the distances as the sort compares them
};
