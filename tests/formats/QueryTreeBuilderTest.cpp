/*
 * Builds query trees from triangle soups and checks them through the reader that the program uses.
 * The builder returns bare units, so each test puts the unit count in front before handing the
 * bytes to the tree. The tests then walk the nodes from the root with a stack of pending indices,
 * gathering which triangles each node lists and how they lie relative to its plane. The last test
 * covers input that leaves nothing to build.
 */
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"
#include "formats/QueryTreeBuilder.h"
#include "render/QueryTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Soup {
    std::vector<Vector3> positions;
    std::vector<std::array<uint32_t, 3>> triangles;

    // Splits the quad along its a-c diagonal into the triangles abc and acd, so corners must be
    // given in order around the outline. Each quad adds its own four positions; neighbours share
    // none.
    void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        const uint32_t first = uint32_t(positions.size());
        positions.insert(positions.end(), {a, b, c, d});
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
    }
};

// A ground of 16 x 16 tiles, a long strip across it at kerb height and a few leaning walls.
Soup town() {
    Soup soup;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const float x = float(i) * 4, z = float(j) * 4;
            soup.quad({x, 0, z}, {x, 0, z + 4}, {x + 4, 0, z + 4}, {x + 4, 0, z});
        }
    // The ground takes 16 * 16 * 2 = 512 triangles, so the strip's two are numbers 512 and 513,
    // which the test below relies on.
    soup.quad({0, 0.15f, 30}, {0, 0.15f, 34}, {64, 0.15f, 34}, {64, 0.15f, 30});
    for (int w = 0; w < 6; ++w) {
        const float x = 5 + float(w) * 9;
        soup.quad({x, 0, 10}, {x + 1, 6, 10}, {x + 1, 6, 18}, {x, 0, 18});
    }
    return soup;
}

}  // namespace

TEST(QueryTreeBuilder, NodesHoldTheirPlanesTrianglesAndCrossingTrianglesGoBothWays) {
    const Soup soup = town();
    const Formats::Bytes units = Formats::buildQueryTree(soup.positions, soup.triangles);
    Formats::Bytes file;
    Formats::BytesOut out(file);
    writeUInt32(out, uint32_t(units.size() / Agm::queryUnitBytes));
    file.insert(file.end(), units.begin(), units.end());
    QueryTree tree;
    aimstream in(file.data(), int32_t(file.size()));
    tree.read(in, uint32_t(soup.triangles.size()));  // the reader's checks of the layout hold

    std::vector<int> held(soup.triangles.size(), 0);
    int emptyAxisNodes = 0;
    // Node 0 is the root; a negative child index means that there is no child on that side.
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const QueryTree::Node node = tree.node(pending.back());
        pending.pop_back();
        const Vector3& n = node.plane.normal;
        const float components[3] = {n.x, n.y, n.z};
        EXPECT_EQ(std::abs(components[node.axis]), 1.0f) << "the dominant component is +-1";
        for (float c : components) EXPECT_LE(std::abs(c), 1.0f);
        EXPECT_LE(node.triangleCount, 15);
        // With one component at +-1, a squared length of exactly 1 means the other two are zero,
        // so this counts axis-aligned planes without triangles.
        emptyAxisNodes += node.triangleCount == 0 && n.dot(n) == 1;
        for (int32_t i = 0; i < node.triangleCount; ++i) {
            const int32_t t = node.triangle(i);
            ++held[size_t(t)];
            for (uint32_t corner : soup.triangles[size_t(t)])
                EXPECT_NEAR(node.plane.distance(soup.positions[corner]) / n.length(), 0, 1e-4);
        }
        for (int32_t child : {node.negative, node.positive})
            if (child >= 0) pending.push_back(child);
    }
    for (size_t t = 0; t < held.size(); ++t) EXPECT_GE(held[t], 1) << t;
    EXPECT_GT(emptyAxisNodes, 10) << "the ground is cut by planes that hold no triangles";
    // Two triangles held at least 4 times in total means that they are listed twice on average.
    EXPECT_GE(held[512] + held[513], 4) << "the strip crosses splits and is kept on both sides";
}

// A shape crossing a node's plane meets the node's triangles only near it: over a wide ground
// of 4 m tiles no node holds tiles more than a few tiles apart.
TEST(QueryTreeBuilder, NodesHoldTrianglesThatLieNearEachOther) {
    Soup soup;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const float x = float(i) * 4, z = float(j) * 4;
            soup.quad({x, 0, z}, {x, 0, z + 4}, {x + 4, 0, z + 4}, {x + 4, 0, z});
        }
    const Formats::Bytes units = Formats::buildQueryTree(soup.positions, soup.triangles);
    Formats::Bytes file;
    Formats::BytesOut out(file);
    writeUInt32(out, uint32_t(units.size() / Agm::queryUnitBytes));
    file.insert(file.end(), units.begin(), units.end());
    QueryTree tree;
    aimstream in(file.data(), int32_t(file.size()));
    tree.read(in, uint32_t(soup.triangles.size()));

    size_t held = 0;
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const QueryTree::Node node = tree.node(pending.back());
        pending.pop_back();
        // Starts inverted so that the first corner sets both bounds. Height is ignored, as the
        // ground is flat.
        Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (int32_t i = 0; i < node.triangleCount; ++i)
            for (uint32_t corner : soup.triangles[size_t(node.triangle(i))]) {
                const Vector3& p = soup.positions[corner];
                low = {std::min(low.x, p.x), 0, std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), 0, std::max(high.z, p.z)};
            }
        held += size_t(node.triangleCount);
        if (node.triangleCount > 0) {
            // 16 is the width of four 4 m tiles.
            EXPECT_LE(high.x - low.x, 16);
            EXPECT_LE(high.z - low.z, 16);
        }
        for (int32_t child : {node.negative, node.positive})
            if (child >= 0) pending.push_back(child);
    }
    // The sum over all nodes must equal the 64 * 64 * 2 = 8192 triangles put in.
    EXPECT_EQ(held, soup.triangles.size()) << "tiles lie within cells: none is listed twice";
}

TEST(QueryTreeBuilder, TrianglesWithoutAreaAreLeftOut) {
    // The three points lie on one line, so the first triangle has no area, and the second repeats
    // a corner. With both left out, the result has no units at all.
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    const std::vector<std::array<uint32_t, 3>> triangles = {{0, 1, 2}, {1, 1, 0}};
    EXPECT_TRUE(Formats::buildQueryTree(positions, triangles).empty());
}
