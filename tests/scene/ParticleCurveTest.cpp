/*
 * Checks how a keyed curve changes a base value over time, which curve records the reader refuses,
 * and what the random generator draws from its default seed. The evaluation cases build curves in
 * memory and never touch a stream. The refusal cases send a bad curve through the particle writer
 * and back through the reader, so they also depend on the two agreeing on the record's layout.
 */
#include "core/base/Errors.h"
#include "formats/BytesOut.h"
#include "formats/ParticleWriter.h"
#include "scene/ParticleCurve.h"
#include "scene/ParticleRandom.h"

#include <gtest/gtest.h>

namespace {

ParticleCurve curve(int32_t mode, float period, int32_t repeats, std::vector<ParticleCurve::Key> keys) {
    ParticleCurve made;
    made.mode = mode;
    made.period = period;
    made.repeatCount = repeats;
    made.keys = std::move(keys);
    return made;
}

}  // namespace

TEST(ParticleCurveTest, ModesAndRepeats) {
    // Rises from 0 to 10 over local time 0 to 1, so the curve's value is ten times the local time:
    // x 0.25 gives 2.5 when replacing and 7 + 2.5 = 9.5 when adding.
    const std::vector<ParticleCurve::Key> ramp{{0, 0}, {1, 10}};
    struct Case {
        const char* what;
        ParticleCurve curve;
        float x, base, expected;
    };
    // With period 2, x = 5 is 2.5 periods. Endless or with three repeats (which end at 6) the half
    // period left gives 5; two repeats end at 4, so the curve stays at 10.
    const Case cases[] = {
        {"mode 0 keeps the base", curve(0, 1, 0, ramp), 0.5f, 7, 7},
        {"mode 3, one key of 2, doubles", curve(3, 1, 0, {{0.5f, 2}}), 0.3f, 4, 8},
        {"mode 1 replaces", curve(1, 1, 0, ramp), 0.25f, 7, 2.5f},
        {"mode 2 adds", curve(2, 1, 0, ramp), 0.25f, 7, 9.5f},
        {"period 2, endless: 5.0 is local 0.5", curve(1, 2, 0, ramp), 5, 0, 5},
        {"period 2, two repeats: 5.0 holds the last key", curve(1, 2, 2, ramp), 5, 0, 10},
        {"within the repeats it still repeats", curve(1, 2, 3, ramp), 5, 0, 5},
        {"before the first key: the first value", curve(1, 1, 0, {{0.5f, 3}, {1, 4}}), 0.25f, 0, 3},
        {"past the last key: the last value", curve(1, 1, 0, {{0, 3}, {0.5f, 4}}), 0.75f, 0, 4},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve.evaluate(c.x, c.base), c.expected) << c.what;
}

TEST(ParticleCurveTest, BadRecordsAreRefused) {
    struct Case {
        const char* what;
        ParticleCurve curve;
    };
    const Case cases[] = {
        {"mode 4", curve(4, 1, 0, {{0, 1}})},
        {"period 0", curve(1, 0, 0, {{0, 1}})},
        {"negative period", curve(2, -1, 0, {{0, 1}})},
        {"no keys", curve(1, 1, 0, {})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        Formats::BytesOut out(bytes);
        // The write stands outside EXPECT_THROW: the writer has to take the bad curve as it is,
        // and the refusal must come from the reader.
        Formats::writeParticleCurve(out, c.curve);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        ParticleCurve read;
        EXPECT_THROW(read.read(in, "test.bin"), Base::Errors::Simple) << c.what;
    }
    // A key count past the data.
    const uint8_t huge[] = {1, 0, 0, 0, 0, 0, 128, 63, 0, 0, 0, 0, 255, 255, 255, 127};
    // The last four bytes are the count, 2147483647 in little-endian order, and no key follows it.
    aimstream in(huge, sizeof huge);
    ParticleCurve read;
    EXPECT_THROW(read.read(in, "test.bin"), Base::Errors::Simple);
}

TEST(ParticleRandomTest, MatchesTheReferenceGenerator) {
    // init_genrand(5489): the first output, and the 10000th (the C++ standard's check value).
    ParticleRandom random;
    EXPECT_EQ(random.nextInt32(), 3499211612u);
    // Draws outputs 2 to 9999, so the next call returns the 10000th.
    for (int i = 2; i < 10000; ++i) random.nextInt32();
    EXPECT_EQ(random.nextInt32(), 4123659995u);
    // genrand_res53 from the default seed: 0.8147236863931789, 0.9057919370756192, ...
    random.reseed(5489);
    // Reseeding has to restart the sequence after the 10000 draws above; otherwise these values
    // would come from further along.
    EXPECT_DOUBLE_EQ(random.nextRes53(), 0.8147236863931789);
    EXPECT_DOUBLE_EQ(random.nextRes53(), 0.9057919370756192);
    EXPECT_DOUBLE_EQ(random.nextRes53(), 0.1269868162935061);
}
