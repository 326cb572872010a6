/*
 * Checks how a distance and the location detail setting choose the contexts a location wants.
 * distances() turns the setting into four limits, and wantedContexts() turns those and a distance
 * into an active and a standby context.
 */
#include "game/LevelDetail.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Low and high are one more than their index in names(), because the base comes first and has no
// suffix.
constexpr int32_t none = -1, base = 0, low = 1, high = 2;

struct Band {
    int32_t locationLod;
    float distance;
    std::pair<int32_t, int32_t> wanted;  // (active, standby) among base, "L", "H"
};

}  // namespace

TEST(LevelDetail, DistancesPickHighLowOrBase) {
    const Band bands[] = {
        {0, 0, {high, low}},     {0, 50.9f, {high, low}},  {0, 51, {low, base}},
        {0, 400, {low, base}},   {0, 400.9f, {low, base}}, {0, 401, {base, none}},
        {0, 5000, {base, none}}, {1, 100, {high, low}},    {1, 101, {low, base}},
        {1, 550, {low, base}},   {1, 551, {base, none}},   {2, 150, {high, low}},
        {2, 151, {low, base}},   {2, 800, {low, base}},    {2, 801, {base, none}},
        // Outside 0..2 the setting is clamped.
        {7, 800, {low, base}},   {7, 801, {base, none}},   {-3, 51, {low, base}},
    };
    // A limit holds up to the next whole number: at setting 0, 50.9 still gives high and 51 gives
    // low.
    for (const Band& band : bands) {
        SCOPED_TRACE(testing::Message() << "lod " << band.locationLod << " at " << band.distance);
        EXPECT_EQ(LevelDetail::wantedContexts(LevelDetail::distances(band.locationLod),
                                              band.distance),
                  band.wanted);
    }
}

// The bands above turn on the second and third values: at setting 0, high ends at 50 and low at
// 400.
TEST(LevelDetail, TheTableHoldsTheLowPairThenTheHighPair) {
    EXPECT_EQ(LevelDetail::distances(0), (std::vector<float>{350, 400, 50, 100}));
    EXPECT_EQ(LevelDetail::distances(1), (std::vector<float>{500, 550, 100, 150}));
    EXPECT_EQ(LevelDetail::distances(2), (std::vector<float>{750, 800, 150, 200}));
    ASSERT_EQ(LevelDetail::names().size(), 2u);
    EXPECT_STREQ(LevelDetail::names()[0], "L");
    EXPECT_STREQ(LevelDetail::names()[1], "H");
}
