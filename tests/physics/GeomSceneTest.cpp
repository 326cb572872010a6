/*
 * Checks a scene of collision shapes against slow, obvious answers: overlapping pairs from testing
 * every two boxes, ray hits from testing every shape. A long random run adds, removes and moves
 * shapes and compares after each step, so an error in the incrementally kept endpoint lists shows
 * up at the step that causes it. The shorter tests fix single rules: touching counts as overlap,
 * moves take effect at the next broad phase update, and refused calls leave the scene as it was.
 */
#include "core/base/Errors.h"
#include "core/base/MathTestHelpers.h"
#include "physics/GeomBSP.h"
#include "physics/GeomScene.h"
#include "physics/GeomSphere.h"
#include "physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

using Base::RCRef;

namespace {

// A square plate in the mesh's y = 0 plane, half size `half` along x and z.
class PlateGeometry : public TreelessGeometry {
public:
    explicit PlateGeometry(float half) : half_(half) {}

    void getBounds(Vector3& centre, Vector3& size) const override {
        centre = Vector3::zero;
        size = {2 * half_, 0, 2 * half_};
    }
    float rayCast(const Vector3& from, const Vector3& to) const override {
        // A segment parallel to the plate, even one lying in its plane, is a miss; this also keeps
        // the division below from dividing by zero.
        if (from.y == to.y) return noHit;
        // The fraction of the segment at which y reaches 0: from y = 3 to y = -1 gives 3 / (3 + 1)
        // = 0.75.
        float t = from.y / (from.y - to.y);
        if (t < 0 || t > 1) return noHit;
        Vector3 p = from + (to - from) * t;
        return std::fabs(p.x) <= half_ && std::fabs(p.z) <= half_ ? t : noHit;
    }

private:
    float half_;
};

RCRef<GeomBSP> makeMesh(LevelGeometry& geometry, const Vector3& position) {
    RCRef<GeomBSP> mesh(new GeomBSP);
    mesh->geometry = &geometry;
    mesh->setTransform(makeTransform(position));
    return mesh;
}

bool overlaps(const GeomShape& a, const GeomShape& b) {
    // Inclusive on each axis, so boxes that only share a face count as overlapping, as
    // TouchingBoxesFormAPair expects of the scene.
    return a.aabbMin.x <= b.aabbMax.x && b.aabbMin.x <= a.aabbMax.x && a.aabbMin.y <= b.aabbMax.y &&
           b.aabbMin.y <= a.aabbMax.y && a.aabbMin.z <= b.aabbMax.z && b.aabbMin.z <= a.aabbMax.z;
}

std::set<GeomScene::Pair> bruteForcePairs(const GeomScene& scene) {
    std::set<GeomScene::Pair> pairs;
    const auto& shapes = scene.shapes();  // sorted by address
    // With j above i the lower address comes first in each pair, the order the scene's own pairs
    // must have for the sets to compare equal.
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j)
            if (overlaps(*shapes[i], *shapes[j])) pairs.insert({shapes[i].get(), shapes[j].get()});
    return pairs;
}

// Every endpoint's stabbing number equals the minima minus the maxima up to it, the lists are
// sorted and the links point at their endpoints.
void expectConsistentEndpoints(const BroadPhaseScene& broadPhase) {
    for (int axis = 0; axis < 3; ++axis) {
        const auto& list = broadPhase.endpoints(axis);
        int open = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            // A minimum counts itself and a maximum no longer counts its own interval: two
            // overlapping intervals read 1, 2, 1, 0.
            open += list[i].isMinimum() ? 1 : -1;
            ASSERT_EQ(list[i].link->count, open) << "axis " << axis << " endpoint " << i;
            ASSERT_EQ(list[i].link->index, i);
            if (i > 0) {
                ASSERT_LE(list[i - 1].position, list[i].position);
            }
        }
        ASSERT_EQ(open, 0);
    }
}

struct CastResult {
    GeomShape* shape = nullptr;
    float lambda = 1;
};

CastResult bruteForceCast(GeomScene& scene, const Vector3& from, const Vector3& to) {
    CastResult best;
    for (const auto& shape : scene.shapes()) {
        float lambda = 1;
        // Each shape starts again from the whole segment, so no hit hides another; the strict
        // comparison leaves a miss, or a hit at the very end, as no result.
        if (scene.rayTestMesh(shape.get(), from, to, lambda) && lambda < best.lambda)
            best = {shape.get(), lambda};
    }
    return best;
}

