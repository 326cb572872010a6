/*
 * Checks how emitters turn a rate and a time step into whole particles, how their random draws
 * depend on seed and time, and how parameters end up in new particles. Each test resets its
 * emitter before the emit calls it checks. An emit call takes the time, the step, the largest size
 * the array may reach and the array itself; it appends the new particles and returns their number,
 * while the fraction left over stays in carry().
 */
#include "scene/NodeTestSupport.h"
#include "scene/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(ParticleEmitterTest, RateTenInSixteenMillisecondStepsCarriesTheFraction) {
    auto emitter = makeEmitter(10, 5);
    emitter->reset();
    Particles particles;
    std::vector<int32_t> counts;
    // Each step is worth 10 * 0.016 = 0.16 particles. Six steps carry 0.96 and create none; the
    // seventh reaches 1.12, creates one and leaves 0.12.
    for (int i = 0; i < 7; ++i) {
        if (i == 6) {
            EXPECT_NEAR(emitter->carry(), 0.96f, 1e-5f);
        }
        counts.push_back(emitter->emit(0.016f * float(i), 0.016f, 100, particles));
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_NEAR(emitter->carry(), 0.12f, 1e-5f);
}

TEST(ParticleEmitterTest, AFullArrayDropsTheCountButKeepsCounting) {
    auto emitter = makeEmitter(100, 5);
    emitter->reset();
    Particles particles(3);
    // 100 * 0.125 = 12.5 particles are due, but the array is already at its limit of 3. The whole
    // 12 are lost and just the 0.5 is kept, so no burst follows once there is room again.
    EXPECT_EQ(emitter->emit(0, 0.125f, 3, particles), 0);
    EXPECT_EQ(particles.size(), 3u);
    EXPECT_NEAR(emitter->carry(), 0.5f, 1e-6f);
    EXPECT_EQ(emitter->emit(0.125f, 0.125f, 5, particles), 2);  // 13 due, room for 2
    EXPECT_NEAR(emitter->carry(), 0, 1e-6f);
}

TEST(ParticleEmitterTest, SameSeedAndTimeGiveTheSameDraws) {
    auto first = makeEmitter(50, 2);
    first->params[3] = first->params[5] = first->params[7] = 1;
    first->params[2] = 3;
    first->seed = 99;
    // Cloned before the first emit, so the copy shares the parameters and the seed but none of the
    // draws made below.
    auto second = Base::dynamicRefCast<OmniEmitter>(first->clone());
    ASSERT_TRUE(second);
    first->reset();
    second->reset();
    Particles a, b;
    first->emit(0.3f, 0.1f, 100, a);  // history that the second emitter lacks
    a.clear();
    // The reset has to undo what the earlier emit left behind, or the two emitters would start the
    // step at 1.5 from different states.
    first->reset();
    first->emit(1.5f, 0.1f, 100, a);
    second->emit(1.5f, 0.1f, 100, b);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes instead of using a tolerance makes a last-bit difference in a single float
    // fail the test.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Particle)), 0);
}

TEST(ParticleEmitterTest, OmniDirectionsAreUnitAndBaseValuesKeepTheirClamps) {
    auto emitter = makeEmitter(1000, 1);
    // Speed 1 makes the velocity's length equal to that of the drawn direction, so the length
    // check below tests the direction alone.
    emitter->params[2] = 1;
    emitter->params[8] = 0;                    // mass at least 0.001
    emitter->params[18] = 2;                   // opacity clamped to 1
    emitter->params[22] = -1;                  // brightness 2 at least 0
    emitter->params[30] = 5;                   // frame number as given
    emitter->reset();
    Particles particles;
    emitter->emit(0, 0.1f, 1000, particles);
    ASSERT_EQ(particles.size(), 100u);
    for (const Particle& p : particles) {
        EXPECT_NEAR(p.velocity.length(), 1, 1e-5f);
        EXPECT_FLOAT_EQ(p.base[Particle::Mass], 0.001f);
        EXPECT_FLOAT_EQ(p.base[Particle::Opacity], 1);
        EXPECT_FLOAT_EQ(p.base[Particle::Brightness2], 0);
        EXPECT_FLOAT_EQ(p.base[Particle::Frame], 5);
        EXPECT_FLOAT_EQ(p.birth, 0);
    }
}

TEST_F(NodeTest, ADirectionalEmitterWithoutSpreadSendsAlongTheOwnersDirection) {
    auto emitter = makeEmitter<DirectionalEmitter>(100, 1);
    emitter->params[2] = 5;
    emitter->direction = {0, 0, 1};
    // The direction was assigned directly, so the two axes across it are worked out again to
    // match.
    planeSpace(emitter->direction, emitter->axisU, emitter->axisV);
    auto owner = make("owner");
    owner->setTransform(placement({1, 1, 1}, {0, 0.5f, 0}, {1, 2, 3}), Node::SpaceLocal);
    emitter->setOwner(owner);
    emitter->reset();
    Particles particles;
    emitter->emit(0, 0.1f, 100, particles);
    ASSERT_EQ(particles.size(), 10u);
    const ::Transform& frame = owner->getTransform(Node::SpaceWorld);
    // The owner's scale is 1, so its matrix turns the direction without changing its length, and
    // the expected speed stays 5. The translation shows up in the position check instead.
    const Vector3 expected = (Vector3{0, 0, 1} * frame.matrix) * 5;
    ASSERT_GT(std::abs(expected.x), 1);  // really rotated
    for (const Particle& p : particles) {
        EXPECT_NEAR(p.velocity.x, expected.x, 1e-4f);
        EXPECT_NEAR(p.velocity.y, expected.y, 1e-4f);
        EXPECT_NEAR(p.velocity.z, expected.z, 1e-4f);
        EXPECT_NEAR((p.position - Vector3{1, 2, 3}).length(), 0, 1e-5f);
    }
    // The owner is declared after the emitter and so is released first; by then the emitter no
    // longer refers to it.
    emitter->setOwner(nullptr);
}

TEST(ParticleEmitterTest, ASurfaceEmitterCreatesNothing) {
    auto emitter = makeEmitter<SurfaceEmitter>(1000, 1);
    emitter->reset();
    Particles particles;
    // At 1000 a second over one second, a count of 0 can't come from a low rate or from the limit
    // of 100.
    EXPECT_EQ(emitter->emit(0, 1, 100, particles), 0);
    EXPECT_TRUE(particles.empty());
}
