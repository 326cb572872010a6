// Rams into things standing at the kerb in the real game on its window, for screenshots: a new game
// with the intro skipped, then the taxi driven into a litter bin standing and one lying against the
// kerb ahead of the start, its side over half the bin; at 20 km/h from across their streets into
// the kiosk, the bench and the lamp nearest the start, head on, and the kiosk at 30 degrees; and at
// 30 degrees towards the kerb into a traffic car of each kind named (limoScn and microScn unless
// told) standing on the lane ahead; the pedestrians stand still throughout. Each time the throttle
// is held until the contact and 5 s on, then reverse for 2 s after the taxi stops; it prints "shot
// NAME" at the contact, a second later, after the push and after the reverse, for a grabber outside
// (tools/contact_shots.sh), and the metres the taxi went on and back and the thing moved. Run from
// the game folder. Exit status 0 when every step ran, 1 when one failed.
#include "car/Car.h"
#include "car/CarCamera.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/Level.h"
#include "game/ObjManager.h"
#include "game/PhysObj.h"
#include "game/SimpleObj.h"
#include "tools/play/KerbCast.h"
#include "tools/play/PropRun.h"
#include "tools/play/ScriptedPlay.h"
#include "tools/play/WindowedPlay.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <list>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kmh = 1 / 3.6f;
constexpr float degrees = std::numbers::pi_v<float> / 180;
constexpr float binRadius = 0.3f;

Vector3 rowOf(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

Vector3 along(float heading) {
    return {std::sin(heading), 0, std::cos(heading)};
}

float groundDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

template <class T>
T* entity(const char* name) {
    Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(name));
    return handle ? dynamic_cast<T*>(handle->entity()) : nullptr;
}

class ContactRun {
public:
    explicit ContactRun(ScriptedPlay& play) : play_(play), start_(play.car()->getTransform()) {}

    // The traffic gone and none to come; every one of its cars kept for the cars' turns.
    void clearTraffic() {
        Traffic::AgentManager& agents = AIBubble::instance()->agents;
        const std::list<AIAmbientCar*> driving = agents.activeCars;
        for (AIAmbientCar* ambient : driving) agents.ReleaseCar(ambient, false);
        if (cars_.empty()) {
            cars_.assign(agents.freeCars.begin(), agents.freeCars.end());
            cars_.insert(cars_.end(), agents.recycledCars.begin(), agents.recycledCars.end());
        }
        agents.Clear();
        for (Traffic::GraphNode& node : AIBubble::instance()->graph.nodes) node.count = 0;
    }

    // A litter bin standing, or lying, against the kerb 15 m ahead of the start, met along the
    // kerb at 20 km/h with the taxi's side over half of it.
    PlayResult bin(const char* name, bool fallen) {
        auto* objects = entity<ObjManager>("glob\\objManager");
        if (!objects) return PlayResult::failed("no object manager");
        auto* object = dynamic_cast<PhysObj*>(objects->createObject("propBarrel")->entity());
        if (!object) return PlayResult::failed("no litter bin");
        const Vector3 forward = rowOf(start_.toMatrix4(), 2);
        ::Transform placed = start_;
        placed.translation = start_.translation + forward * 15;
        placed.translation.y = 0;
        const std::optional<Vector3> kerb =
            nearestKerb(placed.translation, rowOf(start_.toMatrix4(), 0), 10);
        if (!kerb) return PlayResult::failed("no kerb ahead");
        Vector3 out = placed.translation - *kerb;
        out = out * (1 / out.length());
        placed.translation = *kerb + out * (binRadius + 0.02f);
        ::Transform taxi = start_;
        taxi.translation = placed.translation + out * 0.6f - forward * 15;
        taxi.translation.y = start_.translation.y;
        if (fallen) {
            placed.matrix = Matrix3::rotationX(std::numbers::pi_v<float> / 2) * start_.matrix;
            placed.translation.y = binRadius;
        }
        placeTaxi(taxi);
        object->setTransform(placed);
        object->update(Entity::Fresh);
        object->enable();
        play_.frames();
        const Vector3 place = object->body.getPose().position;
        const auto where = [&] { return object->body.getPose().position; };
        const PlayResult rammed = ram(name, forward, 20 * kmh, where,
                                      [&] { return (where() - place).length() > 0.02f; });
        // Out of the world and out of sight, away from the next one's way.
        object->disable();
        ::Transform away = object->transform;
        away.translation.y -= 1000;
        object->setTransform(away);
        return rammed;
    }

