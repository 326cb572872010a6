/*
 * Drives the player's car on the physics world's events: input is polled when a frame begins, the
 * controls and then the model advance after each physics step, and when the frame ends the chassis
 * body's pose is copied to the scene nodes, with the passenger, slip events and sounds following.
 * The setup has an order: create makes the controls and the model, init reads the scene and the
 * data, update fits the model to that scene, and enable puts both into the world. Scene and bodies
 * share one origin, to which fitToWheels shifts the scene's children. The player's car and the
 * damage catalogue are reached through CarSharedState.
 */
#include "car/Car.h"

#include "car/CarSharedState.h"
#include "car/CarWheelEvents.h"
#include "app/Application.h"
#include "core/base/Errors.h"
#include "core/base/ParamTree.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "core/entity/EntityMng.h"
#include "core/res/ResourceTypes.h"
#include "physics/GeomBox.h"
#include "physics/GeomScene.h"
#include "physics/PhysBody.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"
#include "physics/SnapToGround.h"
#include "render/SceneMgr.h"
#include "scene/ANIMATION.h"
#include "scene/LevelLocator.h"
#include "scene/Mesh.h"
#include "traffic/AIBubble.h"
#include "traffic/ClearPlace.h"

#include <algorithm>

BASE_REGISTER_CLASS(Car, "Car", Entity)

namespace {

// The index pairs each name with the wheel of the same index from the chassis, both when the model
// is fitted and when the nodes are posed, so the order must match that of chassis.wheels().
const char* const suspensionNodes[4] = {"SuspFL", "SuspFR", "SuspRL", "SuspRR"};
const char* const driverNodeNames[3] = {"char1", "char2", "char3"};
// The car's scenes cast and take shadows and are drawn with the body's materials.
constexpr uint32_t carSceneFlags = 0x465;

// Each search starts afresh from position 0. Callers test the result, as a scene may lack the
// node.
Base::RCRef<Node::ITransform> childNamed(Node::ITransform& node, std::string_view name) {
    int32_t position = 0;
    return node.findNextByName(position, name, -1);
}

Base::RCRef<Entity> liveEntity(const char* instance) {
    Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance));
    return handle ? handle->getEntity() : nullptr;
}

// The nearest point of the traffic bubble's road network where a box turned by rotation stands
// clear of the traffic's cars; without a network, the place itself.
Vector3 clearRoadPoint(const Vector3& place, const Extents& box, const Matrix3& rotation) {
    const auto bubble = Base::dynamicRefCast<AIBubble>(liveEntity("glob\\bubble"));
    try {
        // A missing bubble and a caught failure both write a diagnostic and fall through to the
        // return of the unchanged place, so recovery still sets the car somewhere. Only
        // Base::Errors::Unknown is caught here.
        if (bubble)
            return Traffic::ClearPointOnNearestChord(bubble->structure, place, box, rotation);
        Base::writeDiagnostic("Car: no \"glob\\bubble\"; the car is set upright where it stands");
    } catch (const Base::Errors::Unknown& failure) {
        Base::writeDiagnostic("Car: no road to recover onto (" + failure.message() +
                              "); the car is set upright where it stands");
    }
    return place;
}

}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// GeomBox, whose full type is included in this source.
Car::Car() = default;
Car::~Car() = default;

void Car::bindScript(Base::ClassBinder<Car>& binder) {
    binder.method<&Car::getViewAim>("getViewAim");
    binder.method<&Car::getWheelSlip>("getWheelSlip");
    binder.method<&Car::getWheelOpac>("getWheelOpac");
    binder.method<&Car::getWheelFrame>("getWheelFrame");
    binder.method<&Car::getWheelVel>("getWheelVel");
    binder.method<&Car::getWheelMtl>("getWheelMtl");
    binder.method<&Car::getWheelWidth>("getWheelWidth");
}

void Car::create() {
    controller = std::make_unique<CarController>(inputHeld);
    model = CarModel::create();
    model->listener = this;
    const std::array<CarWheel*, 4> modelWheels = model->chassis.wheels();
    // These are borrowed pointers into the model's chassis, good only as long as this model lives.
    for (size_t i = 0; i < wheels.size(); ++i) wheels[i].wheel = modelWheels[i];
    Application::instance()->getChannel(Base::Name("car")).add(this, 0);
}

