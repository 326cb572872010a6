/*
 * Shows and hides one scene of a level, keeping the scene manager, the host's execute channel and
 * the event listeners in step. init() spawns the scene entity, update() caches its local
 * transform, and show() combines that with the placement given to place(). One flag shared by all
 * locations decides whether update() and enable() show the scene, while shown_ keeps a repeated
 * show() from joining the channel and announcing again.
 */
#include "game/Location.h"

#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "physics/LocationSceneEvents.h"
#include "render/SceneMgr.h"

BASE_REGISTER_CLASS(Location, "Location", Entity)

namespace {

bool locationsVisible = false;

// Locations are static occluders and shadow receivers.
constexpr uint32_t locationSceneFlags = 0x180;

}  // namespace

bool Location::visible() {
    return locationsVisible;
}

void Location::setVisible(bool on) {
    locationsVisible = on;
}

void Location::bindScript(Base::ClassBinder<Location>& binder) {
    binder.method<&Location::scriptShow>("show");
    binder.method<&Location::scriptHide>("hide");
}

void Location::scriptShow(Base::VariantList*, Base::Variant*) {
    show();
}

void Location::scriptHide(Base::VariantList*, Base::Variant*) {
    hide();
}

void Location::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    static const Base::Name scene("scene");
    if (parameter != scene) return;
    const Base::Name type = readName(in);
    // The name is read before this test so that the stream moves past it even on a restore; the
    // scene handle then comes from load().
    if (reason == Restored) return;
    // Hidden while scene_ still leads to the old node: once the handle is dropped, hide() finds no
    // node and returns before removing anything.
    if (locationsVisible) hide();
    scene_ = nullptr;
    if (!type.empty()) scene_ = HEntity::spawnLike(type, this, 1);
}

void Location::update(int32_t reason) {
    if (reason == Restored) return;
    if (scene_) scene_->applyPendingState();
    if (Base::RCRef<Node::ITransform> node = sceneNode())
        sceneLocal_ = node->getTransform(Node::SpaceLocal);
    if (locationsVisible) show();
}

void Location::enable() {
    if (locationsVisible) show();
}

void Location::disable() {
    if (locationsVisible) hide();
}

void Location::destroy() {
    scene_ = nullptr;
}

// Reads in the order save() writes. bound_ and shown_ are not part of the stream.
void Location::load(aistream& in) {
    readEntityRef(in, scene_);
    in >> sceneLocal_ >> placement_;
}

void Location::save(aostream& out) {
    writeEntityRef(out, scene_);
    out << sceneLocal_ << placement_;
}

void Location::place(const ::Transform& placement, const BoundData& bound) {
    placement_ = placement;
    bound_ = bound;
}

Base::RCRef<Node::ITransform> Location::sceneNode() const {
    if (!scene_ || !scene_->has(HEntity::running)) return nullptr;
    return Base::dynamicRefCast<Node::ITransform>(scene_->getEntity());
}

void Location::show() {
    Base::RCRef<Node::ITransform> node = sceneNode();
    if (!node) return;
    // Built from the cached transform, not from the node's current one, so showing twice does not
    // apply the placement twice.
    node->setTransform(placement_ * sceneLocal_, Node::SpaceLocal);
    node->execute();
    if (SceneMgr* scenes = SceneMgr::instance())
        scenes->addScene(*node, locationSceneFlags, 0, 0, 4);
    if (shown_) return;
    // The channel keeps one entry per join, so a location joins once per showing.
    joinHostChannel(executeChannelName(), *this);
    // Set before the event goes out, so a handler that calls show() again does not announce a
    // second time.
    shown_ = true;
    Base::RCRef<EventLocSceneAdd> event(new EventLocSceneAdd);
    event->scene = node;
    Base::Event::send(event, this);
}

void Location::hide() {
    Base::RCRef<Node::ITransform> node = sceneNode();
    if (!node) return;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*node);
    leaveHostChannel(executeChannelName(), *this);
    if (!shown_) return;
    shown_ = false;
    Base::RCRef<EventLocSceneRemove> event(new EventLocSceneRemove);
    event->scene = node;
    Base::Event::send(event, this);
}
