#include "traffic/AIAmbientCar.h"

#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "physics/BoxBoxCollider.h"
#include "physics/GeomScene.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"
#include "physics/RestingBody.h"
#include "render/ISceneMgr.h"
#include "render/SceneMgr.h"
#include "traffic/AIBubble.h"
#include "traffic/AmbientCarWheels.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficAgent.h"
#include "traffic/TrafficCamera.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <cmath>

BASE_REGISTER_CLASS(AIAmbientCar, "AIAmbientCar", Entity)

namespace {

constexpr float mass = 1000;
constexpr float inertia = 1000;
// Rolling resistance and drag of the drive line of a car out of gear, as a friction coefficient.
constexpr float rollingFriction = 0.05f;
// Where the trees wait while no agent drives them.
const Vector3 parkedPosition{10000, 10000, 10000};
// Squared distances from the camera: high detail within 20 m, low within 160 m.
constexpr float highDetailDistance2 = 400;
constexpr float lowDetailDistance2 = 25600;
// Squared distance from the player's or a crashed car within which the box collides, at least.
constexpr float leastHazardDistance2 = 25;
// Room beyond the two cars' reaches within which the box collides as well: the way the two
// close in one slow frame (a tenth of a second at 30 m/s), so that the box is live before they
// touch.
constexpr float hazardMargin = 3;
constexpr float groundCastReach = 100;
// How deep a box may lie in another one where it goes live or is moved: a touch, which crashes
// it gently, not an overlap the solver would throw it out of.
constexpr float touchDepth = 0.05f;

constexpr uint32_t plainSceneFlags = SceneFlags::dynamic | SceneFlags::lit;
constexpr uint32_t shadowSceneFlags =
    plainSceneFlags | SceneFlags::caster | SceneFlags::selfShadowing;

int32_t shadowsDetail() {
    int32_t& detail = TrafficSharedState::instance().shadowsDetail;
    if (detail >= 0) return detail;
    try {
        detail = std::max(Settings::instance().getInt("detail", "shadows_detail"), 0);
    } catch (const Base::Errors::Unknown&) {
        detail = 0;  // settings without the key cast no car shadows
    }
    return detail;
}

float distance2(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return d.dot(d);
}

// The level's height under (x, z) from a vertical cast around y: downwards from above, or
// upwards from below on a lowered road; 0 when nothing is hit.
float groundHeight(float x, float y, float z, bool fromBelow) {
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world || !world->scene()) return 0;
    Vector3 from{x, y + groundCastReach, z};
    Vector3 to{x, y - groundCastReach, z};
    if (fromBelow) std::swap(from, to);
    float fraction = 1;
    if (!world->scene()->rayCast(from, to, fraction)) return 0;
    return from.y + (to.y - from.y) * fraction;
}

// The rotation of the tilt angles and the heading, rows for row vectors: pitch turns the car
// about its side axis (nose up for a negative pitch), roll about its forward axis.
Matrix3 tiltedHeading(float roll, float yaw, float pitch) {
    const float sr = std::sin(roll), cr = std::cos(roll);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    return {{{sr * sy * sp + cr * cy, sr * cp, sr * cy * sp - cr * sy},
             {cr * sy * sp - sr * cy, cr * cp, cr * cy * sp + sr * sy},
             {sy * cp, -sp, cy * cp}}};
}

}  // namespace

AIAmbientCar::AIAmbientCar() = default;

AIAmbientCar::~AIAmbientCar() {
    TrafficSharedState& shared = TrafficSharedState::instance();
    shared.crashedCars.remove(this);
    // At shutdown the entities go in any order: the bubble's agents must not reach a car gone.
    if (shared.bubble) shared.bubble->agents.ForgetCar(this);
    setPhysical(false);
}

void AIAmbientCar::create() {
    state = Idle;
    physical = false;
}

void AIAmbientCar::destroy() {
    disable();
    TrafficSharedState::instance().crashedCars.remove(this);
    body.destroy();
    shape = nullptr;
    tyres.clear();
    curNode = nullptr;
}

void AIAmbientCar::disable() {
    setPhysical(false);
    hide(High);
    hide(Low);
}

Base::RCRef<Node::ITransform> AIAmbientCar::tree(int32_t level) const {
    return level == High ? hiNode : loNode;
}

bool& AIAmbientCar::shown(int32_t level) {
    return level == High ? hiShown : loShown;
}

