/*
 * Checks how wheel traces divide a vertex budget, lay ribbons of quads behind slipping wheels,
 * count drift, raise smoke and draw. The fixture sets up one car with a budget of 4000; a test
 * then typically sends a slip event, moves the car with drive and reads the slots, vertices or
 * recorded draw calls. With that budget slot k owns 3000 vertices from 3000 * k: 2250 for its
 * ring, then 750 for its tail.
 */
#include "car/WheelTraceTestSupport.h"
#include "formats/TechniqueWriter.h"
#include "render/BaseTech.h"
#include "render/RTech.h"
#include "support/NullRender.h"
#include "support/ResourceFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using WheelTraceTest = WheelTraceFixture;

}  // namespace

TEST_F(WheelTraceTest, TheBudgetSplitsIntoSlotsRingsAndTails) {
    // 4000 over one car's four wheels is 1000 a slot, split three to one. Each unit stands for 3
    // vertices and 9 indices, hence 4 * 1000 * 3 = 12000 vertices and 36000 indices.
    EXPECT_EQ(trace->slotBudget, 1000u);
    EXPECT_EQ(trace->ringBudget, 750u);
    EXPECT_EQ(trace->tailBudget, 250u);
    ASSERT_EQ(trace->records.size(), 1u);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(slot(k).number, k);
        EXPECT_EQ(slot(k).mirrored, k % 2 == 1);
    }
    EXPECT_EQ(trace->vertices.size(), 12000u);
    EXPECT_EQ(trace->indices.size(), 36000u);

    // 4000 over two cars is 4000 / 8 = 500. A share of 7 / 4 = 1 becomes 0 while 8 / 4 = 2 stays,
    // and a huge budget stops at 21845, whose 3 * 21845 = 65535 vertices suit 16-bit indices. An
    // empty car list must not divide by zero.
    const struct {
        uint32_t budget;
        int32_t cars;
        uint32_t slotBudget;
    } cases[] = {{4000, 2, 500}, {7, 1, 0}, {8, 1, 2}, {4000000, 1, 21845}, {4000, 0, 0}};
    for (const auto& each : cases) {
        std::vector<Base::RCRef<Entity>> cars;
        for (int32_t i = 0; i < each.cars; ++i) cars.push_back(new TraceTestCar);
        trace->budget = each.budget;
        trace->setUp(cars);
        EXPECT_EQ(trace->slotBudget, each.slotBudget) << each.budget << " " << each.cars;
        EXPECT_EQ(trace->records.size(), size_t(each.cars));
    }
}

TEST_F(WheelTraceTest, ASmallBudgetLaysNothing) {
    trace->budget = 7;
    trace->setUp({car});
    slip(0, true);
    drive(0.1f, 5);
    EXPECT_EQ(slot(0).mainVertices, 0);
}

