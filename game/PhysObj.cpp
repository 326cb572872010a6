/*
 * Ties a placed model to a rigid body with a collision box. createPhysics builds the pair once a
 * physics world and a model exist; after that execute puts the box in or out of the collision
 * scene by the distance to the player's car and, while it is in, copies the body's pose to the
 * model. onStepEnd moves the box along with the body after a physics step. physCreated tells
 * whether body and box exist, physActive whether the box and the step listener are registered.
 */
#include "game/PhysObj.h"

#include "car/Car.h"
#include "car/CarSharedState.h"
#include "core/base/Errors.h"
#include "core/base/Quaternion.h"
#include "core/base/StreamEncoders.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"
#include "physics/RestingBody.h"

BASE_REGISTER_CLASS(PhysObj, "PhysObj", SimpleObj)

namespace {

// The box of a model that has no bounds.
constexpr float fallbackHalfExtent = 0.1f;

}  // namespace

PhysObj::~PhysObj() {
    // The step listener holds this object's address, so it has to be gone before the object is.
    setPhysActive(false);
}

void PhysObj::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    SimpleObj::init(in, parameter, reason);
    static const Base::Name res("res");
    // createPhysics hands the mass to the body, so it has to be read before that.
    if (parameter == res) mass = readFloat(in);
}

void PhysObj::createPhysics() {
    if (physCreated) return;
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    const Base::RCRef<Node::ITransform> model = node();
    // Nothing has been changed yet, so a later execute or update simply tries again.
    if (!world || !model) return;
    physCreated = true;
    // The base version is called because physCreated is already true: the override would go on to
    // placeBody and dereference a shape that is still null.
    SimpleObj::setTransform(transform);
    createRestingBody(body, world, mass, mass);
    Extents bounds;
    model->getBounds(bounds, Node::SpaceLocal, true);
    const Vector3& half = bounds.halfExtents;
    // One flat side is enough: half extents of 2, 0 and 2 are replaced by 0.1 on each axis.
    if (half.x <= 0 || half.y <= 0 || half.z <= 0) {
        Base::writeDiagnostic(model->getName() + ": a physical object without bounds gets a " +
                              "0.1 m box");
        bounds = Extents{};
        bounds.halfExtents = {fallbackHalfExtent, fallbackHalfExtent, fallbackHalfExtent};
    }
    shape = makeBodyBox(body, bounds);
    placeBody(model->getTransform(Node::SpaceLocal));
    setPhysActive(nearPlayerCar());
}

void PhysObj::setPhysActive(bool on) {
    // Keeps adding and removing in pairs, however often callers repeat the same state.
    if (on == physActive) return;
    const Base::RCRef<PhysWorld> world = PhysWorld::instance();
    physActive = on;
    if (!world) return;
    const Base::EventHandler handler = Base::EventHandler::of<&PhysObj::onStepEnd>(this);
    if (on) {
        world->scene()->addShape(shape);
        world->addListener(EventPhysStepEnd::staticClassInfo(), handler);
    } else {
        world->scene()->removeShape(shape);
        world->removeListener(EventPhysStepEnd::staticClassInfo(), handler);
        // Out of the scene the box touches nothing, so a body left enabled would go on falling
        // through the ground.
        if (body.body) dBodyDisable(body.body);
    }
}

void PhysObj::onStepEnd(Base::RCRef<Base::Event>&) {
    moveBoxWithBody(body, *shape);
}

void PhysObj::execute() {
    SimpleObj::execute();
    // Objects placed before the physics world was made get their bodies once it is.
    createPhysics();
    if (!physCreated) return;
    setPhysActive(nearPlayerCar());
    if (physActive) followBody();
}

bool PhysObj::nearPlayerCar() {
    const Base::RCRef<Car> car = CarSharedState::instance().playerCar;
    const Base::RCRef<Node::ITransform> carRoot = car ? car->root() : nullptr;
    const Base::RCRef<Node::ITransform> model = node();
    if (!carRoot || !model) return false;
    const Vector3 offset =
        model->getPosition(Node::SpaceWorld) - carRoot->getPosition(Node::SpaceWorld);
    // Squares are compared to spare a root: an offset of 60, 0, 80 gives 10000, which is not less
    // than 100 * 100, so exactly 100 m is already outside.
    return offset.dot(offset) < activeDistance * activeDistance;
}

void PhysObj::followBody() {
    // The fields are set directly; setTransform would push the pose back into the body.
    physTransform = ::Transform::fromPose(body.getPose());
    // The object is where its body is: the manager's distances and a later snap start there.
    transform = physTransform;
    if (const Base::RCRef<Node::ITransform> model = node()) {
        model->setTransform(physTransform, Node::SpaceLocal);
        model->execute();
    }
}

void PhysObj::placeBody(const ::Transform& placement) {
    placeBodyBox(body, *shape, placement.toPose());
}

void PhysObj::setTransform(const ::Transform& placement) {
    SimpleObj::setTransform(placement);
    // Passes the member, not the argument, so the body goes where the base class left the object.
    if (physCreated) placeBody(transform);
}

void PhysObj::resetToSpawn() {
    setTransform(spawnTransform);
    restBody(body);
}

void PhysObj::disable() {
    SimpleObj::disable();
    setPhysActive(false);
}

void PhysObj::destroy() {
    // Has to come first, as it still needs the shape and the body; clearing physCreated below lets
    // createPhysics build both anew.
    setPhysActive(false);
    body.destroy();
    shape = nullptr;
    physCreated = false;
    SimpleObj::destroy();
}