void countContacts(void* user, GeomShape*, GeomShape*, const GeomContact&) {
    ++*static_cast<int*>(user);
}

}  // namespace

TEST(GeomSceneTest, BroadPhaseAgreesWithBruteForce) {
    std::mt19937 random(15);
    auto grid = [&](int low, int high) {  // quarter steps, exact in float
        return std::uniform_int_distribution<int>(low, high)(random) * 0.25f;
    };
    std::vector<PlateGeometry> plates{PlateGeometry(1), PlateGeometry(2.5f), PlateGeometry(0.5f)};

    GeomScene scene;
    std::vector<RCRef<GeomShape>> shapes;
    auto randomBoxFrame = [&] { return makeTransform({grid(-24, 24), grid(-24, 24), grid(-8, 8)}); };
    int castsThatHit = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        int operation = std::uniform_int_distribution<int>(0, 9)(random);
        // Below 10 shapes every step adds one, so the scene never runs empty. At 80 or more, the
        // operations that would add fall through to the removal.
        if ((operation < 3 && shapes.size() < 80) || shapes.size() < 10) {
            RCRef<GeomShape> shape;
            if (operation == 0) {
                // Distinct heights, so that no two meshes are hit at the same fraction.
                PlateGeometry& plate = plates[step % plates.size()];
                shape = makeMesh(plate, {grid(-16, 16), grid(-8, 8) + step * 0.001f, grid(-16, 16)});
            } else {
                shape = makeBox({grid(1, 8), grid(1, 8), grid(1, 8)}, randomBoxFrame());
            }
            ASSERT_TRUE(scene.addShape(shape));
            shapes.push_back(shape);
        } else if (operation < 5) {
            size_t victim = std::uniform_int_distribution<size_t>(0, shapes.size() - 1)(random);
            // The local list still holds a reference here, so the shape outlives its removal and
            // its cleared proxy can be read.
            ASSERT_TRUE(scene.removeShape(shapes[victim]));
            EXPECT_EQ(shapes[victim]->proxy, nullptr);
            shapes.erase(shapes.begin() + victim);
        } else {
            // Only boxes move, about a third of them at a time, and the broad phase catches up
            // once for the whole batch.
            for (auto& shape : shapes)
                if (shape->getType() == GeomTypeBox && random() % 3 == 0)
                    shape->setTransform(randomBoxFrame());
            scene.updateBroadPhase();
        }
        ASSERT_EQ(scene.pairs(), bruteForcePairs(scene));
        expectConsistentEndpoints(scene.broadPhase());

        for (int cast = 0; cast < 3; ++cast) {
            // A start at height 0 makes the vertical cast a single point, which the plates report
            // as a miss.
            Vector3 from{grid(-24, 24), grid(-12, 12), grid(-24, 24)};
            // Every third cast is vertical: no endpoints to cross on x and z.
            Vector3 to = cast == 0 ? Vector3{from.x, -from.y, from.z}
                                   : Vector3{grid(-24, 24), grid(-12, 12), grid(-24, 24)};
            CastResult expected = bruteForceCast(scene, from, to);
            float lambda = 1;
            GeomShape* hit = scene.rayCast(from, to, lambda);
            ASSERT_EQ(hit, expected.shape);
            EXPECT_NEAR(lambda, expected.lambda, 1e-5f);
            castsThatHit += hit != nullptr;
        }
    }
    // Guards against a run in which both sides agree only because nearly all of the 900 casts
    // miss.
    EXPECT_GT(castsThatHit, 30);
}

TEST(GeomSceneTest, TouchingBoxesFormAPair) {
    GeomScene scene;
    auto a = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    // Sizes are half extents, so b begins at x = 2 - 1 = 1, exactly where a ends. The move to
    // 2.001 opens a gap of 0.001 and must drop the pair.
    auto b = makeBox({1, 1, 1}, makeTransform({2, 0.5f, 0}));
    scene.addShape(a);
    scene.addShape(b);
    EXPECT_EQ(scene.pairs().size(), 1u);
    b->setTransform(makeTransform({2.001f, 0.5f, 0}));
    scene.updateBroadPhase();
    EXPECT_TRUE(scene.pairs().empty());
}

