/*
 * Compares the fast route search with an exhaustive one on random tables, then checks small routes
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "core/base/Random.h"
#include "game/ShortestRoute.h"

namespace {

RouteTable seededTable(int32_t nodes, unsigned seed) {
    Base::srand(seed);
    const auto size = size_t(nodes);
    RouteTable table(size, std::vector<float>(size));
    // Times run from 0.5 to about 14.19, and the two directions between a pair of nodes are drawn
    // separately.
    for (auto& row : table)
        for (float& time : row) time = 0.5f + float(Base::rand() % 1000) * 0.0137f;
    return table;
}

}  // namespace

TEST(ShortestRoute, EqualsTheExhaustiveSearchBitForBit) {
    for (int32_t nodes = 2; nodes <= 9; ++nodes) {
        const RouteTable table = seededTable(nodes, unsigned(nodes));
        const uint32_t all = (1u << nodes) - 1;
        RouteSearch search(table);
        // One search object serves every start and mask, so results left over from an earlier
        // query would show. The masks include ones without the start node and one with nothing
        // else.
        for (int32_t from = 0; from < nodes; ++from)
            for (uint32_t mask : {all, all & 0x55u, all & ~1u, 1u << from}) {
                const float expected = exhaustiveShortestRoute(table, from, mask);
                EXPECT_EQ(search.shortest(from, mask), expected) << nodes << " " << from;
                EXPECT_EQ(shortestRoute(table, from, mask), expected);
            }
    }
    Base::srand(1);
}

TEST(ShortestRoute, TakesTheCheapestOrder) {
    const RouteTable table = {{0, 1, 10}, {1, 0, 2}, {10, 2, 0}};
    // 0-1-2 costs 1 + 2 = 3, against 12 for 0-2-1. From node 1, going by 0 costs 1 + 10 = 11,
    // against 12 by 2.
    EXPECT_FLOAT_EQ(shortestRoute(table, 0, 7), 3);
    EXPECT_FLOAT_EQ(shortestRoute(table, 1, 7), 11);
    EXPECT_FLOAT_EQ(shortestRoute(table, 0, 1), 0);
    // Bits past the table are no nodes.
    EXPECT_FLOAT_EQ(shortestRoute(table, 0, 0xff), 3);
}
