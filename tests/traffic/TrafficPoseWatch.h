#pragma once

#include "car/Car.h"
#include "core/base/Event.h"
#include "core/base/RCObject.h"
#include "physics/BoxBoxCollider.h"
#include "physics/GeomBox.h"
#include "physics/GeomScene.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// Every traffic car the player can see, looked at after each physics step: how far the lowest
// corner of its box stands above where it rests over the road under it, how far it leans from
// upright, and how deep its box lies in another traffic car's or the player's car's. The worst of
// each over the watch, the first step past the marks of a car off the ground or inside another,
// the longest time a pair stayed inside each other beyond the overlap limit, and the fastest a
// crashed car was thrown.
class TrafficPoseWatch : public Base::RCObject {
public:
    static constexpr float liftMark = 0.5f, overlapMark = 0.2f;
    static constexpr float liftLimit = 1.0f, tiltLimit = 0.7853982f, overlapLimit = 0.15f;

    struct Worst {
        float value = 0;
        std::string where;
    };

    explicit TrafficPoseWatch(Car* player) : player_(player) {
        PhysWorld::instance()->addListener(EventPhysStepEnd::staticClassInfo(), handler());
    }
    // Call before the world goes.
    void stop() {
        if (const Base::RCRef<PhysWorld> world = PhysWorld::instance())
            world->removeListener(EventPhysStepEnd::staticClassInfo(), handler());
    }

    void onStepEnd(Base::RCRef<Base::Event>& event) {
        time_ = static_cast<const EventPhysStepEnd&>(*event).simTime;
        ++steps;
        const AIBubble* bubble = AIBubble::instance();
        if (!bubble) return;
        std::vector<std::pair<const AIAmbientCar*, Base::RCRef<GeomBox>>> boxes;
        for (const AIAmbientCar* car : bubble->agents.activeCars) {
            ::Transform pose;
            if (!car->shape || !poseOf(*car, pose)) continue;
            Base::RCRef<GeomBox> box(new GeomBox);
            box->extents = car->shape->extents;
            box->setTransform(pose);
            boxes.emplace_back(car, box);
            look(*car, *box, pose);
        }
        std::map<std::pair<const void*, const void*>, float> inside;
        for (size_t i = 0; i < boxes.size(); ++i) {
            GeomBox& box = *boxes[i].second;
            if (player_ && player_->bodyBox)
                inside[{boxes[i].first, player_}] = boxOverlapDepth(box, *player_->bodyBox);
            for (size_t j = i + 1; j < boxes.size(); ++j)
                inside[{boxes[i].first, boxes[j].first}] = boxOverlapDepth(box, *boxes[j].second);
        }
        for (const auto& [pair, d] : inside) {
            const bool withPlayer = pair.second == player_;
            const auto* second = static_cast<const AIAmbientCar*>(pair.second);
            const std::string what = name(static_cast<const AIAmbientCar*>(pair.first)) + " in " +
                                     (withPlayer ? std::string("the player's car") : name(second));
            note(overlap, d, what);
            if (d > overlapMark) markFirst(what + " by " + std::to_string(d) + " m");
            float& held = overlapHeld_[pair];
            held = d > overlapLimit ? held + static_cast<const EventPhysStepEnd&>(*event).step : 0;
            const auto crashed = [](const void* car) {
                return static_cast<const AIAmbientCar*>(car)->state == AIAmbientCar::Crashed;
            };
            const bool bodies = withPlayer || crashed(pair.first) || crashed(pair.second);
            note(bodies ? longestOverlap : longestPassing, held, what);
        }
        for (auto held = overlapHeld_.begin(); held != overlapHeld_.end();)
            held = inside.count(held->first) ? std::next(held) : overlapHeld_.erase(held);
    }

    int32_t steps = 0;
    Worst lift, tilt, overlap;
    Worst fastest;  // of a crashed car's body, m/s
    // Seconds beyond the overlap limit: of a pair of which one is crashed or the player's car,
    // and of two driven cars passing through each other on their agents' paths.
    Worst longestOverlap, longestPassing;
    std::string firstBad;  // empty while no car left the ground or went into another

private:
    // Where the car's box stands as the player sees it: the body once it moves under physics or
    // collides, the shown tree otherwise; false for a hidden car.
    static bool poseOf(const AIAmbientCar& car, ::Transform& pose) {
        if (car.state == AIAmbientCar::Crashed || car.physical) {
            pose = ::Transform::fromPose(car.body.getPose());
            return true;
        }
        if (car.lod == AIAmbientCar::Hidden || !car.curNode) return false;
        pose = car.curNode->getTransform(Node::SpaceLocal);
        return true;
    }

    void look(const AIAmbientCar& car, const GeomBox& box, const ::Transform& pose) {
        const ::Transform frame = box.worldTransform(pose);
        Vector3 lowest{0, 1e9f, 0};
        for (int32_t corner = 0; corner < 8; ++corner) {
            const Vector3 h = box.extents.halfExtents;
            const Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y,
                                corner & 4 ? h.z : -h.z};
            const Vector3 at = transformPoint(frame, local);
            if (at.y < lowest.y) lowest = at;
        }
        const float rest = box.extents.transform.translation.y - box.extents.halfExtents.y;
        const float lifted = lowest.y - groundUnder(lowest) - rest;
        const float leaning = std::acos(std::clamp(pose.matrix.m[1][1], -1.0f, 1.0f));
        note(lift, lifted, name(&car));
        note(tilt, leaning, name(&car));
        if (car.state == AIAmbientCar::Crashed && car.body.body) {
            const dReal* v = dBodyGetLinearVel(car.body.body);
            note(fastest, std::sqrt(float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])), name(&car));
        }
        if (lifted > liftMark) markFirst(name(&car) + " up " + std::to_string(lifted) + " m");
    }

    // The road under the point: the first level surface below a little above it.
    static float groundUnder(const Vector3& at) {
        const Base::RCRef<PhysWorld> world = PhysWorld::instance();
        const Vector3 from{at.x, at.y + 0.5f, at.z}, to{at.x, at.y - 100, at.z};
        float fraction = 1;
        if (!world->scene()->rayCast(from, to, fraction)) return 0;
        return from.y + (to.y - from.y) * fraction;
    }

    std::string name(const AIAmbientCar* car) const {
        std::ostringstream text;
        text << (car->hiNode ? std::string(car->hiNode->getName()) : "car") << "@" << car
             << (car->state == AIAmbientCar::Crashed ? " crashed" : "")
             << (car->physical ? " live" : "");
        return text.str();
    }

    void note(Worst& worst, float value, const std::string& what) {
        if (value <= worst.value) return;
        std::ostringstream text;
        text << what << " at step " << steps << " (" << time_ << " s)";
        worst = {value, text.str()};
    }

    void markFirst(const std::string& what) {
        if (!firstBad.empty()) return;
        std::ostringstream text;
        text << what << " at step " << steps << " (" << time_ << " s)";
        firstBad = text.str();
    }

    Base::EventHandler handler() {
        return Base::EventHandler::of<&TrafficPoseWatch::onStepEnd>(this);
    }

    Car* player_;
    float time_ = 0;
    std::map<std::pair<const void*, const void*>, float> overlapHeld_;
};
