/*
 * Sets up a physics world holding one flat road mesh and one sample car, and advances both in
 * fixed steps. The constructor writes the mesh to bytes, reads it back as level geometry, adds it
 * to the scene and then places the car. Both drive() and driveUntil() go through step(), so
 * controls set between calls act from the next step. The getters read the physics bodies, so they
 * show the state after the last step.
 */
#include "car_figures/PlaneDrive.h"

#include "car_figures/SampleCarModel.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "core/entity/Entity.h"
#include "formats/AgmWriter.h"
#include "physics/GeomScene.h"
#include "physics/LevelGeometry.h"
#include "render/MemoryGeoService.h"

#include <initializer_list>
#include <vector>

namespace {

// A square of two road triangles at y = 0, facing up.
Formats::AgmMeshDesc planeDesc(float half) {
    Formats::AgmMeshDesc mesh;
    mesh.materials.push_back({"road", "", {}});
    Formats::AgmStreamDesc stream;
    stream.positions = {Vector3{-half, 0, -half}, Vector3{-half, 0, half},
                        Vector3{half, 0, -half}, Vector3{half, 0, half}};
    mesh.streams.push_back(stream);
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn;
    // Both triangles wind so that the cross product of their edges points to +y; swapping two
    // indices would turn that half face down.
    part.triangles = {{0, 1, 2}, {3, 2, 1}};
    mesh.parts.push_back(part);
    return mesh;
}

// An entity parameter of floats, read into the world as its entity data would be.
void readWorldParameter(PhysWorld& world, const char* name, std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    aomstream out(bytes.data(), int32_t(bytes.size()));
    for (float value : values) writeFloat(out, value);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    world.init(in, Base::Name(name), Entity::Fresh);
}

Vector3 vectorOf(const dReal* v) {
    return {float(v[0]), float(v[1]), float(v[2])};
}

}  // namespace

PlaneDrive::PlaneDrive(const Builder::SampleCar& car) : model(sampleCarModel(car)) {
    const Formats::Bytes bytes = Formats::agmBytes(planeDesc(planeHalfSize));
    aimstream in(bytes.data(), int32_t(bytes.size()));
    planeMesh_ = readMemoryGeometry(in, "plane");
    plane_->geometry = dynamic_cast<LevelGeometry*>(planeMesh_.get());

    world_->create();
    try {
        readWorldParameter(*world_, "sim", {0});
        readWorldParameter(*world_, "env", {0, -9.81f, 0});
        world_->scene()->addShape(plane_);
        // A car that fails its validation leaves no body behind.
        model->createInWorld(world_);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the world has to be destroyed
        // here.
        world_->destroy();
        throw;
    }
    CarModelNode::resetTree(*model, true);
    // Wheels on the ground, 100 m in from the plane's near edge.
    const CarWheel& wheel = model->chassis.suspRear.wheelLeft;
    // The height puts the hub one wheel radius above y = 0: a radius of 0.3 and an anchor at -0.2
    // give 0.5.
    model->chassis.setPose({{}, {0, wheel.radius - wheel.hubAnchor.y, 100 - planeHalfSize}});
}

// Undoes the constructor in reverse: the bodies and the plane leave while the world still exists.
PlaneDrive::~PlaneDrive() {
    model->chassis.destroyBodies();
    world_->scene()->removeShape(plane_);
    world_->destroy();
}

// The world moves first, so the car reads its controls against the new time and body state.
void PlaneDrive::step() {
    world_->advance(world_->step());
    model->step(controls, simTime(), world_->step());
}

void PlaneDrive::drive(float seconds) {
    // Adding a half rounds to the nearest count: at 0.01 s a step, 1 s is 100 steps even if the
    // division lands just below 100.
    for (int32_t i = int32_t(seconds / world_->step() + 0.5f); i > 0; --i) step();
}

bool PlaneDrive::driveUntil(const std::function<bool()>& done, float seconds) {
    for (int32_t i = int32_t(seconds / world_->step()); i > 0; --i) {
        if (done()) return true;
        step();
    }
    // The loop tests before each step, so the state after the last one is tested here.
    return done();
}

Vector3 PlaneDrive::position() const {
    return model->chassis.body.getPose().position;
}

Vector3 PlaneDrive::velocity() const {
    return vectorOf(dBodyGetLinearVel(model->chassis.body.body));
}

Vector3 PlaneDrive::forward() const {
    dVector3 z;
    dBodyVectorToWorld(model->chassis.body.body, 0, 0, 1, z);
    return vectorOf(z);
}

float PlaneDrive::yawRate() const {
    return float(dBodyGetAngularVel(model->chassis.body.body)[1]);
}

Vector3 PlaneDrive::wheelVelocity(const CarWheel& wheel) const {
    return vectorOf(dBodyGetLinearVel(wheel.body.body));
}
