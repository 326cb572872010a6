/*
 * Pins the first three draws after each of four seeds, among them 0 and the largest unsigned
 * value, so any change to the sequence shows.
 */
#include "core/base/Random.h"

#include <gtest/gtest.h>

#include <array>

struct SeedCase {
    unsigned seed;
    std::array<int, 3> draws;
};

TEST(Random, ASeedGivesTheClassicSequence) {
    const SeedCase cases[] = {
        {1, {41, 18467, 6334}},
        {0, {38, 7719, 21238}},
        {12345, {7584, 19164, 25795}},
        {0xffffffffu, {35, 29739, 3374}},
    };
    for (const SeedCase& c : cases) {
        Base::srand(c.seed);
        for (int expected : c.draws) EXPECT_EQ(Base::rand(), expected) << "seed " << c.seed;
    }
}