void Car::destroy() {
    // Must come first: disable still needs the scene root to take it out of the scene manager and
    // the model to destroy its bodies, and both are dropped below.
    disable();
    // The game binds the car anew when its context brings it back.
    CarSharedState& shared = CarSharedState::instance();
    if (shared.playerCar.get() == this) {
        shared.playerCar = nullptr;
        shared.catalogue = &shared.standInCatalogue;
    }
    if (Application* application = Application::instance())
        application->getChannel(Base::Name("car")).remove(this);
    model = nullptr;
    controller.reset();
    scene = nullptr;
}

Base::RCRef<Node::ITransform> Car::root() const {
    return scene ? Base::dynamicRefCast<Node::ITransform>(scene->getEntity()) : nullptr;
}

std::string Car::typeName() const {
    const EntityType* type = handle() ? handle()->type() : nullptr;
    return type ? type->name.c_str() : "Car";
}

// Each call reads one block, chosen by the parameter; any other name leaves the stream untouched.
// "phys" needs the model, so create has to run before it.
void Car::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    if (parameter == Base::Name("res")) {
        readResources(in);
    } else if (parameter == Base::Name("loc")) {
        readPlacement(in);
    } else if (parameter == Base::Name("char")) {
        readPassengerPoints(in);
    } else if (parameter == Base::Name("phys")) {
        Base::RCRef<ParamTree> tree(new ParamTree);
        tree->read(in);
        model->applyParams(*tree, tree->root(), reason == StateSwitched);
    }
}

// The order of the reads is the format of the block: scene type, three floats, eight idle cues,
// eight drive cues, then the skid and hit sounds. Moving one read would misread everything after
// it.
void Car::readResources(aistream& in) {
    const Base::Name sceneType = readName(in);
    comHeight = readFloat(in);
    frontLoad = readFloat(in);
    rearLoad = readFloat(in);
    const auto readCues = [&](int32_t count, bool looped) {
        std::vector<std::unique_ptr<Sound::SoundCue>> cues;
        for (int32_t i = 0; i < count; ++i) {
            cues.push_back(std::make_unique<Sound::SoundCue>(readString(in)));
            if (looped) cues.back()->enableLoop();
        }
        return cues;
    };
    idleCues = readCues(8, true);
    driveCues = readCues(8, true);
    const std::string skid = readString(in);
    const std::string hit = readString(in);
    // Each wheel gets a cue of its own for the same sound, so one wheel's skid can start or stop
    // without touching another's.
    for (Wheel& wheel : wheels) {
        wheel.skidCue = std::make_unique<Sound::SoundCue>(skid);
        wheel.skidCue->enableLoop();
    }
    hitCues.clear();
    for (int32_t i = 0; i < 3; ++i) hitCues.push_back(std::make_unique<Sound::SoundCue>(hit));
    currentIdleCue = currentDriveCue = 1;
    nextHitCue = 0;
    engineSoundClock = 0;
    lastEngineSoundTime = -1;

    scene = HEntity::spawnLike(sceneType, this, 1);
    const Base::RCRef<Node::ITransform> node = root();
    // A wrong scene type is reported here by name, before later code uses the root without testing
    // it.
    if (!node)
        throw Base::Errors::Simple(Base::formatString("%s: no scene of type \"%s\"",
                                                      typeName().c_str(), sceneType.c_str()));
    // A scene may lack some of the figures; their entries stay null. Those found start hidden
    // until selectDriver shows one. In setFlags the first argument is the value and the second the
    // mask, so 0 with FlagDrawn clears just that flag.
    for (size_t i = 0; i < driverNodes.size(); ++i) {
        driverNodes[i] = childNamed(*node, driverNodeNames[i]);
        if (driverNodes[i]) driverNodes[i]->setFlags(0, Node::FlagDrawn, true);
    }
}

void Car::readPlacement(aistream& in) {
    in >> placement;
    // Before there is a scene, the placement is only kept in its field.
    if (const Base::RCRef<Node::ITransform> node = root()) {
        node->setTransform(placement, Node::SpaceLocal);
        node->execute();
    }
}

