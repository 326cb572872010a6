// Every delivery place of the sample, its filling stations and the garage, in the level as the
// game loads it: a driver in the nearest lane sees the place's column and drives into its trigger
// on a straight run, and the minimap marks the place where the map picture shows its ground.
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/SampleHud.h"
#include "car/CarHUD.h"
#include "car/HudGeometry.h"
#include "core/base/Extents.h"
#include "core/base/Utf8.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/DeliveryPlacesMap.h"
#include "game/DrivingRules.h"
#include "game/GameProcess.h"
#include "game/Level.h"
#include "game/PassengerHost.h"
#include "game/ObjManager.h"
#include "game/SimpleObj.h"
#include "physics/GeomScene.h"
#include "physics/GeomShape.h"
#include "physics/PhysWorld.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a driver looks for and drives into: the column standing at the point, the trigger round it.
struct Target {
    std::string name;
    Vector3 point;
    float trigger;  // m on the ground plane
};

// A driver's eye above the lane, how far along the lane it looks from, the run's width.
constexpr float eyeHeight = 1.2f, sightRange = 30, runWidth = 3;
// A car's passenger gets out this far from a place.
constexpr float placeTrigger = 7;
// The ground of a run clears a kerb; this high above the road it meets nothing.
constexpr float kerbClearance = Builder::CityPlan::kerbHeight + 0.1f;

// A standing object's box in the world.
struct Obstacle {
    std::string name;
    Transform toLocal;                 // world to the box's frame
    Vector3 half;                      // in that frame, centred on its origin
    std::array<Vector2, 4> footprint;  // the box's corners on the ground plane
};

