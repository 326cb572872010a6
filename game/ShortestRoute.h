#pragma once

#include <cstdint>
#include <vector>

// Travel times between nodes: row from, column to.
using RouteTable = std::vector<std::vector<float>>;

// The least total times of routes over one table, each (node, remaining set) worked out once and
// kept for later questions, so that tables of up to 16 nodes stay quick.
class RouteSearch {
public:
    explicit RouteSearch(const RouteTable& table);

    // The least total time of a route from `from` through every other node of mask (bit i for
    // node i; bits past the table are left out): the least, over each next node in ascending
    // order, of the step to it plus the rest of the route from it. Equal to
    // exhaustiveShortestRoute bit for bit.
    float shortest(int32_t from, uint32_t mask);

private:
    float through(int32_t from, uint32_t rest);

    const RouteTable& table_;
    std::vector<float> known_;  // per remaining set and node; NaN until worked out
};

// One question to a fresh search.
float shortestRoute(const RouteTable& table, int32_t from, uint32_t mask);

// The same sums by trying every order of the nodes: for checking and measuring RouteSearch.
float exhaustiveShortestRoute(const RouteTable& table, int32_t from, uint32_t mask);