void Car::readPassengerPoints(aistream& in) {
    in >> boardingPoint >> seatPoint;
    charValue = readInt32(in);
    // The stream holds board, pay, leave, which differs from the order in which the header
    // declares the fields.
    boardAnimation = readString(in);
    payAnimation = readString(in);
    leaveAnimation = readString(in);
}

// The scene's pending state is applied first so that the fit measures the scene as it will be
// used, and the damage parts are collected after the fit has shifted the children. Only the scene
// node is moved to the start; the bodies take over its pose in enable.
void Car::update(int32_t) {
    if (scene) scene->applyPendingState();
    fitToWheels();
    collectDamageParts();
    CarModelNode::resetTree(*model, true);
    if (const Base::RCRef<Node::ITransform> start = findLevelLocator("start"))
        if (const Base::RCRef<Node::ITransform> node = root()) {
            node->setTransform(start->getTransform(Node::SpaceWorld), Node::SpaceWorld);
            node->execute();
        }
    seatPassenger();
}

// Runs every frame because the seat point is composed with the root's current transform, so the
// passenger would stay behind if this were not repeated. Other cars, and a car without a
// passenger, do nothing.
void Car::seatPassenger() {
    CarSharedState& shared = CarSharedState::instance();
    if (shared.playerCar.get() != this || !root()) return;
    const auto passenger =
        Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(shared.currentPassenger));
    if (!passenger) return;
    passenger->setTransform(getSeatPoint(), Node::SpaceLocal);
    passenger->execute();
}

void Car::fitToWheels() {
    const Base::RCRef<Node::ITransform> node = root();
    if (!node) throw Base::Errors::Simple(typeName() + ": the car has no scene");
    // Written as a negated comparison so that a NaN load is refused as well as a zero or negative
    // sum.
    if (!(frontLoad + rearLoad > 0))
        throw Base::Errors::Simple(typeName() + ": frontLoad + rearLoad is not positive");
    std::array<Vector3, 4> places;
    for (size_t i = 0; i < places.size(); ++i) {
        const Base::RCRef<Node::ITransform> suspension = childNamed(*node, suspensionNodes[i]);
        const Base::RCRef<Node::ITransform> base =
            suspension ? childNamed(*suspension, "WheelBase") : nullptr;
        if (!base)
            throw Base::Errors::Simple(Base::formatString(
                "%s: the scene has no \"%s\"%s", typeName().c_str(), suspensionNodes[i],
                suspension ? " with a \"WheelBase\"" : ""));
        // The wheel's place is the product of the two local transforms, so only the suspension
        // node and its wheel base count towards it.
        places[i] = (suspension->getTransform(Node::SpaceLocal) *
                     base->getTransform(Node::SpaceLocal))
                        .translation;
    }
    // The fit is measured before any child moves. Subtracting its centre then makes that point the
    // root's origin: with a centre of (0, 0.5, 0.1), a child at (0, 0.5, 1.3) goes to (0, 0, 1.2).
    // Without the shift the scene would be drawn off the body, whose pose is copied straight to
    // the root.
    const CarFit fit = CarFit::measure(getBounds(), places, comHeight, frontLoad, rearLoad);
    for (int32_t i = 0; i < node->getChildCount(); ++i) {
        const Base::RCRef<Node::ITransform> child = node->getChild(i);
        child->setPosition(child->getPosition(Node::SpaceLocal) - fit.centre, Node::SpaceLocal);
    }
    node->execute();
    fit.applyTo(model->chassis);
}

// Needs the scene from "res", as the root is dereferenced directly; the same holds for the
// boarding and seat points and the bounds.
const ::Transform& Car::getTransform() {
    return root()->getTransform(Node::SpaceWorld);
}

void Car::setTransform(const ::Transform& transform) {
    const Base::RCRef<Node::ITransform> node = root();
    if (!node) return;
    node->setTransform(transform, Node::SpaceLocal);
    node->execute();
    // The root's local transform serves as the bodies' world pose, here, in enable and in
    // frameUpdate, so the root must not hang under a parent with a transform of its own.
    model->chassis.setPose(node->getTransform(Node::SpaceLocal).toPose());
    // Its drive line and controls too start afresh: in neutral, the engine idling, the shaft
    // still, no pedal held over from where it was taken.
    CarModelNode::resetTree(*model, true);
    if (controller) controller->reset();
}

