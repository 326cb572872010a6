/*
 * Creates the particles due in a time step. emit works out the count, has the subclass draw a
 * direction and speed, places the particle at the owner's world position and fills its attributes
 * from curve-shaped parameters. The generator is reseeded from the time on entry, so the order of
 * draws decides the result and reordering them changes the particles. The fraction left over
 * passes to the next step and is the state that save and load handle.
 */
#include "scene/ParticleEmitters.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <cmath>
#include <numbers>

BASE_REGISTER_CLASS(IParticleEmitter, "IParticleEmitter", void)
BASE_REGISTER_CLASS(ParticleEmitter, "ParticleEmitter", IParticleEmitter)
BASE_REGISTER_CLASS(OmniEmitter, "OmniEmitter", ParticleEmitter)
BASE_REGISTER_CLASS(DirectionalEmitter, "DirectionalEmitter", ParticleEmitter)
BASE_REGISTER_CLASS(SurfaceEmitter, "SurfaceEmitter", ParticleEmitter)

namespace {

// seed + t * 2^20, kept to 32 bits: the same time always gives the same draws.
uint32_t emissionSeed(int32_t seed, float t) {
    const double scaled = double(t) * 1048576.0;
    // Converting a non-finite or too large double to int64_t is undefined, so such times count as
    // zero ticks. A time of 0.5 gives 524288 ticks.
    const int64_t ticks = std::isfinite(scaled) && std::abs(scaled) < 9.0e18 ? int64_t(scaled) : 0;
    return uint32_t(seed) + uint32_t(uint64_t(ticks));
}

// The largest count a sub-step can ask for; the array bound stops emission long before.
constexpr double maxEmissionCount = 2147483647.0;

}  // namespace

// ParticleEmitter

ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : IParticleEmitter(other),
      seed(other.seed),
      params(other.params),
      curves(other.curves),
      random_(Base::tickCount()) {}

Base::RCRef<IParticleEmitter> ParticleEmitter::copy() const {
    // The temporary from clone holds the new object until the returned reference has taken its own
    // share.
    return Base::RCRef<IParticleEmitter>(static_cast<IParticleEmitter*>(clone().get()));
}

void ParticleEmitter::save(aostream& out) { writeFloat(out, carry_); }

void ParticleEmitter::load(aistream& in) { carry_ = readFloat(in); }

void ParticleEmitter::read(aistream& in, const std::string& what) {
    seed = readInt32(in);
    for (float& value : params) value = readFloat(in);
    for (ParticleCurve& curve : curves) curve.read(in, what);
}

int32_t ParticleEmitter::emit(float t, float h, int32_t maxParticles, Particles& particles) {
    random_.reseed(emissionSeed(seed, t));
    // A rate of 25 without variation, a step of 0.1 and a carry of 0.7 give n = 3.2: three
    // particles now and 0.2 carried on.
    const float n = random_.vary(parameter(0, t), parameter(1, t)) * h + carry_;
    const float whole = std::trunc(n);
    carry_ = n - whole;
    if (!(whole >= 1)) return 0;
    const int64_t count = int64_t(std::min(double(whole), maxEmissionCount));

    const ::Transform& frame = owner_ ? owner_->getTransform(Node::SpaceWorld) : ::Transform::identity;
    int32_t appended = 0;
    // Particles that do not fit under maxParticles are dropped, not postponed, because carry_
    // already holds just the fraction.
    for (int64_t i = 0; i < count && int64_t(particles.size()) < int64_t(maxParticles); ++i) {
        Particle particle;
        float speed = 0;
        const Vector3 direction = drawDirection(t, speed);
        particle.position = frame.translation;
        // Only the matrix part of the frame applies, as a direction takes no translation.
        particle.velocity = (direction * frame.matrix) * speed;
        initialise(particle, t);
        particles.push_back(particle);
        ++appended;
    }
    return appended;
}

void ParticleEmitter::initialise(Particle& particle, float t) {
    // Parameters come in pairs, a mean followed by its variation: draw(4) uses 4 and 5.
    const auto draw = [&](int32_t mean) {
        return random_.vary(parameter(mean, t), parameter(mean + 1, t));
    };
    particle.birth = t;
    particle.lifetime = draw(4);
    particle.spin = draw(6);
    for (int32_t i = 0; i <= 10; ++i) {
        // Attribute i takes the pair at 8 + 2 * i, so the last, i = 10, uses 28 and 29 and leaves
        // 30 for the frame.
        float value = draw(8 + 2 * i);
        switch (i) {
            case Particle::Mass:
            // The floor keeps density usable as a divisor in GravityField.
            case Particle::Density: value = std::max(value, 0.001f); break;
            case Particle::Brightness2: value = std::max(value, 0.0f); break;
            case Particle::Opacity:
            case Particle::Brightness1:
            case Particle::Saturation:
            case Particle::Value: value = std::clamp(value, 0.0f, 1.0f); break;
            default: break;
        }
        particle.base[i] = value;
    }
    particle.base[Particle::Frame] = parameter(30, t);
    std::copy(std::begin(particle.base), std::end(particle.base), std::begin(particle.current));
}

// OmniEmitter

Vector3 OmniEmitter::drawDirection(float t, float& speed) {
    speed = random_.vary(parameter(2, t), parameter(3, t));
    const double phi = 2 * std::numbers::pi * random_.nextRes53();
    // A uniform height with a uniform angle covers the sphere evenly, whereas a uniform polar
    // angle would crowd the poles. For z = 0.6 the ring radius is 0.8.
    const double z = 2 * random_.nextRes53() - 1;
    const double ring = std::sqrt(1 - z * z);
    return {float(ring * std::cos(phi)), float(ring * std::sin(phi)), float(z)};
}

// DirectionalEmitter

void DirectionalEmitter::read(aistream& in, const std::string& what) {
    ParticleEmitter::read(in, what);
    direction = readVector3(in);
    // The axes are derived from direction here alone, so code that changes direction must derive
    // them again.
    planeSpace(direction, axisU, axisV);
    spread = readFloat(in);
    spreadVariation = readFloat(in);
    spreadCurve.read(in, what);
    spreadVariationCurve.read(in, what);
}

Vector3 DirectionalEmitter::drawDirection(float t, float& speed) {
    const float sigma = std::clamp(
        random_.vary(spreadCurve.evaluate(t, spread), spreadVariationCurve.evaluate(t, spreadVariation)),
        0.0f, 1.0f);
    speed = random_.vary(parameter(2, t), parameter(3, t));
    const double phi = (2 * random_.nextRes53() - 1) * std::numbers::pi;
    // sigma scales a quarter turn: 0.5 keeps directions within 45 degrees of the axis, and 1
    // allows the half sphere. The angle is uniform, not the area, so directions gather towards the
    // axis.
    const double theta = random_.nextRes53() * sigma * std::numbers::pi / 2;
    const Vector3 side = axisU * float(std::cos(phi)) + axisV * float(std::sin(phi));
    return side * float(std::sin(theta)) + direction * float(std::cos(theta));
}
