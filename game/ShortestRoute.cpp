/*
 * Finds the least total time to visit a set of nodes in any order, ending at the last one with no
 * return to the start. RouteSearch stores each answer by node and remaining set, while the
 * exhaustive version recomputes them; both first strip the starting node from the mask.
 */
#include "game/ShortestRoute.h"

#include <cmath>

namespace {

// Larger than any route.
constexpr float noRoute = 1e10f;

// The mask without `from` and without bits past the table.
uint32_t remaining(const RouteTable& table, int32_t from, uint32_t mask) {
    // Shifting a 32-bit value by 32 is undefined, so a full table gets its mask directly. Three
    // nodes give 0b111.
    const uint32_t nodes = table.size() >= 32 ? ~0u : (1u << table.size()) - 1;
    return mask & nodes & ~(1u << from);
}

}  // namespace

// One entry per node for each subset: 3 nodes need 3 << 3 = 24. The table is held by reference and
// must outlive the search.
RouteSearch::RouteSearch(const RouteTable& table)
    : table_(table), known_(table.size() << table.size(), NAN) {}

float RouteSearch::shortest(int32_t from, uint32_t mask) {
    return through(from, remaining(table_, from, mask));
}

float RouteSearch::through(int32_t from, uint32_t rest) {
    if (rest == 0) return 0;
    // With 3 nodes, rest 0b101 and from 1 map to 5 * 3 + 1 = 16. The reference survives the
    // recursion because known_ is never resized.
    float& known = known_[size_t(rest) * table_.size() + size_t(from)];
    if (!std::isnan(known)) return known;
    float best = noRoute;
    for (int32_t next = 0; next < int32_t(table_.size()); ++next) {
        const uint32_t bit = 1u << next;
        if (!(rest & bit)) continue;
        const float time = table_[size_t(from)][size_t(next)] + through(next, rest & ~bit);
        if (time < best) best = time;
    }
    known = best;
    return best;
}

float shortestRoute(const RouteTable& table, int32_t from, uint32_t mask) {
    return RouteSearch(table).shortest(from, mask);
}

float exhaustiveShortestRoute(const RouteTable& table, int32_t from, uint32_t mask) {
    // Removing the current node at each level shrinks the mask, which is what ends the recursion.
    mask = remaining(table, from, mask);
    if (mask == 0) return 0;
    float best = noRoute;
    for (int32_t next = 0; next < int32_t(table.size()); ++next) {
        if (!(mask & (1u << next))) continue;
        const float time =
            table[size_t(from)][size_t(next)] + exhaustiveShortestRoute(table, next, mask);
        if (time < best) best = time;
    }
    return best;
}
