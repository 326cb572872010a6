/*
 * Sets boxes on a ground, lets the world settle for two simulated seconds, then checks velocities
 * over three more and the final positions. Three tests use a static ground box, which must be
 * added first because they count it as box 0 and their own boxes from 1. The other two put level
 * meshes into the world's scene instead, so there the crates start at index 0. Those meshes belong
 * to the test and leave the scene before it ends.
 */
#include "builder/CityMesh.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float degree = std::numbers::pi_v<float> / 180;

// Boxes dropped or set down on a static ground box under gravity, stepped at 100 Hz.
class RestingBoxesTest : public PhysWorldTest {
protected:
    // The base constructor has already created the world, so gravity can be read into it here.
    RestingBoxesTest() { readParameter("env", {0, -9.81f, 0}); }

    // With a half height of 0.5 centred at y = -0.5, the top face lies at y = 0, so a box at rest
    // has its centre at its own half height.
    void addGround() { boxes->add({20, 0.5f, 20}, {0, -0.5f, 0}, 0); }

    // From two seconds on, up to five, every moving box is still at every step: below 0.01 m/s
    // and 0.02 rad/s.
    void expectStillFromTwoSeconds() {
        simulate(2);
        for (int step = 0; step < 300; ++step) {
            for (size_t i = 0; i < boxes->boxes.size(); ++i) {
                dBodyID body = boxes->boxes[i]->body.body;
                // A box without a body, such as the static ground, has no velocity to read.
                if (!body) continue;
                const dReal* v = dBodyGetLinearVel(body);
                const dReal* w = dBodyGetAngularVel(body);
                // A failed ASSERT leaves just this helper, at the first bad step; the calling test
                // still goes on to its position checks.
                ASSERT_LT(std::hypot(v[0], v[1], v[2]), 0.01)
                    << "box " << i << " at " << 2 + step * 0.01 << " s";
                ASSERT_LT(std::hypot(w[0], w[1], w[2]), 0.02)
                    << "box " << i << " at " << 2 + step * 0.01 << " s";
            }
            // simulate rounds to whole steps: 0.01 / 0.01 + 0.5 truncates to 1, so each pass
            // checks the state after exactly one step.
            simulate(0.01f);
        }
    }
};

}  // namespace

TEST_F(RestingBoxesTest, ATiltedCrateDroppedOnTheGroundComesToRest) {
    addGround();
    // The tilt lowers one corner to about 0.6 - 0.52 = 0.08 m above the ground, so the crate lands
    // on a corner and has to rock flat.
    Matrix3 tilt = Matrix3::rotationX(2 * degree) * Matrix3::rotationZ(0.5f * degree);
    boxes->add({0.5f, 0.5f, 0.5f}, {0.3f, 0.6f, -0.2f}, 20, tilt);
    expectStillFromTwoSeconds();
    EXPECT_NEAR(boxes->boxes[1]->body.getPose().position.y, 0.5f, 0.01f);
}

TEST_F(RestingBoxesTest, ACarSizedBoxTurnedAboutTheVerticalComesToRest) {
    addGround();
    // The half height is 0.7, so the box starts 1 cm above the ground, and a turn about y keeps
    // its bottom face level.
    boxes->add({0.9f, 0.7f, 2.2f}, {1, 0.71f, 2}, 1200, Matrix3::rotationY(0.3f));
    expectStillFromTwoSeconds();
    EXPECT_NEAR(boxes->boxes[1]->body.getPose().position.y, 0.7f, 0.01f);
}

TEST_F(RestingBoxesTest, AStackOfThreeBoxesEachSlightlyOffTheOneBelowStands) {
    addGround();
    // Centres at 0.5, 1.5 and 2.5 make the faces just touch, so the stack starts without a drop;
    // each box is 2 cm further along x than the one below.
    for (int level = 0; level < 3; ++level)
        boxes->add({0.5f, 0.5f, 0.5f}, {0.02f * float(level), 0.5f + float(level), 0}, 1);
    expectStillFromTwoSeconds();
    // Index 0 is the ground, so level 0 is box 1. A stack that creeps sideways by 5 mm fails even
    // if it stays upright.
    for (int level = 0; level < 3; ++level)
        EXPECT_NEAR(boxes->boxes[size_t(level) + 1]->body.getPose().position.x,
                    0.02f * float(level), 0.005f)
            << "box " << level;
}