::Transform Car::getBoardingPoint() {
    return root()->getTransform(Node::SpaceLocal) * boardingPoint;
}

::Transform Car::getSeatPoint() {
    return root()->getTransform(Node::SpaceLocal) * seatPoint;
}

Extents Car::getBounds() {
    Extents bounds;
    root()->getBounds(bounds, Node::SpaceLocal, true);
    return bounds;
}

// If the scene's animation has not been found yet, only the clock and the flag are set;
// updateIdleAnimation starts the clip itself once it finds the animation.
void Car::enterIdle() {
    idleTime = 0;
    if (sceneAnimation) sceneAnimation->animation->play("idle");
    idlePlaying = true;
}

void Car::selectDriver(int32_t index) {
    if (index < 0 || index >= int32_t(driverNodes.size())) return;
    if (currentDriver >= 0 && !driverNodes[size_t(currentDriver)]) return;
    // Hiding comes before showing, so choosing the figure already on show leaves it visible.
    if (currentDriver >= 0) driverNodes[size_t(currentDriver)]->setFlags(0, Node::FlagDrawn, true);
    if (driverNodes[size_t(index)])
        driverNodes[size_t(index)]->setFlags(Node::FlagDrawn, Node::FlagDrawn, true);
    currentDriver = index;
}

// The identity rotation drops the car's heading along with any roll or pitch. Going through
// setTransform also resets the drive line and the controls.
void Car::recover() {
    const Base::RCRef<Node::ITransform> node = root();
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!node || !world) return;
    setTransform(roadPlace(node->getTransform(Node::SpaceWorld).translation, Matrix3::identity));
}

::Transform Car::clearOfTraffic(const ::Transform& wanted) {
    // A clear place is returned exactly as asked for, without being snapped to the ground or
    // lifted.
    if (Traffic::IsClearOfTraffic(footprint(), wanted)) return wanted;
    return roadPlace(wanted.translation, wanted.matrix);
}

::Transform Car::roadPlace(const Vector3& near, const Matrix3& rotation) {
    // On the nearest road point clear of the traffic, 1 m above the ground there, or above the
    // point itself where no ground is found.
    ::Transform place;
    place.matrix = rotation;
    place.translation = clearRoadPoint(near, footprint(), rotation);
    // The matrix and translation were written directly, so the flags that mark them as set are
    // added by hand.
    place.flags = ::Transform::Rotated | ::Transform::Translated;
    snapToGround(place);
    place.translation.y += 1;
    return place;
}

Extents Car::footprint() {
    return bodyBox ? bodyBox->extents : getBounds();
}

// Without a scene the flag stays false and a later call can try again. It is set before the world
// is looked up, so a car that is only drawn can still be taken out by disable.
void Car::enable() {
    if (enabled) return;
    const Base::RCRef<Node::ITransform> node = root();
    if (!node) return;
    enabled = true;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->addScene(*node, carSceneFlags, 0, 0, 4);
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world) return;
    // disable removes these same three handlers; a listener added here needs its counterpart
    // there.
    world->addListener(EventPhysFrameBeg::staticClassInfo(),
                       Base::EventHandler::of<&Car::onFrameBegin>(this));
    world->addListener(EventPhysFrameEnd::staticClassInfo(),
                       Base::EventHandler::of<&Car::onFrameEnd>(this));
    world->addListener(EventPhysStepEnd::staticClassInfo(),
                       Base::EventHandler::of<&Car::onStepEnd>(this));
    // The bodies have to exist before makeBodyBox, which reads the chassis body's pose.
    model->createInWorld(world);
    makeBodyBox();
    world->scene()->addShape(bodyBox);
    model->chassis.setPose(node->getTransform(Node::SpaceLocal).toPose());

    // The camera is bound to the scene's handle, while the HUD gets the handle of the car itself.
    // Either may be absent: the camera's absence is reported, the HUD's is passed over.
    if (const Base::RCRef<Entity> camera = liveEntity("glob\\Camera")) {
        Base::VariantList arguments(1);
        arguments[0].setObject(scene);
        Base::Variant result;
        camera->callMethod(Base::Name("bind"), &arguments, &result);
    } else {
        Base::writeDiagnostic(typeName() + ": no \"glob\\Camera\"; the car runs unbound");
    }
    if (const Base::RCRef<Entity> hud = liveEntity("glob\\CarHUD")) {
        Base::VariantList arguments(1);
        arguments[0].setObject(Base::RCRef<>(handle()));
        Base::Variant result;
        hud->callMethod(Base::Name("bindCar"), &arguments, &result);
    }
}