// Whether the segment from a to b passes through the box.
bool segmentHits(const Obstacle& box, const Vector3& a, const Vector3& b) {
    const Vector3 p = transformPoint(box.toLocal, a), q = transformPoint(box.toLocal, b);
    float low = 0, high = 1;
    const std::array<float, 3> from = {p.x, p.y, p.z}, to = {q.x, q.y, q.z},
                               half = {box.half.x, box.half.y, box.half.z};
    for (size_t axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        if (std::fabs(d) < 1e-6f) {
            if (std::fabs(from[axis]) > half[axis]) return false;
            continue;
        }
        float t0 = (-half[axis] - from[axis]) / d, t1 = (half[axis] - from[axis]) / d;
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}

// Whether two convex quadrilaterals on the ground overlap (separating axes).
bool quadsOverlap(const std::array<Vector2, 4>& a, const std::array<Vector2, 4>& b) {
    for (const auto* quad : {&a, &b})
        for (size_t i = 0; i < 4; ++i) {
            const Vector2 edge = (*quad)[(i + 1) % 4] - (*quad)[i];
            const Vector2 axis{-edge.y, edge.x};
            float aLow = 1e30f, aHigh = -1e30f, bLow = 1e30f, bHigh = -1e30f;
            for (const Vector2& p : a) {
                aLow = std::min(aLow, p.dot(axis));
                aHigh = std::max(aHigh, p.dot(axis));
            }
            for (const Vector2& p : b) {
                bLow = std::min(bLow, p.dot(axis));
                bHigh = std::max(bHigh, p.dot(axis));
            }
            if (aHigh <= bLow || bHigh <= aLow) return false;
        }
    return true;
}

// Whether the segment meets the level's collision geometry.
bool levelHit(const Vector3& from, const Vector3& to) {
    float lambda = 1;
    return PhysWorld::instance()->scene()->rayCast(from, to, lambda) != nullptr;
}

Vector2 ground(const Vector3& p) {
    return {p.x, p.z};
}

// The nearest point of the lane's middle line to a ground point.
Vector2 nearestOnLane(const Builder::RoadLane& lane, const Vector2& p) {
    const Vector2 along = lane.direction();
    const float t = std::clamp((p - lane.start).dot(along), 0.0f, lane.length());
    return lane.start + along * t;
}

class DeliveryPlacesReach : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame(0, true));
        ASSERT_TRUE(harness.playLevel());
        const auto map = Base::dynamicRefCast<DeliveryPlacesMap>(HEntity::entityOf(
            EntityMng::instance()->find(Base::Name("glob\\PlacesMap"))));
        ASSERT_TRUE(map);
        places = map->places;
        for (const Place& place : places)
            targets.push_back({Base::utf8FromUtf16(place.name), place.position, placeTrigger});
        targets.push_back(
            {"the garage", DrivingRules::garageEntrance, DrivingRules::triggerRadius});
        const std::vector<Transform>& stations = GameProcess::instance().stations;
        for (size_t i = 0; i < stations.size(); ++i)
            targets.push_back({"filling station " + std::to_string(i), stations[i].translation,
                               DrivingRules::triggerRadius});
        ASSERT_GE(stations.size(), 2u);
        readObstacles();
    }

    // The standing objects of the level, pedestrians aside: their models' boxes where they stand,
    // whether or not they collide yet.
    void readObstacles() {
        const auto manager = Base::dynamicRefCast<ObjManager>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
        ASSERT_TRUE(manager);
        for (const Base::RCRef<HEntity>& handle : manager->objects) {
            const auto object = Base::dynamicRefCast<SimpleObj>(HEntity::entityOf(handle));
            if (!object || dynamic_cast<Character*>(object.get())) continue;
            const Base::RCRef<Node::ITransform> model = object->node();
            if (!model) continue;
            Extents bounds;
            model->getBounds(bounds, Node::SpaceLocal, true);
            const Transform frame = object->transform * bounds.transform;
            Obstacle box{model->getName(), frame.inverse(), bounds.halfExtents, {}};
            const Vector3& h = bounds.halfExtents;
            const std::array<Vector3, 4> corners = {
                {{-h.x, 0, -h.z}, {h.x, 0, -h.z}, {h.x, 0, h.z}, {-h.x, 0, h.z}}};
            for (size_t i = 0; i < 4; ++i)
                box.footprint[i] = ground(transformPoint(frame, corners[i]));
            obstacles.push_back(std::move(box));
        }
        ASSERT_FALSE(obstacles.empty());
    }

    // Whether the segment is free of the level and of every standing object.
    bool clear(const Vector3& from, const Vector3& to) const {
        if (levelHit(from, to)) return false;
        return std::none_of(obstacles.begin(), obstacles.end(),
                            [&](const Obstacle& box) { return segmentHits(box, from, to); });
    }

    // Why the target's column is hidden from some eye of its nearest lane within sight range,
    // empty when every eye sees its middle, where the car is to stop, at some height.
    std::string hiddenFrom(const Target& target) const {
        const Builder::RoadLane& lane = roads.nearestLane(ground(target.point));
        const Vector2 along = lane.direction();
        for (float t = 0; t <= lane.length(); t += 2) {
            const Vector2 at = lane.start + along * t;
            if ((at - ground(target.point)).length() > sightRange) continue;
            const Vector3 eye{at.x, eyeHeight, at.y};
            bool seen = false;
            for (float height : {1.0f, 2.0f}) {
                const Vector3& p = target.point;
                seen = seen || clear(eye, {p.x, p.y + height, p.z});
            }
            if (!seen)
                return "from the lane at (" + std::to_string(std::lround(at.x)) + ", " +
                       std::to_string(std::lround(at.y)) + ")";
        }
        return {};
    }

    // What blocks the straight run, runWidth wide, from the nearest lane point into the trigger;
    // empty when nothing does. A car in the lane already inside the trigger needs its own
    // footprint free.
    std::string runBlockedBy(const Target& target) const {
        const Builder::RoadLane& lane = roads.nearestLane(ground(target.point));
        const Vector2 start = nearestOnLane(lane, ground(target.point));
        const Vector2 toTarget = ground(target.point) - start;
        const float distance = toTarget.length();
        const Vector2 dir =
            distance > 1e-3f ? toTarget * (1 / distance) : Builder::rightOf(lane.direction());
        // From a car's half length behind the lane point to 1 m inside the trigger.
        const Vector2 from = start - dir * (runWidth / 2);
        const Vector2 to = start + dir * std::max(distance - target.trigger + 1, 0.0f);
        const Vector2 side = Vector2{-dir.y, dir.x} * (runWidth / 2);
        const std::array<Vector2, 4> run = {{from - side, to - side, to + side, from + side}};
        for (const Obstacle& box : obstacles)
            if (quadsOverlap(run, box.footprint)) return box.name;
        for (float s = -runWidth / 2; s <= runWidth / 2 + 1e-3f; s += 0.25f)
            for (float height : {kerbClearance, 1.0f}) {
                const Vector2 a = from + Vector2{-dir.y, dir.x} * s;
                const Vector2 b = to + Vector2{-dir.y, dir.x} * s;
                if (levelHit({a.x, height, a.y}, {b.x, height, b.y}))
                    return "the level " + std::to_string(height) + " m up";
            }
        return {};
    }

    GameHarness harness;
    const Builder::CityRoads roads{Builder::CityPlan::chosen()};
    std::vector<Place> places;
    std::vector<Target> targets;
    std::vector<Obstacle> obstacles;
};

}  // namespace

