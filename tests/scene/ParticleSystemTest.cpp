/*
 * Runs particle systems through their file and saved-state formats and checks what update,
 * sortBackToFront, save and load leave behind. Where a test needs exact particles it writes the
 * state by hand: the time, a count, each particle as floats, an order count, then the order
 * indices. Such a state is loaded after reset, so the following updates start from it. Malformed
 * files and states have to end in a Base::Errors::Simple.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"
#include "formats/ParticleWriter.h"
#include "scene/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Compares bit for bit, without tolerance, so runs that differ in one rounding count as different.
// The counts are compared first because both memcmp sizes come from a's count alone.
bool sameParticles(const ParticleSystem& a, const ParticleSystem& b) {
    return a.getParticleCount() == b.getParticleCount() &&
           std::memcmp(a.getParticles(), b.getParticles(), sizeof(Particle) * size_t(a.getParticleCount())) == 0 &&
           std::memcmp(a.getOrder(), b.getOrder(), sizeof(int32_t) * size_t(a.getParticleCount())) == 0;
}

Formats::Bytes saved(ParticleSystem& system) {
    Formats::Bytes bytes;
    Formats::BytesOut out(bytes);
    system.save(out);
    return bytes;
}

}  // namespace

// The particle survives the step that brings the clock to exactly its lifetime, and the next step
// removes it, however short. 0.5 + 0.5 is exact in binary floats, so the first check sits right on
// that boundary.
TEST(ParticleSystemTest, ALifetimeOfOneEndsInTheFirstStepAfterIt) {
    Particle p;
    p.lifetime = 1;
    p.birth = 0;
    p.current[Particle::Mass] = 1;
    auto lone = makeSystem(10, 0.5f);
    lone->reset();
    // time 0, one particle, one order entry
    Formats::Bytes withOne;
    Formats::BytesOut out(withOne);
    writeFloat(out, 0);
    writeUInt32(out, 1);
    float words[Particle::floatCount];
    // Copying a particle into floatCount floats works because a Particle is nothing but floats; a
    // member of another size would break the hand-written states here.
    std::memcpy(words, &p, sizeof p);
    for (float w : words) writeFloat(out, w);
    writeUInt32(out, 1);
    writeInt32(out, 0);
    aimstream in(withOne.data(), int32_t(withOne.size()));
    lone->load(in);
    lone->update(0.5f, {});
    lone->update(0.5f, {});
    EXPECT_EQ(lone->getParticleCount(), 1);  // at 1.0
    lone->update(0.001f, {});
    EXPECT_EQ(lone->getParticleCount(), 0);
}

TEST(ParticleSystemTest, SubStepsOfALongFrame) {
    // update(0.05) with maxStep 0.02: 0.02, 0.02, 0.01, seen through the births of a rate that
    // emits one particle per 0.01 s of step.
    auto system = makeSystem(100, 0.02f);
    // Lifetime 10 and room for 100 keep deaths and the cap out of the result: five births are
    // expected, 2 + 2 + 1.
    system->emitters.push_back({Base::Name("e"), makeEmitter(100, 10)});
    system->reset();
    system->update(0.05f, {});
    std::map<float, int> bornAt;
    // Grouping by the raw float works because the births of one sub-step share the same value; a
    // different time per particle would give more than three keys.
    for (int32_t i = 0; i < system->getParticleCount(); ++i) ++bornAt[system->getParticles()[i].birth];
    ASSERT_EQ(bornAt.size(), 3u);
    auto next = bornAt.begin();
    EXPECT_EQ(*next++, (std::pair<const float, int>{0, 2}));
    EXPECT_NEAR(next->first, 0.02f, 1e-6f);
    EXPECT_EQ((next++)->second, 2);
    EXPECT_NEAR(next->first, 0.04f, 1e-6f);
    EXPECT_EQ(next->second, 1);
    EXPECT_FLOAT_EQ(system->time(), 0.05f);
}

// One step of 1 s kills the middle particle, whose lifetime is 0.5, and the last one takes slot 1.
// Its x velocity of 5 then has to give x = 5 in that same step. A loop that went on to the next
// slot after the swap would leave it at 0.
TEST(ParticleSystemTest, DeathSwapsTheLastParticleIn) {
    auto system = makeSystem(10, 1);
    system->reset();
    Formats::Bytes state;
    Formats::BytesOut out(state);
    writeFloat(out, 0);
    writeUInt32(out, 3);
    for (float lifetime : {5.0f, 0.5f, 5.0f}) {
        Particle p;
        p.lifetime = lifetime;
        p.current[Particle::Mass] = 1;
        p.velocity = {lifetime, 0, 0};
        float words[Particle::floatCount];
        std::memcpy(words, &p, sizeof p);
        for (float w : words) writeFloat(out, w);
    }
    writeUInt32(out, 3);
    for (int32_t i : {0, 1, 2}) writeInt32(out, i);
    aimstream in(state.data(), int32_t(state.size()));
    system->load(in);
    system->update(1, {});
    ASSERT_EQ(system->getParticleCount(), 2);
    EXPECT_FLOAT_EQ(system->getParticles()[1].lifetime, 5);
    EXPECT_FLOAT_EQ(system->getParticles()[1].position.x, 5);  // moved in, then integrated
}

TEST(ParticleSystemTest, ParticlesAreOrderedBackToFront) {
    auto system = makeSmoke();
    system->reset();
    system->update(0.5f, {0, 0, 0});
    // Keeps the loop below from passing on a nearly empty system.
    ASSERT_GT(system->getParticleCount(), 10);
    const Vector3 eye{3, 1, -2};
    // The eye differs from the position given to update, so the distances have to be computed
    // afresh by the sort.
    system->sortBackToFront(eye);
    const Particle* particles = system->getParticles();
    const int32_t* order = system->getOrder();
    for (int32_t i = 1; i < system->getParticleCount(); ++i) {
        EXPECT_GE(particles[order[i - 1]].cameraDistance, particles[order[i]].cameraDistance);
        const Vector3 d = particles[order[i]].position - eye;
        // cameraDistance holds the squared distance: a particle at the origin would get 9 + 1 + 4
        // = 14.
        EXPECT_FLOAT_EQ(particles[order[i]].cameraDistance, d.dot(d));
    }
}

TEST(ParticleSystemTest, AFileLoadedTwiceEvolvesIdentically) {
    auto smoke = makeSmoke();
    auto first = roundTrip(*smoke), second = roundTrip(*smoke);
    EXPECT_EQ(first->getEmitterCount(), 1);
    EXPECT_EQ(first->getFieldCount(), 3);
    EXPECT_TRUE(first->findField(Base::Name("gravity")));
    EXPECT_FALSE(first->findEmitter(Base::Name("gravity")));
    // The steps include zero and some far above maxStep, so splitting into sub-steps has to be
    // repeatable too.
    for (float dt : {0.016f, 0.033f, 0.1f, 0.0f, 0.25f}) {
        first->update(dt, {0, 0, -10});
        second->update(dt, {0, 0, -10});
        ASSERT_TRUE(sameParticles(*first, *second));
    }
    // The steps add up to 0.399 s, which at a nominal 200 particles a second is about 80 births.
    EXPECT_GT(first->getParticleCount(), 50);
}

TEST(ParticleSystemTest, AStateSavedMidRunContinuesInAClone) {
    auto original = roundTrip(*makeSmoke());
    for (int i = 0; i < 20; ++i) original->update(0.03f, {1, 2, 3});
    Formats::Bytes state = saved(*original);
    auto copy = Base::RCRef<ParticleSystem>(static_cast<ParticleSystem*>(original->clone().get()));
    // The clone brings the emitters, fields and curves, while the saved state brings the running
    // part. Comparing again after 20 more updates shows that the state also holds what steers
    // later births.
    copy->reset();
    aimstream in(state.data(), int32_t(state.size()));
    copy->load(in);
    EXPECT_TRUE(sameParticles(*original, *copy));
    for (int i = 0; i < 20; ++i) {
        original->update(0.03f, {1, 2, 3});
        copy->update(0.03f, {1, 2, 3});
    }
    EXPECT_TRUE(sameParticles(*original, *copy));
}

TEST(ParticleSystemTest, WriterRoundTrip) {
    auto smoke = makeSmoke();
    auto directional = makeEmitter<DirectionalEmitter>(3, 4);
    directional->direction = {0, 1, 0};
    directional->spread = 0.25f;
    directional->spreadCurve.mode = ParticleCurve::Add;
    directional->spreadCurve.keys = {{0, 0.1f}};
    smoke->emitters.push_back({Base::Name("dir"), directional});
    Base::RCRef<VortexField> vortex(new VortexField);
    vortex->axis = {0, 1, 0};
    smoke->fields.push_back({Base::Name("swirl"), vortex});
    const Formats::Bytes bytes = Formats::encodeParticleSystem(*smoke);
    auto read = roundTrip(*smoke);
    // The reader sorts by name; what it holds writes back to the same entries.
    auto again = roundTrip(*read);
    // The first encoding has "puffs" before "dir" and the read system has them sorted, so bytes
    // are compared only between two systems that were both read. Against the first encoding just
    // the size can be compared.
    EXPECT_EQ(Formats::encodeParticleSystem(*read), Formats::encodeParticleSystem(*again));
    EXPECT_EQ(read->getEmitterCount(), 2);
    auto dir = Base::dynamicRefCast<DirectionalEmitter>(read->findEmitter(Base::Name("dir")));
    ASSERT_TRUE(dir);
    // In Add mode the key's value is added to the base: 0.25 + 0.1 = 0.35.
    EXPECT_FLOAT_EQ(dir->spreadCurve.evaluate(0, dir->spread), 0.35f);
    EXPECT_EQ(bytes.size(), Formats::encodeParticleSystem(*read).size());
}

TEST(ParticleSystemTest, AnEmptyEmitterListIsOneZeroByte) {
    Formats::Bytes bytes;
    Formats::BytesOut out(bytes);
    writeInt32(out, 10);
    writeFloat(out, 0.02f);
    for (int i = 0; i < 12; ++i) writeInt32(out, 0);
    // A list entry starts with its class name, so a zero byte in that place ends the list: one for
    // the emitters, one for the fields.
    writeByte(out, 0);
    writeByte(out, 0);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    auto system = ParticleSystem::read(in, "empty.bin");
    EXPECT_EQ(system->getEmitterCount(), 0);
    EXPECT_EQ(system->getFieldCount(), 0);
}

TEST(ParticleSystemTest, BadFilesAreRefused) {
    const auto head = [](int32_t maxParticles, float maxStep) {
        Formats::Bytes bytes;
        Formats::BytesOut out(bytes);
        writeInt32(out, maxParticles);
        writeFloat(out, maxStep);
        for (int i = 0; i < 12; ++i) writeInt32(out, 0);
        return bytes;
    };
    // Takes the bytes by value, so the entry is appended to a copy. No list end follows, since
    // reading should fail before it gets there.
    const auto entry = [](Formats::Bytes bytes, const char* className, const Formats::Bytes& record) {
        Formats::BytesOut out(bytes);
        writeString(out, className);
        writeString(out, "x");
        bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    };
    Formats::Bytes turbulence3;
    {
        Formats::BytesOut out(turbulence3);
        for (float v : {0.0f, -1.0f, 1.0f, 1.0f}) writeFloat(out, v);
        // All 27 vectors of a 3 x 3 x 3 table follow, which leaves the size itself as the only
        // reason to refuse.
        writeInt32(out, 3);
        for (int i = 0; i < 27 * 3; ++i) writeFloat(out, 0);
    }
    Formats::Bytes turbulenceHuge;
    {
        Formats::BytesOut out(turbulenceHuge);
        for (float v : {0.0f, -1.0f, 1.0f, 1.0f}) writeFloat(out, v);
        // 64 is a power of two and passes that check, but it promises 64 x 64 x 64 = 262144
        // vectors and none follow.
        writeInt32(out, 64);
    }
    // The stream appends, so the curve's mode and period come after these 128 bytes.
    Formats::Bytes badCurveEmitter(4 + 31 * 4, 0);
    {
        Formats::BytesOut out(badCurveEmitter);
        writeInt32(out, 2);  // c0 in "add" mode
        writeFloat(out, 0);  // with period 0
    }
    struct Case {
        const char* what;
        Formats::Bytes bytes;
        const char* message;
    };
    // An entry right after the head is read as an emitter. The turbulence cases first push a zero
    // byte to end the emitter list, so theirs is read as a field. The last case cuts the 56-byte
    // head to 53, in the middle of its final word.
    const Case cases[] = {
        {"unknown class", entry(head(10, 0.02f), "SmokeMachine", {}), "\"SmokeMachine\" (x) is no particle emitter"},
        {"a field as emitter", entry(head(10, 0.02f), "AirField", {}), "is no particle emitter"},
        {"an abstract emitter", entry(head(10, 0.02f), "ParticleEmitter", {}), "is no particle emitter"},
        {"maxStep 0", head(10, 0), "maxStep"},
        {"maxStep negative", head(10, -1), "maxStep"},
        {"maxParticles negative", head(-1, 0.02f), "maxParticles"},
        {"maxParticles huge", head(1 << 30, 0.02f), "maxParticles"},
        {"a curve of period 0", entry(head(10, 0.02f), "OmniEmitter", badCurveEmitter), "period"},
        {"turbulence of size 3", [&] { auto b = head(10, 0.02f); b.push_back(0); return entry(b, "TurbulenceField", turbulence3); }(), "power of two"},
        {"turbulence past the data", [&] { auto b = head(10, 0.02f); b.push_back(0); return entry(b, "TurbulenceField", turbulenceHuge); }(), ""},
        {"cut short", [&] { auto b = head(10, 0.02f); b.resize(b.size() - 3); return b; }(), ""},
    };
    for (const Case& c : cases) {
        aimstream in(c.bytes.data(), int32_t(c.bytes.size()));
        try {
            ParticleSystem::read(in, "bin\\particles\\bad.bin");
            ADD_FAILURE() << c.what;
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(c.message), std::string::npos) << c.what << ": " << error.message();
        }
    }
}

TEST(ParticleSystemTest, BadSavedStatesAreRefused) {
    auto system = roundTrip(*makeSmoke());
    // Writes three particles and three indices at most, so a huge count is only claimed, not
    // backed by data.
    const auto state = [](uint32_t count, uint32_t orderCount, int32_t index) {
        Formats::Bytes bytes;
        Formats::BytesOut out(bytes);
        writeFloat(out, 1);
        writeUInt32(out, count);
        for (uint32_t i = 0; i < std::min(count, 3u) * Particle::floatCount; ++i) writeFloat(out, 0);
        writeUInt32(out, orderCount);
        for (uint32_t i = 0; i < std::min(orderCount, 3u); ++i) writeInt32(out, index);
        writeFloat(out, 0);
        return bytes;
    };
    // In turn: more particles than the smoke system's 2000, an index equal to the count, an order
    // count that differs from the particle count, a negative index, and a count far beyond the
    // data.
    for (const Formats::Bytes& bytes : {state(3000, 3000, 0), state(2, 2, 2), state(2, 3, 0),
                                        state(2, 2, -1), state(0x7fffffff, 0, 0)}) {
        aimstream in(bytes.data(), int32_t(bytes.size()));
        EXPECT_THROW(system->load(in), Base::Errors::Simple);
        // A refused state leaves the system empty rather than half loaded.
        EXPECT_EQ(system->getParticleCount(), 0);
    }
    // Both order entries are 1: load checks the range of an index but accepts a repeated one.
    const Formats::Bytes good = state(2, 2, 1);
    aimstream in(good.data(), int32_t(good.size()));
    system->load(in);
    EXPECT_EQ(system->getParticleCount(), 2);
}
