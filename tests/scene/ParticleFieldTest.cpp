/*
 * Compares the force of each kind of field on a single particle with a vector worked out by hand.
 * One helper builds the particle, another asks the field for its force, and a third compares the
 * result within 1e-4. No field is given an owner, so distances and directions are measured from
 * the origin.
 */
#include "scene/ParticleFields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Mass and density go into the current values, which the fields read; the defaults of 1 keep them
// neutral where a case is not about them.
Particle at(const Vector3& position, const Vector3& velocity = {}, float mass = 1, float density = 1) {
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.current[Particle::Mass] = mass;
    particle.current[Particle::Density] = density;
    return particle;
}

Vector3 forceOn(ParticleField& field, const Particle& particle) {
    // Starts away from zero, so that an expected zero force can't simply be a leftover starting
    // value.
    Vector3 out{9, 9, 9};
    return field.apply(out, 0, particle);
}

void expectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

}  // namespace

TEST(ParticleFieldTest, RangeAndFalloff) {
    UniformField field;
    field.strength = 2;
    field.direction = {0, 1, 0};
    expectNear(forceOn(field, at({100, -50, 3})), {0, 2, 0}, "unlimited, no attenuation");
    field.range = 10;
    expectNear(forceOn(field, at({10, 0, 0})), {0, 0, 0}, "exactly at the range");
    expectNear(forceOn(field, at({9.99f, 0, 0})), {0, 2, 0}, "just within");
    // A negative range lifts the limit again; with the range still at 10 this particle would get
    // no force. The falloff is exp(-0.1 * 10), so 2 becomes about 0.74.
    field.range = -1;
    field.attenuation = 0.1f;
    expectNear(forceOn(field, at({0, 0, 10})), {0, 2 * std::exp(-1.0f), 0}, "e^-1 at 10");
}

TEST(ParticleFieldTest, ForcesOfTheKinds) {
    GravityField gravity;
    gravity.strength = 10;
    gravity.direction = {0, -1, 0};
    gravity.fluidDensity = 1;
    // The force is strength * mass * (1 - fluid density / particle density): 10 * 2 * (1 - 1/1) =
    // 0, and with density 2 it is 10 * 2 * 0.5 = 10.
    expectNear(forceOn(gravity, at({1, 0, 0}, {}, 2, 1)), {0, 0, 0}, "buoyant: as dense as the fluid");
    expectNear(forceOn(gravity, at({1, 0, 0}, {}, 2, 2)), {0, -10, 0}, "twice as dense: half");
    gravity.fluidDensity = 0;
    expectNear(forceOn(gravity, at({1, 0, 0}, {}, 2, 2)), {0, -20, 0}, "no fluid");
    expectNear(forceOn(gravity, at({1, 0, 0}, {}, 0, 1)), {0, -0.01f, 0}, "mass floored at 0.001");

    DragField drag;
    drag.drag = 0.5f;
    expectNear(forceOn(drag, at({}, {3, 0, 0})), {-1.5f, 0, 0}, "drag without direction");
    drag.useDirection = 1;
    drag.direction = {0, 1, 0};
    // Only the part of the velocity along the direction is slowed: 2 of (3, 2, 0), times 0.5,
    // gives 1 against it.
    expectNear(forceOn(drag, at({}, {3, 2, 0})), {0, -1, 0}, "drag along a direction");

    AirField air;
    air.drag = 0.5f;
    air.windSpeed = 1;
    air.windDirection = {1, 0, 0};
    // The velocity relative to the wind is w = (0, 2, 0), so |w| w is (0, 4, 0), and drag 0.5
    // makes it -2.
    expectNear(forceOn(air, at({}, {1, 2, 0})), {0, -2, 0}, "air: |w| w");

    NewtonField newton;
    newton.strength = 8;
    newton.minDistance = 1;
    // 8 / 2² = 2, pulling towards the origin. Below the minimum distance the force is zero, not
    // held at its largest value.
    expectNear(forceOn(newton, at({2, 0, 0})), {-2, 0, 0}, "inverse square");
    expectNear(forceOn(newton, at({0.5f, 0, 0})), {0, 0, 0}, "inside the minimum distance");

    RadialField radial;
    radial.strength = 3;
    expectNear(forceOn(radial, at({0, 0, 4})), {0, 0, 3}, "away from the owner");
    expectNear(forceOn(radial, at({})), {0, 0, 0}, "at the owner: no direction");

    VortexField vortex;
    vortex.strength = 2;
    vortex.axis = {0, 1, 0};
    expectNear(forceOn(vortex, at({1, 0, 0})), {0, 0, 2}, "r x axis");
}

TEST(ParticleFieldTest, TurbulenceRepeatsWithTheGridAlsoBelowZero) {
    TurbulenceField field;
    field.gridSize = 4;
    // A grid of 4 needs 4 * 4 * 4 = 64 vectors.
    for (int i = 0; i < 64; ++i)
        field.table.push_back({std::sin(float(i)), std::cos(float(i * 3)), float(i % 5) - 2});
    field.frequency = 1;
    field.strength = 1;
    for (const Vector3& p : {Vector3{0.3f, 1.7f, 2.2f}, Vector3{-0.6f, 3.1f, -1.4f}}) {
        const Vector3 base = field.noise(p);
        EXPECT_NEAR(base.length(), 1, 1e-5f);
        // Negative shifts check that cells wrap downwards: -0.6 lies between grid points -1 and 0,
        // and -1 has to wrap to 3.
        for (const Vector3& shift : {Vector3{4, 0, 0}, Vector3{0, -4, 0}, Vector3{-8, 4, 12}})
            expectNear(field.noise(p + shift), base, "one grid period away");
    }
    // The table runs along x first, then y, then z: 1 + 8 + 48 = entry 57.
    expectNear(field.noise({1, 2, 3}), field.table[1 + 4 * 2 + 16 * 3].normalized(), "on a grid point");
    expectNear(field.noise({NAN, 0, 0}), {0, 0, 0}, "not finite");
}