    // The standing prop of the type nearest the start, met from across its street at 20 km/h,
    // turned by the angle from straight across.
    PlayResult prop(const std::string& name, const char* type, float angle) {
        const std::optional<PropRun> run =
            propRun(type, angle, start_.translation, play_.car()->getBounds().halfExtents);
        auto* objects = entity<ObjManager>("glob\\objManager");
        SimpleObj* object = run && objects ? placedObject(*objects, run->prop) : nullptr;
        if (!object)
            return PlayResult::failed(std::string("no ") + type + " beside a straight stretch");
        placeTaxi(run->car);
        std::optional<GeomBSP> shown = shownModel(*object);
        if (!shown) return PlayResult::failed(name + " is not shown");
        float deepest = 0;
        const PlayResult rammed =
            ram(name, rowOf(run->car.toMatrix4(), 2), 20 * kmh, [&] { return run->prop; }, [&] {
                deepest = std::max(deepest, depthInto(*play_.car()->bodyBox, *shown));
                return deepest > 0;
            });
        deepest = std::max(deepest, depthInto(*play_.car()->bodyBox, *shown));
        std::printf("%s: the taxi's body %.3f m into it at the contact and at the end\n",
                    name.c_str(), deepest);
        std::fflush(stdout);
        return rammed;
    }

    // A traffic car of the kind standing on the lane ahead, met at 30 degrees towards the kerb.
    PlayResult car(const std::string& kind) {
        AIAmbientCar* standing = nullptr;
        for (AIAmbientCar* ambient : cars_)
            if (!standing && ambient->hiNode->getName() == kind) standing = ambient;
        if (!standing) return PlayResult::failed("no traffic car " + kind);
        Traffic::TrafficAgent* agent = stand(*standing);
        if (!agent) return PlayResult::failed("no " + kind + " stands on the lane ahead");
        // The taxi's front first meets the car's rear or side on the line to its centre.
        const float angle = 30 * degrees, heading = agent->heading + angle;
        const Vector3 half = standing->shape->extents.halfExtents;
        const float reach = play_.car()->getBounds().halfExtents.z +
                            std::min(half.z / std::cos(angle), half.x / std::sin(angle));
        ::Transform taxi;
        taxi.setRotationY(heading);
        taxi.translation = agent->position - along(heading) * (reach + 3);
        taxi.translation.y = start_.translation.y;
        taxi.flags |= ::Transform::Translated;
        placeTaxi(taxi);
        return ram(kind, along(heading), 1e9f, [&] { return standing->getPosition(); },
                   [&] { return standing->state == AIAmbientCar::Crashed; });
    }

private:
    Vector3 taxiAt() const { return play_.car()->getTransform().translation; }

    // The taxi's speed, forwards positive; its body's, as a frame may hold no physics step.
    float speed() const {
        Car& taxi = *play_.car();
        const dReal* v = dBodyGetLinearVel(taxi.model->chassis.body.body);
        const Vector3 forward = rowOf(taxi.getTransform().toMatrix4(), 2);
        return Vector3{float(v[0]), float(v[1]), float(v[2])}.dot(forward);
    }

    // Frames for up to that many seconds while the condition holds.
    void framesWhile(float seconds, const std::function<bool()>& condition) {
        for (int32_t i = 0; i < int32_t(seconds / ScriptedPlay::frameTime) && condition(); ++i)
            play_.frames();
    }

    // The car alone on its lane node nearest 15 m ahead of the start, driven by an agent that
    // never moves.
    Traffic::TrafficAgent* stand(AIAmbientCar& standing) {
        AIBubble& bubble = *AIBubble::instance();
        bubble.active = true;
        clearTraffic();
        const Vector3 ahead = start_.translation + rowOf(start_.toMatrix4(), 2) * 15;
        Traffic::GraphNode* place = nullptr;
        float best = 1e9f;
        for (Traffic::GraphNode& node : bubble.graph.nodes) {
            if (node.lowered || node.turns.size() != 1) continue;
            const float d = std::hypot(node.x - ahead.x, node.z - ahead.z);
            if (d < best) best = d, place = &node;
        }
        bubble.agents.freeCars.push_back(&standing);
        if (!place || !bubble.agents.SpawnAgent(place)) return nullptr;
        Traffic::TrafficAgent* agent = &bubble.agents.agents.back();
        agent->speed = agent->maxSpeed = 0;
        play_.frames();
        return agent;
    }