void Car::makeBodyBox() {
    Extents bounds;
    if (const Base::RCRef<Node::ITransform> chassis = childNamed(*root(), "Chassis"))
        chassis->getBounds(bounds, Node::SpaceParent, true);
    bodyBox = new GeomBox;
    bodyBox->extents = bounds;
    // Raises the box off the ground and trims its height. A centre at 0.5 with a half height of
    // 0.6 becomes 0.7 and 0.55, so the underside goes from -0.1 to 0.15 and the top from 1.1 to
    // 1.25. The max keeps a very flat chassis from getting a negative half height.
    bodyBox->extents.transform.translation.y += 0.2f;
    bodyBox->extents.halfExtents.y = std::max(bounds.halfExtents.y - 0.05f, 0.0f);
    bodyBox->body = &model->chassis.body;
    bodyBox->transform = Transform::fromPose(model->chassis.body.getPose());
}

void Car::disable() {
    // Lets destroy call this whether or not the car was ever enabled.
    if (!enabled) return;
    enabled = false;
    if (const Base::RCRef<Node::ITransform> node = root())
        if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*node);
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    if (!world) return;
    world->removeListener(EventPhysFrameBeg::staticClassInfo(),
                          Base::EventHandler::of<&Car::onFrameBegin>(this));
    world->removeListener(EventPhysFrameEnd::staticClassInfo(),
                          Base::EventHandler::of<&Car::onFrameEnd>(this));
    world->removeListener(EventPhysStepEnd::staticClassInfo(),
                          Base::EventHandler::of<&Car::onStepEnd>(this));
    // The box points at the chassis body inside the model, so it leaves the collision scene before
    // the bodies are destroyed.
    if (bodyBox) world->scene()->removeShape(bodyBox);
    bodyBox = nullptr;
    model->chassis.destroyBodies();
}

void Car::onFrameBegin(Base::RCRef<Base::Event>&) {
    // Polled once a frame, so the physics steps of that frame all work from the same input.
    if (!paused) controller->pollInput(Application::instance()->inputMap());
}

void Car::onStepEnd(Base::RCRef<Base::Event>& event) {
    // The cast is unchecked and rests on this handler being registered for EventPhysStepEnd alone.
    const auto& stepEnd = static_cast<const EventPhysStepEnd&>(*event);
    step(stepEnd.simTime, stepEnd.step);
}

void Car::onFrameEnd(Base::RCRef<Base::Event>&) {
    if (!paused) frameUpdate();
}

void Car::step(float time, float dt) {
    if (paused) return;
    // The controls advance first, so the model's step sees their values for this step and not the
    // last one's.
    controller->update(dt);
    model->step(*controller, time, dt);
    // Through setTransform: the box's bounds and broad-phase place follow it.
    if (bodyBox) bodyBox->setTransform(Transform::fromPose(model->chassis.body.getPose()));
    // Comes after the model's step, so the pose that recover sets is not moved on by the same
    // step.
    if (Application* application = Application::instance())
        if (application->inputMap().wasTriggered("stay", true)) recover();
}

// The root takes the body's pose before seatPassenger, which reads it, and execute comes after the
// wheel nodes are set so that one call covers the whole tree.
void Car::frameUpdate() {
    const Base::RCRef<Node::ITransform> node = root();
    if (!node) return;
    CarSharedState::instance().motion.update(
        Application::instance() ? Application::instance()->getDeltaTime() : 0, *model);
    node->setTransform(Transform::fromPose(model->chassis.body.getPose()), Node::SpaceLocal);
    updateIdleAnimation();
    seatPassenger();
    updateWheelNodes();
    node->execute();
    updateSlipEvents();
    updateEngineSound();
}