void AIAmbientCar::buildCar(const std::string& sceneName) {
    special = sceneName == specialScene;
    hiScene = HEntity::spawnLike(Base::Name(sceneName), this, 1);
    loScene = HEntity::spawnLike(Base::Name(sceneName + "_L"), this, 1);
    hiNode = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(hiScene));
    loNode = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(loScene));
    curNode = hiNode;
    for (const Base::RCRef<Node::ITransform>& node : {hiNode, loNode})
        if (node) node->setPosition(parkedPosition, Node::SpaceLocal);

    Extents bounds;
    std::vector<Extents> wheels;
    if (curNode) {
        curNode->getBounds(bounds, Node::SpaceLocal, true);
        wheels = wheelBoundsOf(*curNode);
    }
    if (const Base::RCRef<PhysWorld> world = PhysWorld::instance()) {
        createRestingBody(body, world, mass, inertia);
        // Once crashed the car rolls on its wheels when pushed along, and grips across.
        body.rollingAxis = {0, 0, 1};
        body.rollingFriction = rollingFriction;
        shape = makeBodyBox(body, bodyAboveWheels(bounds, wheels));
        tyres.clear();
        for (const Extents& wheel : wheels) tyres.push_back(makeTyre(body, wheel));
    }
    setPhysical(false);
    if (state != Idle) setState(Idle);
}

void AIAmbientCar::setState(int32_t newState) {
    std::list<AIAmbientCar*>& crashed = TrafficSharedState::instance().crashedCars;
    if (state == Crashed) crashed.remove(this);
    if (newState == Crashed && state != Crashed) crashed.push_back(this);
    state = newState;
}

void AIAmbientCar::setPhysical(bool on) {
    if (physical == on) return;
    physical = on;
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world || !shape || !body.body) return;
    const Base::EventHandler contact = Base::EventHandler::of<&AIAmbientCar::onCollide>(this);
    const Base::EventHandler stepEnd = Base::EventHandler::of<&AIAmbientCar::onStepEnd>(this);
    if (on) {
        if (curNode) body.setPose(curNode->getTransform(Node::SpaceLocal).toPose());
        moveShapesWithBody();
        world->scene()->addShape(shape);
        for (const Base::RCRef<GeomTrimSphere>& tyre : tyres) world->scene()->addShape(tyre);
        body.addListener(EventPhysCollideContact::staticClassInfo(), contact);
        world->addListener(EventPhysStepEnd::staticClassInfo(), stepEnd);
    } else {
        world->scene()->removeShape(shape);
        for (const Base::RCRef<GeomTrimSphere>& tyre : tyres) world->scene()->removeShape(tyre);
        body.removeListener(EventPhysCollideContact::staticClassInfo(), contact);
        world->removeListener(EventPhysStepEnd::staticClassInfo(), stepEnd);
        restBody(body);
    }
}

void AIAmbientCar::onStepEnd(Base::RCRef<Base::Event>&) {
    moveShapesWithBody();
}

void AIAmbientCar::moveShapesWithBody() {
    moveBoxWithBody(body, *shape);
    for (const Base::RCRef<GeomTrimSphere>& tyre : tyres)
        tyre->setTransform(::Transform::fromPose(body.getPose()));
}

void AIAmbientCar::onCollide(Base::RCRef<Base::Event>& event) {
    const auto& contact = static_cast<const EventPhysCollideContact&>(*event);
    const GeomShape* other =
        contact.firstShape->body == &body ? contact.secondShape : contact.firstShape;
    if (other->getType() == GeomTypeBSP) return;
    crash();
}

void AIAmbientCar::crash() {
    if (agent && !agent->crashed) {
        agent->crashed = true;
        TrafficSharedState::instance().crashedAgents.push_back(agent);
    }
    if (body.body) dBodyEnable(body.body);
    if (state != Crashed) setState(Crashed);
}

void AIAmbientCar::show(int32_t level) {
    bool& isShown = shown(level);
    if (isShown) return;
    const Base::RCRef<Node::ITransform> node = tree(level);
    if (!node) return;
    isShown = true;
    curNode = node;
    const uint32_t flags =
        level == High && shadowsDetail() >= 1 ? shadowSceneFlags : plainSceneFlags;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->addScene(*node, flags, 0, 0, 4);
}

void AIAmbientCar::hide(int32_t level) {
    bool& isShown = shown(level);
    if (!isShown) return;
    isShown = false;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*tree(level));
}

void AIAmbientCar::selectLod(const Vector3& cameraPos, const Vector3& pos) {
    const float d2 = distance2(cameraPos, pos);
    if (d2 > lowDetailDistance2) {
        hide(High);
        hide(Low);
        lod = Hidden;
    } else if (d2 > highDetailDistance2) {
        hide(High);
        show(Low);
        lod = Low;
    } else if (d2 < highDetailDistance2) {
        hide(Low);
        show(High);
        lod = High;
    }
}

void AIAmbientCar::followGround(::Transform& transform) {
    const bool lowered = agent && agent->path.cur && agent->path.next &&
                         agent->path.cur->lowered && agent->path.next->lowered;
    const Vector3 at = transform.translation;
    // The agent's heading: its rotation's angle read back by quatToHpr turns the other way.
    const float yaw = agent ? agent->heading : 0;
    const float a = -yaw;
    const float h0 = groundHeight(at.x, at.y, at.z, lowered);
    const float behind = groundHeight(at.x + std::sin(a), at.y, at.z - std::cos(a), lowered);
    const float side = groundHeight(at.x + std::cos(a), at.y, at.z + std::sin(a), lowered);
    pitch = std::atan(behind - h0);
    roll = std::atan(side - h0);
    transform.matrix = tiltedHeading(roll, yaw, pitch);
    transform.translation = {at.x, h0, at.z};
    transform.flags = ::Transform::Rotated | ::Transform::Translated;
}