// The road's two triangles meet along the diagonal x = z under the crates, each resting on both
// but mostly on one.
TEST_F(RestingBoxesTest, CratesDroppedAcrossTwoRoadTrianglesComeToRest) {
    // Both triangles list their corners so that the cross product of their edges points up;
    // reordering the corners of one would turn it over.
    LevelMesh road({{"road", {Vector3{-10, 0, -10}, Vector3{-10, 0, 10}, Vector3{10, 0, 10}}},
                    {"road", {Vector3{-10, 0, -10}, Vector3{10, 0, 10}, Vector3{10, 0, -10}}}});
    world->scene()->addShape(road.shape);
    Matrix3 tilt = Matrix3::rotationX(2 * degree) * Matrix3::rotationZ(-1 * degree);
    // The first crate has x > z and rests mostly on the second triangle, the other has x < z and
    // rests mostly on the first. Both centres are nearer to the diagonal than the half width of
    // 0.5, so each crate straddles it.
    for (Vector3 place : {Vector3{0.3f, 0.6f, 0}, Vector3{-5.15f, 0.6f, -5}})
        boxes->add({0.5f, 0.5f, 0.5f}, place, 20, tilt);
    expectStillFromTwoSeconds();
    for (const auto& box : boxes->boxes) EXPECT_NEAR(box->body.getPose().position.y, 0.5f, 0.01f);
    // The mesh is local and goes away before the fixture destroys its world, so its shape leaves
    // the scene first.
    world->scene()->removeShape(road.shape);
}

// The surfaces a body's level contacts name.
class SurfaceLog : public Base::RCObject {
public:
    // The cast is unchecked, so the handler must be registered for EventPhysCollideContact alone.
    // Contacts with other crates are passed over, and the set keeps one copy of each name however
    // many steps report it.
    void onContact(Base::RCRef<Base::Event>& event) {
        const auto& contact = static_cast<EventPhysCollideContact&>(*event);
        if (contact.secondShape->getType() == GeomTypeBSP)
            surfaces.insert(contact.contact->materialB.c_str());
    }
    Base::EventHandler handler() { return Base::EventHandler::of<&SurfaceLog::onContact>(this); }

    std::set<std::string> surfaces;
};

// Crates dropped on the small city's streets, one where two districts' meshes meet.
TEST_F(RestingBoxesTest, CratesDroppedOnTheSmallCityRestOnItsStreets) {
    const Builder::CityPlan& plan = Builder::CityPlan::small();
    // Each mesh is held by pointer so that it stays at its address while the vector grows.
    std::vector<std::unique_ptr<LevelMesh>> districts;
    for (size_t d = 0; d < plan.districts.size(); ++d) {
        districts.push_back(
            std::make_unique<LevelMesh>(Builder::cityDistrictMesh(plan, int32_t(d))));
        world->scene()->addShape(districts.back()->shape);
    }
    // The other on Chekhova, between its southern crossings.
    const auto chekhova = std::find_if(plan.streets.begin(), plan.streets.end(),
                                       [](const auto& street) { return street.name == "Chekhova"; });
    ASSERT_NE(chekhova, plan.streets.end());
    // These are plan coordinates: x stays x and the plan's y becomes the world's z, so {0.4, 22}
    // is dropped from {0.4, 1.5, 22}.
    const Vector2 places[] = {{0.4f, 22}, {chekhova->from.x, -66}};
    // Keeps a reference to each log, so the surfaces can be read after the simulation.
    std::vector<Base::RCRef<SurfaceLog>> logs;
    Matrix3 tilt = Matrix3::rotationX(3 * degree) * Matrix3::rotationZ(2 * degree);
    for (const Vector2& place : places) {
        ASSERT_TRUE(plan.onStreet(place));
        BodyBoxes::Box& crate = boxes->add({0.5f, 0.5f, 0.5f}, {place.x, 1.5f, place.y}, 20, tilt);
        logs.push_back(new SurfaceLog);
        crate.body.addListener(EventPhysCollideContact::staticClassInfo(), logs.back()->handler());
    }
    expectStillFromTwoSeconds();
    // No ground box was added, so place i and box i belong together.
    for (size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(i);
        Pose pose = boxes->boxes[i]->body.getPose();
        EXPECT_NEAR(pose.position.y, 0.5f, 0.01f);
        EXPECT_NEAR(pose.position.x, places[i].x, 0.2f);
        EXPECT_NEAR(pose.position.z, places[i].y, 0.2f);
        // Without this check, a crate that reported no level contact would pass the loop below
        // unnoticed.
        EXPECT_FALSE(logs[i]->surfaces.empty());
        for (const std::string& surface : logs[i]->surfaces)
            EXPECT_TRUE(surface == "road" || surface == "asphalt" || surface == "marking")
                << surface;
    }
    for (const auto& district : districts) world->scene()->removeShape(district->shape);
}