    // The taxi stopped by the hand brake, then set down there, the camera after it and the
    // level loaded round it.
    void placeTaxi(const ::Transform& taxi) {
        play_.hold("carThrottle", false);
        play_.hold("carBrake", false);
        play_.hold("carHandBrake", true);
        framesWhile(10, [&] { return std::fabs(speed()) > 0.2f; });
        play_.hold("carHandBrake", false);
        play_.car()->setTransform(taxi);
        CarCamera* camera = Traffic::trafficCamera();
        // Else the camera comes after the taxi from where it was.
        if (camera) camera->freshlyBound = true;
        framesWhile(0.5f, [] { return true; });
        if (camera) Level::live()->updateLod(rowOf(camera->matrix, 3), true);
    }

    // The throttle (up to the top speed) until the taxi meets the obstacle, then 5 s more; the
    // brake until the taxi stops, then 2 s of reverse.
    PlayResult ram(const std::string& name, const Vector3& way, float topSpeed,
                   const std::function<Vector3()>& where, const std::function<bool()>& met) {
        const Vector3 place = where();
        const auto throttle = [&](bool going) {
            play_.hold("carThrottle", speed() < topSpeed);
            return going;
        };
        float contactSpeed = 0;
        framesWhile(4, [&] {
            if (met()) return false;
            contactSpeed = speed();
            return throttle(true);
        });
        if (!met()) return PlayResult::failed("the taxi never reached " + name);
        const Vector3 contact = taxiAt();
        shot(name + "-contact");
        framesWhile(1, [&] { return throttle(true); });
        // A crashed car out of the camera's sight goes back to its pool soon after.
        const float moved = groundDistance(where(), place);
        shot(name + "-push");
        framesWhile(4, [&] { return throttle(true); });
        const float on = (taxiAt() - contact).dot(way);
        shot(name + "-pushed");
        play_.hold("carThrottle", false);
        play_.hold("carBrake", true);
        framesWhile(5, [&] { return std::fabs(speed()) > 0.2f; });
        const Vector3 stopped = taxiAt();
        framesWhile(2, [] { return true; });
        const float back = groundDistance(taxiAt(), stopped);
        shot(name + "-reversed");
        std::printf("%s: met at %.1f km/h, the taxi on %.2f m in 5 s of throttle and back %.2f m "
                    "in 2 s of reverse, the %s moved %.2f m in the first second\n",
                    name.c_str(), contactSpeed / kmh, on, back, name.c_str(), moved);
        std::fflush(stdout);
        return PlayResult::done();
    }

    ScriptedPlay& play_;
    const ::Transform start_;
    std::vector<AIAmbientCar*> cars_;
};

PlayResult playContacts(ScriptedPlay& play, const std::vector<std::string>& kinds) {
    if (PlayResult started = play.startNewGame(0, true); !started) return started;
    if (PlayResult driving = play.playLevel(); !driving) return driving;
    ContactRun run(play);
    AIBubble::instance()->active = false;
    run.clearTraffic();
    // A pedestrian near where the taxi stops would hail it, or be run over, and bring a window.
    if (auto* objects = entity<ObjManager>("glob\\objManager"))
        for (const Base::RCRef<HEntity>& handle : objects->objects)
            if (auto* pedestrian = dynamic_cast<Character*>(handle->entity()))
                pedestrian->disable();
    for (const auto& [name, fallen] : {std::pair{"bin", false}, std::pair{"fallen-bin", true}})
        if (PlayResult rammed = run.bin(name, fallen); !rammed) return rammed;
    struct Prop {
        const char* name;
        const char* type;
        float angle;
    };
    for (const Prop& prop : {Prop{"kiosk", "propKiosk", 0}, Prop{"bench", "propBench", 0},
                             Prop{"lamp", "propLamp", 0},
                             Prop{"kiosk-at-30-degrees", "propKiosk", 30 * degrees}})
        if (PlayResult rammed = run.prop(prop.name, prop.type, prop.angle); !rammed) return rammed;
    for (const std::string& kind : kinds)
        if (PlayResult rammed = run.car(kind); !rammed) return rammed;
    return PlayResult::done();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> kinds(argv + 1, argv + argc);
    if (kinds.empty()) kinds = {"limoScn", "microScn"};
    return playOnWindow("contact_shots",
                        [&](ScriptedPlay& play) { return playContacts(play, kinds); });
}
