#pragma once

#include "scene/ParticleSystem.h"

#include <string>

// An emitter that sends `rate` particles a second with the given lifetime, every other parameter
// zero but the mass and density (1).
template <class E = OmniEmitter>
Base::RCRef<E> makeEmitter(float rate, float lifetime) {
    Base::RCRef<E> emitter(new E);
    emitter->params[0] = rate;
    emitter->params[4] = lifetime;
    emitter->params[8] = emitter->params[10] = 1;
    return emitter;
}

// A system in memory, as a file would give it.
Base::RCRef<ParticleSystem> makeSystem(int32_t maxParticles, float maxStep);

// Written by the particle-file writer and read back, reset.
Base::RCRef<ParticleSystem> roundTrip(const ParticleSystem& system);

// The smoke system of the sample game's builder: an omni emitter, gravity with buoyancy, air,
// turbulence, curves on.
Base::RCRef<ParticleSystem> makeSmoke();