float AIAmbientCar::hazardDistance2(float otherReach) const {
    const float reach = shape ? Traffic::reachAlongLength(shape->extents) : 0;
    const float around = reach + otherReach + hazardMargin;
    return std::max(leastHazardDistance2, around * around);
}

void AIAmbientCar::updateDriven(const Vector3& cameraPos, const Vector3& playerPos) {
    const Vector3 p = agent->position;
    const TrafficSharedState& shared = TrafficSharedState::instance();
    bool nearHazard = distance2(playerPos, p) < hazardDistance2(shared.playerReach);
    for (AIAmbientCar* crashed : shared.crashedCars) {
        if (nearHazard) break;
        Vector3 at = crashed->getPosition();
        at.y = 0;
        const float reach = crashed->shape ? Traffic::reachAlongLength(crashed->shape->extents) : 0;
        nearHazard = distance2(at, p) < hazardDistance2(reach);
    }
    // The car is placed, its box with it when live, before its collision is switched on, so
    // that its box and its drawn tree stand at its agent.
    selectLod(cameraPos, p);
    if (hiShown || loShown) place(p);
    if (state != Driven) return;
    // A box made live inside another would be thrown out of it: it stays out of the collision
    // scene until its place is clear.
    const bool clear =
        physical || !curNode || clearAt(curNode->getTransform(Node::SpaceLocal));
    setPhysical(nearHazard && clear);
}

void AIAmbientCar::place(const Vector3& p) {
    if (!curNode) return;
    ::Transform transform;
    transform.translation = p;
    transform.flags = ::Transform::Translated;
    transform.setRotationY(agent->heading);
    followGround(transform);
    // A live box moved into another stops where it stood, and that touch crashes it.
    if (physical && !clearAt(transform)) {
        crash();
        return;
    }
    curNode->setTransform(transform, Node::SpaceLocal);
    curNode->execute();
    if (physical && shape && body.body) {
        body.setPose(transform.toPose());
        moveShapesWithBody();
    }
}

bool AIAmbientCar::clearAt(const ::Transform& pose) const {
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world || !world->scene() || !shape) return true;
    Base::RCRef<GeomBox> probe(new GeomBox);
    probe->extents = shape->extents;
    probe->setTransform(pose);
    for (const Base::RCRef<GeomShape>& other : world->scene()->shapes()) {
        if (other->getType() != GeomTypeBox || !other->body || other->body == &body) continue;
        if (boxOverlapDepth(*probe, static_cast<GeomBox&>(*other)) > touchDepth) return false;
    }
    return true;
}

void AIAmbientCar::updateCrashed(const Vector3& cameraPos) {
    if (agent) selectLod(cameraPos, agent->position);
    if (!body.body) return;
    const Pose pose = body.getPose();
    const ::Transform placed = ::Transform::fromPose(pose);
    if (agent) {
        // The cars behind stop for the crashed car where it lies, not where it was hit.
        agent->position.x = agent->splineX = placed.translation.x;
        agent->position.z = agent->splineZ = placed.translation.z;
    }
    if (distance2(cameraPos, placed.translation) > lowDetailDistance2) {
        hide(High);
        hide(Low);
        lod = Hidden;
    }
    if (!curNode) return;
    curNode->setTransform(placed, Node::SpaceLocal);
    curNode->execute();
}

void AIAmbientCar::updateCar(const Vector3& cameraPos, const Vector3& playerPos) {
    if (state == Driven && agent) updateDriven(cameraPos, playerPos);
    else if (state == Crashed) updateCrashed(cameraPos);
}

Vector3 AIAmbientCar::getPosition() const {
    return curNode ? curNode->getPosition(Node::SpaceWorld) : Vector3{};
}

bool AIAmbientCar::isCrashedBehindCamera() const {
    if (state != Crashed || !body.body) return false;
    return Traffic::behindCamera(::Transform::fromPose(body.getPose()).translation);
}

void AIAmbientCar::attachAgent(Traffic::TrafficAgent* driver) {
    agent = driver;
    if (!agent) {
        if (state != Idle) setState(Idle);
        setPhysical(false);
        hide(High);
        hide(Low);
        lod = Hidden;
        return;
    }
    agent->special = special;
    if (state != Driven) setState(Driven);
    const TrafficSharedState& shared = TrafficSharedState::instance();
    const Vector3 centre{shared.centreX, 0, shared.centreZ};
    updateDriven(centre, centre);
}