// Each lookup may fail; the null then carries through, and collect is still called, with null
// geometry.
void Car::collectDamageParts() {
    const Base::RCRef<Node::ITransform> node = root();
    const Base::RCRef<Node::ITransform> chassis = node ? childNamed(*node, "Chassis") : nullptr;
    const auto mesh = Base::dynamicRefCast<Node::IMesh>(chassis);
    const Base::RCRef<ResGeo> geometry = mesh ? mesh->getGeometry() : nullptr;
    damage.collect(geometry ? geometry->geometry : nullptr,
                   chassis ? chassis->getTransform(Node::SpaceLocal) : ::Transform{});
}

void Car::onImpact(PhysBody* own, PhysBody* other, const GeomContact& contact) {
    if (contact.count < 1) return;
    const Vector3& point = contact.points[0];
    // A missing body counts as standing still, so against the static world the impact is the car's
    // own velocity.
    const auto pointVelocity = [&](PhysBody* body) {
        if (!body || !body->body) return Vector3{};
        dVector3 v;
        dBodyGetPointVel(body->body, point.x, point.y, point.z, v);
        return Vector3{float(v[0]), float(v[1]), float(v[2])};
    };
    // Only the part of the relative velocity along the normal counts: moving at (10, 0, 2) against
    // a still body with normal (0, 0, 1) gives 2, a glancing blow. The absolute value makes the
    // normal's direction irrelevant.
    const float impact = std::fabs((pointVelocity(own) - pointVelocity(other)).dot(contact.normal));
    playHit(impact);
    const float speed = model->driveLine.roadSpeed();
    CarCatalogueValues& catalogue = *CarSharedState::instance().catalogue;
    // Dents need road speed as well as impact: 20 and 10 give 2, which must exceed the threshold.
    // The sound above is played regardless of this test.
    if (!(speed * impact * 0.01f > catalogue.damageThreshold) || !own) return;
    // The point is converted to the body's frame, so the zones need not follow the car through the
    // world.
    damage.hit(own->worldToLocal(point), catalogue);
}

void Car::updateIdleAnimation() {
    const Base::RCRef<Node::ITransform> node = root();
    // The animation is looked up once, on the first frame that finds one. The loop does not stop
    // at a match, so the last animated node wins. The tiny advance and evaluate put the nodes into
    // the clip's opening pose even if idle is not playing.
    if (!sceneAnimation) {
        int32_t position = 0;
        while (const Base::RCRef<Node::ITransform> each = node->findNext(position, -1))
            if (Base::RCRef<ResAnimR> animation = each->getAnim()) sceneAnimation = animation;
        if (!sceneAnimation) return;
        sceneAnimation->animation->play("idle");
        sceneAnimation->animation->advance(0.001f);
        sceneAnimation->animation->evaluate();
    }
    if (!idlePlaying) return;
    const float dt = Application::instance() ? Application::instance()->getDeltaTime() : 0;
    idleTime += dt;
    bool found = false;
    const IAnim::Clip& clip = sceneAnimation->animation->getClip("idle", found);
    // A clip from 2 to 5 plays for 3 seconds. The frame that passes the end returns before
    // advancing, so the nodes keep their last pose; without an "idle" clip, playing stops at once.
    if (!found || idleTime > clip.end - clip.start) {
        idlePlaying = false;
        return;
    }
    sceneAnimation->animation->advance(dt);
    sceneAnimation->animation->evaluate();
}

void Car::updateWheelNodes() {
    const Base::RCRef<Node::ITransform> node = root();
    for (size_t i = 0; i < wheels.size(); ++i) {
        const CarWheel& wheel = *wheels[i].wheel;
        const Base::RCRef<Node::ITransform> suspension = childNamed(*node, suspensionNodes[i]);
        if (!suspension) continue;
        const Vector3 travelDirection =
            wheel.joint ? wheel.joint->travelDirection : Vector3::unitY;
        // Set from the anchor each frame, not added to the last position, so no error builds up:
        // an anchor at height -0.3 with a travel of 0.05 straight up gives -0.25. A missing node
        // is skipped here, whereas fitToWheels throws.
        suspension->setTransform(
            Transform::fromPose({Quaternion(), wheel.hubAnchor + travelDirection * wheel.getTravel()}),
            Node::SpaceLocal);
        const Base::RCRef<Node::ITransform> base = childNamed(*suspension, "WheelBase");
        if (!base) continue;
        // Steering turns the wheel base and rolling turns the "Wheel" below it, so the axle the
        // wheel spins on turns with the steering.
        base->setTransform(Transform::fromPose({wheel.getSteerRotation(), {}}), Node::SpaceLocal);
        if (const Base::RCRef<Node::ITransform> spinning = childNamed(*base, "Wheel"))
            spinning->setTransform(Transform::fromPose(wheel.getSpinPose()), Node::SpaceLocal);
    }
}

