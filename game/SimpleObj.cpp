/*
 * Places a level object's model, switches its scene on and off by detail level, and can drop it
 * onto the ground. Placement goes through setTransform, which passes it on to the models; show and
 * hide add and remove the scene of whichever model curNode refers to. While enabled, the object is
 * joined to its host's execute and realize channels, for the periodic ground search and the
 * on-screen label.
 */
#include "game/SimpleObj.h"

#include "app/Application.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "physics/SnapToGround.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

BASE_REGISTER_CLASS(SimpleObj, "SimpleObj", Entity)

namespace {

// Dynamic and lit, casting no shadow of its own.
constexpr uint32_t objectSceneFlags = 5;
constexpr float labelSize = 20;

Base::RCRef<Node::ITransform> nodeOf(const Base::RCRef<HEntity>& handle) {
    return Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(handle));
}

}  // namespace

void SimpleObj::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res");
    if (parameter != res) return;
    // Must come before the handles change, because hide finds the scene to remove through curNode.
    hide();
    hiNode = HEntity::spawnLike(readName(in), this, 3);
    // Both levels share one entity here, so switching between 0 and 1 shows the same model.
    loNode = hiNode;
    curNode = loNode;
}

Base::RCRef<Node::ITransform> SimpleObj::node() const {
    return nodeOf(curNode);
}

// Both detail models are placed, not just the visible one, so a later level change shows the other
// in the right spot.
void SimpleObj::setTransform(const ::Transform& placement) {
    transform = placement;
    if (snapEvery == 1) snapToGround(transform);
    for (const Base::RCRef<HEntity>& handle : {hiNode, loNode}) {
        if (const Base::RCRef<Node::ITransform> model = nodeOf(handle)) {
            model->setTransform(transform, Node::SpaceLocal);
            model->execute();
        }
    }
}

// Hiding first takes out the old level's model while curNode still refers to it; show then picks
// the new one. Level 2 stops after the hide.
void SimpleObj::setLod(int32_t level) {
    if (level == lod) return;
    lod = level;
    hide();
    if (level <= 1) show();
}

void SimpleObj::resetToSpawn() {
    setTransform(spawnTransform);
}

void SimpleObj::show() {
    if (shown) return;
    shown = true;
    curNode = lod == 0 ? hiNode : loNode;
    const Base::RCRef<Node::ITransform> model = node();
    SceneMgr* scenes = SceneMgr::instance();
    if (model && scenes) scenes->addScene(*model, objectSceneFlags, 0, 0, 4);
}

void SimpleObj::hide() {
    if (!shown) return;
    shown = false;
    const Base::RCRef<Node::ITransform> model = node();
    SceneMgr* scenes = SceneMgr::instance();
    if (model && scenes) scenes->removeScene(*model);
}

// Only the horizontal offset counts, so the model stays upright. For a point straight along +Z the
// heading is 0 and yaw is pi, making the Z row (0, 0, -1), whose opposite points at the target. A
// point directly above or below uses heading 0.
void SimpleObj::faceTowards(const Vector3& point) {
    const float dx = point.x - transform.translation.x;
    const float dz = point.z - transform.translation.z;
    const float heading = dx == 0 && dz == 0 ? 0 : std::atan2(dx, dz);
    const float yaw = heading + std::numbers::pi_v<float>;
    const float c = std::cos(yaw), s = std::sin(yaw);
    ::Transform turned = transform;
    turned.matrix.setRow(0, {c, 0, -s});
    turned.matrix.setRow(1, {0, 1, 0});
    turned.matrix.setRow(2, {s, 0, c});
    // The rows written above replace the whole matrix, so of the old flags only Translated still
    // holds.
    turned.flags = (turned.flags & ::Transform::Translated) | ::Transform::Rotated;
    setTransform(turned);
}

void SimpleObj::execute() {
    ++frameCount;
    // The first test also keeps a zero snapEvery away from the modulo. A value of 5 tries on
    // frames 5, 10 and so on.
    if (snapEvery <= 1 || frameCount % snapEvery != 0) return;
    // Until the ground is found, each try starts a metre higher, to get out from under it.
    const bool hit = snapToGround(transform);
    transform.translation.y += 1.0f;
    // snapEvery is at least 2 here, so setTransform does not snap a second time.
    setTransform(transform);
    spawnTransform = transform;
    if (hit) snapEvery = snappedForGood;
}

void SimpleObj::realize() {
    if (label.empty() || !shown) return;
    IRender* render = RENDER::instance();
    Application* application = Application::instance();
    float x = 0, y = 0;
    if (render && application && render->worldToScreen(transform.translation, x, y))
        application->addDebugMessage(labelSize, label, x, y);
}

// The flag keeps a repeated call from joining the channels twice. The radius is the larger
// horizontal half-extent of the low model: half-extents of 2 by 3 give 3.
void SimpleObj::enable() {
    if (enabled) return;
    enabled = true;
    joinHostChannel(executeChannelName(), *this);
    joinHostChannel(realizeChannelName(), *this);
    if (const Base::RCRef<Node::ITransform> low = nodeOf(loNode)) {
        Extents bounds;
        low->getBounds(bounds, Node::SpaceLocal, true);
        radius = std::max(bounds.halfExtents.x, bounds.halfExtents.z);
    }
}

void SimpleObj::disable() {
    if (!enabled) return;
    enabled = false;
    leaveHostChannel(executeChannelName(), *this);
    leaveHostChannel(realizeChannelName(), *this);
}

void SimpleObj::destroy() {
    // The scene has to go before the handles are cleared, since hide reaches it through them.
    hide();
    curNode = hiNode = loNode = nullptr;
}