TEST_F(DeliveryPlacesReach, EachColumnIsSeenFromItsLaneAndItsTriggerReachedOnAStraightRun) {
    for (const Target& target : targets) {
        // The kerbs and the near level are in the detail round the point.
        Level::live()->updateLod(target.point, true);
        const std::string hidden = hiddenFrom(target);
        EXPECT_TRUE(hidden.empty()) << target.name << ": its column is hidden " << hidden;
        const std::string blocked = runBlockedBy(target);
        EXPECT_TRUE(blocked.empty()) << target.name << ": the run into it is blocked by "
                                     << blocked;
    }
}

// The HUD's point of a place is where its column stands, and on the turning map the dot of the
// place lies on the picture's texel of that ground.
TEST_F(DeliveryPlacesReach, TheMinimapMarksEachPlaceOnItsGround) {
    CarHUD* hud = PassengerHost::current().hud();
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->places.size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string name = Base::utf8FromUtf16(places[i].name);
        const Vector3 mapPoint = toMapSpace(places[i].position);
        const CarHUD::MapPlace& shown = hud->places[i];
        EXPECT_EQ(shown.x, mapPoint.x) << name;
        EXPECT_EQ(shown.z, mapPoint.z) << name;
        CarHUD::setGoal(*hud, places[i].name);
        const auto column = Base::dynamicRefCast<Node::ITransform>(
            HEntity::entityOf(hud->markers[0].entity));
        ASSERT_TRUE(column) << name;
        const Vector3 standing = column->getTransform(Node::SpaceWorld).translation;
        EXPECT_LT((ground(standing) - ground(places[i].position)).length(), 0.01f) << name;
        CarHUD::removeGoal(*hud, -1);

        // The car 20 m off, heading three ways.
        const Vector3 car = places[i].position + Vector3{12, 0, -16};
        for (float yaw : {0.0f, 1.1f, -2.6f}) {
            const MapView view(mapMode(false), 768, 1, car, yaw);
            const Vector2 dot = view.project(mapPoint);
            // The picture's corners are an affine map from screen to texture: solve it back.
            const std::array<ScreenVertex, 4> picture = view.picture();
            const Vector2 texel =
                Builder::hudMapTexel(places[i].position.x, places[i].position.z) *
                (1.0f / Builder::hudMapSize);
            const ScreenVertex& o = picture[0];
            const ScreenVertex& u = picture[1];
            const ScreenVertex& v = picture[3];
            const float a = u.u - o.u, b = v.u - o.u, c = u.v - o.v, d = v.v - o.v;
            const float det = a * d - b * c;
            const float s = ((texel.x - o.u) * d - b * (texel.y - o.v)) / det;
            const float t = (a * (texel.y - o.v) - c * (texel.x - o.u)) / det;
            const Vector2 onPicture{o.x + s * (u.x - o.x) + t * (v.x - o.x),
                                    o.y + s * (u.y - o.y) + t * (v.y - o.y)};
            EXPECT_LT((dot - onPicture).length(), 0.5f) << name << " at yaw " << yaw;
        }
    }
}

