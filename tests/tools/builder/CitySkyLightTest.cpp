// The sky's light baked into a mesh's vertices: where walls and the ground hide the sky.
#include "builder/CitySkyLight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Builder::SolidBox;

// Two 10 m high blocks in an L: one at x in [0, 10], z in [0, 20], the other against its +x face
// at z in [10, 20]; the ground at (10, 10) lies in the corner between them.
const std::vector<SolidBox> solids = {{{0, 0, 0}, {10, 10, 20}}, {{10, 0, 10}, {20, 10, 20}}};

// One stream of the given points with their normals.
Formats::AgmMeshDesc pointsMesh(const std::vector<std::pair<Vector3, Vector3>>& points) {
    Formats::AgmMeshDesc mesh;
    Formats::AgmStreamDesc stream;
    stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
    for (const auto& [position, normal] : points)
        stream.addVertex(position, {normal.x, normal.y, normal.z, 0, 0});
    mesh.streams.push_back(stream);
    return mesh;
}

}  // namespace

TEST(CitySkyLightTest, TheSkyFallsOffAtWallFeetBesideWallsAndMostInCorners) {
    const Vector3 up = Vector3::unitY, east = Vector3::unitX;
    struct Case {
        const char* place;
        Vector3 position, normal;
    };
    const Case cases[] = {
        {"open ground", {-40, 0, -40}, up},
        {"roof", {5, 10, 5}, up},
        {"top of the wall", {10, 9.5f, 2}, east},
        {"middle of the wall", {10, 5, 2}, east},
        {"foot of the wall", {10, 0, 2}, east},
        {"ground beside the wall", {10, 0, 2}, up},
        {"ground in the corner", {10, 0, 10}, up},
    };
    std::vector<std::pair<Vector3, Vector3>> points;
    for (const Case& c : cases) points.push_back({c.position, c.normal});
    const std::vector<float> shares = Builder::skyShares(pointsMesh(points), solids);
    ASSERT_EQ(shares.size(), std::size(cases));
    const auto share = [&](size_t i) { return shares[i]; };
    EXPECT_FLOAT_EQ(share(0), 1) << cases[0].place;
    EXPECT_FLOAT_EQ(share(1), 1) << cases[1].place;
    // Down the wall the ground comes nearer.
    EXPECT_GT(share(2), 0.95f);
    EXPECT_LT(share(3), share(2));
    EXPECT_LT(share(4), share(3));
    EXPECT_NEAR(share(4), 0.5f, 0.1f) << "half the wall's sky is ground at its foot";
    EXPECT_NEAR(share(5), 0.5f, 0.1f) << "half the ground's sky is wall beside it";
    EXPECT_LT(share(6), share(5) - 0.1f) << cases[6].place;
    EXPECT_GT(share(6), 0);
}

// Obstacles beyond reach hide nothing; the shares are the same on every run.
TEST(CitySkyLightTest, FarSolidsHideNothingAndSharesRepeat) {
    const Formats::AgmMeshDesc mesh =
        pointsMesh({{{-Builder::skyShadowReach - 0.5f, 0, 5}, Vector3::unitY},
                    {{-3, 0, 5}, Vector3::unitY}});
    const std::vector<float> shares = Builder::skyShares(mesh, solids);
    EXPECT_FLOAT_EQ(shares[0], 1);
    EXPECT_LT(shares[1], 1);
    EXPECT_EQ(Builder::skyShares(mesh, solids), shares);
}

TEST(CitySkyLightTest, TheSolidsFollowThePlansBuildingsOrBlocks) {
    const Builder::CityPlan& plan = Builder::CityPlan::small();
    size_t buildings = 0;
    for (const Builder::CityBlock& block : plan.blocks) buildings += block.buildings.size();
    EXPECT_EQ(Builder::buildingSolids(plan).size(), plan.blocks.size() + buildings);
    const std::vector<SolidBox> blocks = Builder::blockSolids(plan);
    ASSERT_EQ(blocks.size(), plan.blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(blocks[b].min.x, plan.blocks[b].bounds.minX);
        EXPECT_GE(blocks[b].max.y, Builder::CityPlan::kerbHeight);
    }
}