TEST_F(WheelTraceTest, QuadsLieAcrossTheMotionAsWideAsTheWheel) {
    slip(0, true);
    drive(0.1f);
    ASSERT_EQ(slot(0).mainVertices, 4);
    ASSERT_EQ(slot(0).mainIndices, 6);
    const Vector3 p0 = vertex(0).position, p1 = vertex(1).position, p2 = vertex(2).position,
                  p3 = vertex(3).position;
    // Vertices 0 and 1 run along the motion on one side, 3 and 2 on the other, so these two edges
    // span the wheel width of 0.4.
    EXPECT_NEAR((p2 - p1).length(), 0.4f, 1e-5f);
    EXPECT_NEAR((p3 - p0).length(), 0.4f, 1e-5f);
    EXPECT_NEAR((p1 - p0).length(), 0.1f, 1e-5f);
    EXPECT_NEAR((p2 - p1).dot(p1 - p0), 0, 1e-6f);
    EXPECT_NEAR(p0.y, 0.031f, 1e-6f);
    // Texture t runs 5 per metre; alpha carries the opacity and the slip complement.
    EXPECT_NEAR(vertex(1).t, 0.5f, 1e-5f);
    EXPECT_EQ(vertex(0).t, 0);
    // Opacity 0.5 and slip complement 1 - 0.5 both give 0.5 * 255 = 127.5, cut to 127, or 0x7f in
    // the top byte.
    EXPECT_EQ(vertex(1).colourA, 0x7fffffffu);
    EXPECT_EQ(vertex(1).colourB, 0x7fffffffu);
    // Slot 0 takes column 0 on its left, slot 1 the mirror.
    EXPECT_EQ(vertex(1).s, 0);
    EXPECT_EQ(vertex(2).s, 0.5f);
    const std::vector<uint16_t> quad(trace->indices.begin(), trace->indices.begin() + 6);
    EXPECT_EQ(quad, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    slip(1, true);
    drive(0.1f);
    EXPECT_EQ(vertex(3000 + 1).s, 0.5f);
    EXPECT_EQ(vertex(3000 + 2).s, 0);
}

TEST_F(WheelTraceTest, TheRingRestartsAt562QuadsAndItsLastPartFadesInTheTail) {
    slip(0, true);
    // 562 quads take 2248 of the ring's 2250 vertices; one more would need 2252, so the next frame
    // restarts at the front.
    drive(0.1f, 562);
    EXPECT_EQ(slot(0).mainVertices, 2248);
    EXPECT_FALSE(slot(0).restarted);
    // The tail holds the quads written after vertex 1500.
    EXPECT_EQ(slot(0).tailVertices, 2248 - 1504);
    EXPECT_EQ(vertex(2250).position.z, vertex(1504).position.z);

    drive(0.1f);
    EXPECT_TRUE(slot(0).restarted);
    EXPECT_EQ(slot(0).mainVertices, 4);
    EXPECT_EQ(vertex(2250).colourA >> 24, 127u);
    drive(0.1f, 2);
    EXPECT_EQ(vertex(2250).colourA >> 24, 125u);
    // The main ring's vertices keep their alpha.
    EXPECT_EQ(vertex(4).colourA >> 24, 127u);

    // Back in the ring's last part the tail starts afresh.
    drive(0.1f, 374);
    // 1 + 2 + 374 = 377 quads since the restart, so the newest begins at 376 * 4 = 1504 and
    // replaces the faded tail.
    EXPECT_FALSE(slot(0).restarted);
    EXPECT_EQ(slot(0).tailVertices, 4);
    EXPECT_EQ(vertex(2250).colourA >> 24, 127u);
}

TEST_F(WheelTraceTest, AWheelSlippingInPlaceLaysNothing) {
    slip(0, true);
    drive(0, 10);
    drive(0.0001f, 10);
    EXPECT_EQ(slot(0).mainVertices, 0);
}

TEST_F(WheelTraceTest, AnEndStopsTheRibbonAndABeginFarAwayStartsWithoutABridge) {
    slip(0, true);
    drive(0.1f, 3);
    slip(0, false);
    drive(0.1f, 3);
    EXPECT_EQ(slot(0).mainVertices, 12);
    car->position.z += 50;
    slip(0, true);
    EXPECT_EQ(slot(0).length, 0);
    drive(0.1f);
    // The new quad follows the twelve old vertices, and its edge is the 0.1 m driven since the
    // begin, not the 50 m jump.
    ASSERT_EQ(slot(0).mainVertices, 16);
    EXPECT_NEAR((vertex(13).position - vertex(12).position).length(), 0.1f, 1e-4f);
    EXPECT_EQ(vertex(12).t, 0);
}

// Cars send from their entity handles: the car object itself, another entity's handle and a
// handle whose entity is gone are no car of the traces.
TEST_F(WheelTraceTest, OnlyTheCarsHandleStartsItsRibbon) {
    Base::RCRef<HEntity> other = HEntity::spawnLike(Base::Name("WheelTraceTestCar"), nullptr, 3);
    Base::RCRef<HEntity> gone = HEntity::spawnLike(Base::Name("WheelTraceTestCar"), nullptr, 3);
    gone->clear();
    for (Base::Object* sender : {static_cast<Base::Object*>(car.get()),
                                 static_cast<Base::Object*>(other.get()),
                                 static_cast<Base::Object*>(gone.get())}) {
        slip(0, true, sender);
        drive(0.1f);
        EXPECT_FALSE(trace->records[0].slipping[0]);
        EXPECT_EQ(slot(0).mainVertices, 0);
    }
    slip(0, true);
    drive(0.1f);
    EXPECT_TRUE(trace->records[0].slipping[0]);
    EXPECT_EQ(slot(0).mainVertices, 4);
}

TEST_F(WheelTraceTest, DriftCountsOnlySegmentsAboveATenthOpacity) {
    slip(0, true);
    car->opacity = 0.1f;
    drive(0.1f, 3);
    EXPECT_EQ(CarSharedState::instance().driftCounter, 0);
    car->opacity = 0.11f;
    drive(0.1f, 3);
    EXPECT_EQ(CarSharedState::instance().driftCounter, 3);
}

TEST_F(WheelTraceTest, SmokeRisesFromAboutEightPercentOfHardSlidingFrames) {
    trace->smoke.random.seed(12345);
    slip(0, true);
    car->slip = 0.8f;
    drive(0.1f, 2000);
    // Eight percent of 2000 frames is 160, and the bounds leave 40 either way. usedCount sees
    // puffs still in use, so this relies on none expiring during the run.
    const int32_t puffs = trace->smoke.usedCount();
    EXPECT_GT(puffs, 120);
    EXPECT_LT(puffs, 200);
    EXPECT_EQ(trace->smoke.quadCount, puffs);

    trace->smoke.clear();
    car->slip = 0.4f;
    drive(0.1f, 2000);
    EXPECT_EQ(trace->smoke.usedCount(), 0);
}

TEST_F(WheelTraceTest, PuffsAgeOutAfterFiveSeconds) {
    WheelTraceSmoke& smoke = trace->smoke;
    smoke.spawn({});
    smoke.advance(1, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(smoke.quadCount, 1);
    EXPECT_EQ(smoke.quads[0].colour >> 24, 0u) << "a new puff starts transparent";
    smoke.advance(1, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(smoke.quads[0].colour >> 24, 38u);
    // Half size (age x 1.2 + 1) / 2 after the step: 1.7 at age 2.
    EXPECT_NEAR(smoke.quads[2].position.x - smoke.quads[0].position.x, 3.4f, 1e-4f);
    // These bring the puff to age 5, where it is still in use; the next second takes it past the
    // limit.
    for (int32_t i = 0; i < 3; ++i) smoke.advance(1, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(smoke.usedCount(), 1);
    smoke.advance(1, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(smoke.usedCount(), 0);
    EXPECT_EQ(smoke.quadCount, 0);
}

TEST_F(WheelTraceTest, EachSlotDrawsItsRingAndWhileRestartedItsTail) {
    NullRender null;
    g_render = null.render;
    ResourceFolder resources;
    ASSERT_TRUE(null.render->loadTechLibrary());
    TempFolder::writeFile(resources / "bin/PC/sm2/wheelTrace.bin", Formats::techniqueFileBytes({}));
    Base::RCRef<Tech> technique(
        Base::RCRef<BaseTech>(new BaseTech("wheelTrace", {}))->createInstance().get());
    trace->setUp({car});
    slip(0, true);
    slip(1, true);
    drive(0.1f, 3);
    slip(1, false);
    drive(0.1f, 559);
    null.device->clearCalls();
    trace->draw(technique.get());
    // The arguments follow Direct3D 9: triangle list, base vertex, lowest index, vertex count,
    // first index, triangle count. Slot 0's tail is filled but left out, as its quads are still in
    // the ring; slots 2 and 3 are empty and make no call.
    EXPECT_EQ(null.calls({"DrawIndexed"}),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 2248, 0, 1124)",
                                        "DrawIndexedPrimitive(4, 3000, 0, 12, 9000, 6)"}));
    drive(0.1f);
    null.device->clearCalls();
    trace->draw(technique.get());
    // After the restart the tail is drawn too: 744 vertices are 186 quads, or 372 triangles, from
    // vertex 2250 and index 6750.
    EXPECT_EQ(null.calls({"DrawIndexed"}),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)",
                                        "DrawIndexedPrimitive(4, 2250, 0, 744, 6750, 372)",
                                        "DrawIndexedPrimitive(4, 3000, 0, 12, 9000, 6)"}));
    trace->draw(nullptr);
    // null ends with this test, so the global must not keep pointing at its render.
    g_render = nullptr;
}