TEST(GeomSceneTest, AddingTwiceAndRemovingAnAbsentShapeChangeNothing) {
    GeomScene scene;
    auto a = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    auto b = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    EXPECT_TRUE(scene.addShape(a));
    EXPECT_FALSE(scene.addShape(a));
    EXPECT_FALSE(scene.removeShape(b));
    EXPECT_EQ(scene.shapes().size(), 1u);
    // One minimum and one maximum, both from a: the second add inserted nothing.
    EXPECT_EQ(scene.broadPhase().endpoints(0).size(), 2u);
    // One reference here and one in the scene; a refused add must not keep a third.
    EXPECT_EQ(a->refCount(), 2);
}

TEST(GeomSceneTest, ShapeWithCurrentProxyIsNotMoved) {
    GeomScene scene;
    auto a = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    auto b = makeBox({1, 1, 1}, makeTransform({5, 0, 0}));
    scene.addShape(a);
    scene.addShape(b);
    // Written past setTransform, which would clear the flags. Marked current, b keeps its old
    // endpoints although it now spans x from 0 to 2 and overlaps a; clearing the flag lets the
    // next update see it.
    b->transform.translation = {1, 0, 0};
    b->flags = GeomShape::ProxyCurrent;
    scene.updateBroadPhase();
    EXPECT_TRUE(scene.pairs().empty());
    b->flags = 0;
    scene.updateBroadPhase();
    EXPECT_EQ(scene.pairs().size(), 1u);
}

TEST(GeomSceneTest, UpdateHandsPairsToTheirColliders) {
    GeomScene scene;
    auto a = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    auto b = makeBox({1, 1, 1}, makeTransform({1.5f, 0, 0}));
    RCRef<GeomSphere> sphere(new GeomSphere);
    sphere->radius = 1;
    scene.addShape(a);
    scene.addShape(b);
    scene.addShape(sphere);
    int contacts = 0;
    scene.update(countContacts, &contacts);
    EXPECT_EQ(scene.pairs().size(), 3u);
    // All three shapes overlap one another, but only the pair of boxes reaches the callback.
    EXPECT_EQ(contacts, 1);  // spheres have no collider
}

TEST(GeomSceneTest, SegmentCastFindsTheLevelMesh) {
    PlateGeometry plate(10);
    GeomScene scene;
    auto mesh = makeMesh(plate, {0, 0, 0});
    scene.addShape(mesh);
    // This box lies across the ray between y = 51 and 49, ahead of the mesh, yet the cast must
    // pass it and report the mesh.
    scene.addShape(makeBox({1, 1, 1}, makeTransform({2, 50, 3})));

    float lambda = 1;
    EXPECT_EQ(scene.rayCast({2, 100, 3}, {2, -110, 3}, lambda), mesh.get());
    // The ray drops 210 in all and meets the plate after 100 of them.
    EXPECT_NEAR(lambda, 100.0f / 210.0f, 1e-6f);

    lambda = 1;
    // x = 20 lies outside the plate's half size of 10; a miss leaves lambda untouched.
    EXPECT_EQ(scene.rayCast({20, 100, 3}, {20, -110, 3}, lambda), nullptr);
    EXPECT_EQ(lambda, 1);
}

TEST(GeomSceneTest, SceneBeyondTheEndpointRangeRefusesShapes) {
    GeomScene scene;
    std::vector<RCRef<GeomBox>> boxes;
    for (size_t i = 0; i < BroadPhaseScene::maxProxies; ++i) {
        float at = static_cast<float>(i);
        // Centres one apart with half size 0.25 leave gaps of 0.5, so the full scene holds no
        // pairs.
        boxes.push_back(makeBox({0.25f, 0.25f, 0.25f}, makeTransform({at, at, at})));
        scene.addShape(boxes.back());
    }
    auto extra = makeBox({0.25f, 0.25f, 0.25f}, makeTransform({-5, -5, -5}));
    // The refusal must come before anything is stored: the shape has no proxy, and the shape and
    // endpoint counts stay at the limit.
    EXPECT_THROW(scene.addShape(extra), Base::Errors::Simple);
    EXPECT_EQ(extra->proxy, nullptr);
    EXPECT_EQ(scene.shapes().size(), BroadPhaseScene::maxProxies);
    EXPECT_EQ(scene.broadPhase().endpoints(2).size(), 2 * BroadPhaseScene::maxProxies);
    // Removing any one shape makes room again for the one refused.
    EXPECT_TRUE(scene.removeShape(boxes[7]));
    EXPECT_TRUE(scene.addShape(extra));
}