void Car::updateSlipEvents() {
    std::array<const CarWheelContact*, 4> contacts;
    for (size_t i = 0; i < wheels.size(); ++i) contacts[i] = &wheels[i].wheel->contact;
    // Copied before slip.update replaces the flags, so that updateSkidCues can tell which wheels
    // have changed.
    const std::array<bool, 4> wasSlipping = slip.slipping;
    // Listeners know the car by its entity handle: the entity object may be made again from it.
    slip.update(contacts, handle());
    updateSkidCues(wasSlipping);
}

// Multiplies a load factor, the contact force along the normal reaching 1 at 2500, by a slip
// factor that rises from 0 at a slip of 0.2 to 1 at 1; the 1.25 is 1 / 0.8. A load of 1250 and a
// slip of 0.6 give 0.5 * 0.4 * 1.25 = 0.25. The index must be 0 to 3.
float Car::wheelOpacity(int32_t index) const {
    const CarWheelContact& contact = wheels[size_t(index)].wheel->contact;
    const dReal* force = contact.feedback.f1;
    const float load = float(force[0]) * contact.n.x + float(force[1]) * contact.n.y +
                       float(force[2]) * contact.n.z;
    const float s = std::max(std::min(contact.slipLong, 1.0f), 0.2f);
    return std::min(load * 0.0004f, 1.0f) * (s - 0.2f) * 1.25f;
}

const CarWheel& Car::scriptWheel(const Base::VariantList* arguments, const char* method) const {
    // A missing argument or one that is not an Int becomes -1, so it meets the same error as an
    // index out of range.
    const int32_t index =
        arguments && !arguments->empty() && (*arguments)[0].tag() == Base::Variant::Int
            ? (*arguments)[0].asInt()
            : -1;
    if (index < 0 || index > 3)
        throw Base::Errors::Simple(
            Base::formatString("Car.%s: no wheel of index %d", method, index));
    return *wheels[size_t(index)].wheel;
}

void Car::getViewAim(Base::VariantList*, Base::Variant* result) {
    result->setMatrix4(root()->getTransform(Node::SpaceLocal).toMatrix4());
}

void Car::getWheelSlip(Base::VariantList* arguments, Base::Variant* result) {
    scriptWheel(arguments, "getWheelSlip");
    result->setFloat(1.0f);
}

void Car::getWheelOpac(Base::VariantList* arguments, Base::Variant* result) {
    const CarWheel& wheel = scriptWheel(arguments, "getWheelOpac");
    // scriptWheel gives the wheel and not its index, so the index is found again by address. The
    // search succeeds because the reference came from this same array.
    const auto index = std::find_if(wheels.begin(), wheels.end(),
                                    [&](const Wheel& w) { return w.wheel == &wheel; }) -
                       wheels.begin();
    result->setFloat(wheelOpacity(int32_t(index)));
}

void Car::getWheelFrame(Base::VariantList* arguments, Base::Variant* result) {
    result->setMatrix4(scriptWheel(arguments, "getWheelFrame").contact.frame().toMatrix4());
}

void Car::getWheelVel(Base::VariantList* arguments, Base::Variant* result) {
    const CarWheelContact& contact = scriptWheel(arguments, "getWheelVel").contact;
    result->setVector3({contact.rollingSpeed, contact.vy, 0});
}

void Car::getWheelMtl(Base::VariantList* arguments, Base::Variant*) {
    scriptWheel(arguments, "getWheelMtl");
}

void Car::getWheelWidth(Base::VariantList* arguments, Base::Variant* result) {
    scriptWheel(arguments, "getWheelWidth");
    result->setFloat(0.2f);
}
