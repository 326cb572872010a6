/*
 * Builds the systems the particle tests start from. makeSystem sets only the limits, makeSmoke
 * adds an emitter, three fields and two curves to such a system, and roundTrip sends a system
 * through writer and reader so that a test runs what a file would yield.
 */
#include "scene/ParticleTestSupport.h"

#include "formats/ParticleWriter.h"

Base::RCRef<ParticleSystem> makeSystem(int32_t maxParticles, float maxStep) {
    Base::RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = maxParticles;
    system->maxStep = maxStep;
    return system;
}

Base::RCRef<ParticleSystem> roundTrip(const ParticleSystem& system) {
    const Formats::Bytes bytes = Formats::encodeParticleSystem(system);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    return ParticleSystem::read(in, "test.bin");
}

Base::RCRef<ParticleSystem> makeSmoke() {
    Base::RCRef<ParticleSystem> system = makeSystem(2000, 0.02f);
    auto emitter = makeEmitter(200, 3);
    emitter->seed = 7;
    emitter->params[1] = 40;
    emitter->params[2] = 1;
    emitter->params[3] = 0.5f;
    emitter->params[5] = 1;
    emitter->params[11] = 0.4f;
    emitter->params[12] = 0.3f;
    emitter->params[18] = 0.8f;
    system->emitters.push_back({Base::Name("puffs"), emitter});
    Base::RCRef<GravityField> gravity(new GravityField);
    gravity->fluidDensity = 1.2f;
    gravity->strength = 9.8f;
    gravity->direction = {0, -1, 0};
    Base::RCRef<AirField> air(new AirField);
    air->drag = 0.3f;
    air->windSpeed = 1;
    air->windDirection = {1, 0, 0};
    Base::RCRef<TurbulenceField> turbulence(new TurbulenceField);
    // The table needs gridSize cubed vectors, here 2 x 2 x 2 = 8, and the reader accepts only
    // powers of two.
    turbulence->gridSize = 2;
    turbulence->table = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                         {0, 1, 1}, {1, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
    turbulence->frequency = 0.5f;
    turbulence->strength = 0.2f;
    // Listed in name order, which is how the reader sorts them, so a round trip keeps their
    // positions.
    system->fields = {{Base::Name("air"), air},
                      {Base::Name("gravity"), gravity},
                      {Base::Name("turbulence"), turbulence}};
    // Multiply curves scale the attribute: size goes from 1 to 4 times, opacity from 1 to 0 times.
    ParticleCurve grow;
    grow.mode = ParticleCurve::Multiply;
    grow.keys = {{0, 1}, {1, 4}};
    system->attributeCurves[Particle::Size] = grow;
    ParticleCurve fade;
    fade.mode = ParticleCurve::Multiply;
    fade.keys = {{0, 1}, {1, 0}};
    system->attributeCurves[Particle::Opacity] = fade;
    return system;
}
