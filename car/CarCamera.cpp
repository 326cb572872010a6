/*
 * Computes a view matrix each frame and hands it to the renderer and the sound listener. The frame
 * call first lets a key press advance the mode, then picks a placement by that mode, falling back
 * to free flight while no car is live. The placements share one matrix for row vectors: rows 0 to
 * 2 are side, up and forward, row 3 is the position. Following reads the last position back from
 * it and free flight moves on from it, so the matrix carries state between frames.
 */
#include "car/CarCamera.h"

#include "app/Application.h"
#include "app/EntityChannel.h"
#include "core/base/EntityRefStreaming.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/HEntity.h"
#include "render/RENDER.h"
#include "scene/Camera.h"
#include "sound/SoundListener.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cmath>

BASE_REGISTER_CLASS(CarCamera, "CarCamera", Entity)

namespace {

// Indexed by mode, so the order must match the values of Mode: 3 gives "follow".
const char* const modeNames[4] = {"thirdPerson", "firstPerson", "free", "follow"};

Vector3 row(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

void setRow(Matrix4& m, int32_t i, const Vector3& v) {
    m.m[i][0] = v.x;
    m.m[i][1] = v.y;
    m.m[i][2] = v.z;
}

// Writes only the entries that turn, so a default Matrix4 has to be the identity. A positive angle
// tips the forward row down: a quarter turn makes it (0, -1, 0).
Matrix4 rotationX(float a) {
    Matrix4 m;
    m.m[1][1] = std::cos(a);
    m.m[1][2] = std::sin(a);
    m.m[2][1] = -std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// A quarter turn takes the forward row from +z to +x.
Matrix4 rotationY(float b) {
    Matrix4 m;
    m.m[0][0] = std::cos(b);
    m.m[0][2] = -std::sin(b);
    m.m[2][0] = std::sin(b);
    m.m[2][2] = std::cos(b);
    return m;
}

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

}  // namespace

void CarCamera::bindScript(Base::ClassBinder<CarCamera>& binder) {
    binder.method<&CarCamera::bind>("bind");
    binder.method<&CarCamera::getMode>("getMode");
}

void CarCamera::create() {
    // Without an application both pointers stay null, which their users test for.
    if (Application* application = Application::instance()) {
        input = &application->inputMap();
        render = &application->render();
    }
    startFollowing();
}

// Reads the fields in the order save writes them; a change to one needs the same change in the
// other.
void CarCamera::load(aistream& in) {
    Base::RCRef<HEntity> handle;
    readEntityRef(in, handle);
    target = handle;
    for (auto& line : matrix.m)
        for (float& value : line) value = readFloat(in);
    mode = readInt32(in);
    savedParam = readFloat(in);
    for (float& angle : angles) angle = readFloat(in);
}

void CarCamera::save(aostream& out) {
    writeEntityRef(out, Base::dynamicRefCast<HEntity>(target));
    for (const auto& line : matrix.m)
        for (float value : line) writeFloat(out, value);
    writeInt32(out, mode);
    writeFloat(out, savedParam);
    for (float angle : angles) writeFloat(out, angle);
}

void CarCamera::init(aistream& in, const Base::Name& parameter, int32_t) {
    // For another parameter the stream is left unread.
    if (parameter != Base::Name("params")) return;
    for (float& value : params) value = readFloat(in);
    for (int32_t j = 0; j < 3; ++j) matrix.m[3][j] = readFloat(in);
}

// Values read by init reach the view only through here, and a savedParam read by load is replaced.
void CarCamera::update(int32_t) {
    fov = params[1];
    savedParam = params[2];
}

void CarCamera::enable() {
    // Places the view at once, ahead of the first call from the channel.
    execute();
    channel("execute").add(this, 1000);
    channel("realize").add(this, 0);
}

void CarCamera::disable() {
    target = nullptr;
    if (Application* application = Application::instance()) {
        application->getChannel(Base::Name("execute")).remove(this);
        application->getChannel(Base::Name("realize")).remove(this);
    }
}

// Without an argument the target becomes null and the view flies freely; the mode is kept.
void CarCamera::bind(Base::VariantList* arguments, Base::Variant*) {
    target = arguments && !arguments->empty() ? (*arguments)[0].toObject() : nullptr;
    matrix = Matrix4::identity;
    freshlyBound = true;
}

void CarCamera::getMode(Base::VariantList*, Base::Variant* result) {
    if (mode >= 0 && mode < 4) result->setString(std::string(modeNames[mode]));
}

// Asked anew for each placement, so a car that goes away drops the view to free flight without
// changing the mode.
Base::RCRef<Node::ITransform> CarCamera::liveTarget() const {
    const auto handle = Base::dynamicRefCast<HEntity>(target);
    if (!handle || !handle->has(HEntity::wanted) ||
        !(handle->flags() & (HEntity::spawned | HEntity::active)))
        return nullptr;
    return Base::dynamicRefCast<Node::ITransform>(handle->getEntity());
}

float CarCamera::axis(const char* action) const {
    return input ? input->getAxis(action) : 0;
}

void CarCamera::execute() {
    if (!active) return;
    // Comes before the placement, so that a new mode shows in the same frame.
    if (input && input->wasTriggered("cameraMode", false)) advanceMode();
    placeView(Application::instance() ? Application::instance()->getDeltaTime() : 0);
}

void CarCamera::placeView(float dt) {
    const Base::RCRef<Node::ITransform> car = liveTarget();
    if (car && mode == Follow) follow(*car);
    else if (car && mode == FirstPerson) firstPerson();
    else if (car && mode == ThirdPerson) thirdPerson(*car, dt);
    else freeFlight(dt);

    // firstPerson sets the renderer itself, because its field of view and clip planes can come
    // from the scene's camera.
    if (mode != FirstPerson && render) render->setCamera(fov, 0.1f, 6000.0f, matrix);
    if (Sound::SoundSystem* sound = Sound::SoundSystem::instance())
        if (Sound::SoundListener* listener = sound->getListener()) {
            listener->setPosition(row(matrix, 3));
            listener->setOrientation(row(matrix, 2), row(matrix, 1));
        }
}

void CarCamera::startFollowing() {
    mode = Follow;
    staticCameraIndex = 0;
    staticCamera = nullptr;
}

// With two static cameras, repeated presses go from follow to third person, the first camera, the
// second camera, free, and back to follow. staticCameraIndex carries the search from one press to
// the next.
void CarCamera::advanceMode() {
    if (mode == Free) {
        mode = Follow;
        return;
    }
    if (mode == Follow) {
        mode = ThirdPerson;
        return;
    }
    mode = FirstPerson;
    const Base::RCRef<Node::ITransform> car = liveTarget();
    const Base::RCRef<Node::ITransform> next =
        car ? car->findNextByName(staticCameraIndex, "staticCamera", -1) : nullptr;
    if (next) {
        staticCamera = next;
    } else {
        // No further camera, or no live car: the index goes back to 0 so that the next round
        // starts at the first camera.
        mode = Free;
        staticCameraIndex = 0;
    }
}

// Keeps the camera on the side of the car where it already stands, so a car driving away draws it
// round behind.
void CarCamera::follow(Node::ITransform& car) {
    float height = 0;
    int32_t position = 0;
    if (const Base::RCRef<Node::ITransform> chassis = car.findNextByName(position, "Chassis", -1)) {
        Extents bounds;
        chassis->getBounds(bounds, Node::SpaceLocal, true);
        height = 2 * bounds.halfExtents.y;
    }
    const ::Transform& placement = car.getTransform(Node::SpaceLocal);
    // The point looked at: with a chassis 1.4 high it lies 1.0 above the car's origin, without one
    // 0.4 below.
    const Vector3 t = placement.translation + Vector3{0, height - 1.0f + 0.6f, 0};
    Vector3 d = row(matrix, 3) - t;
    d.y = 0;
    if (d.length() == 0 || freshlyBound) {
        freshlyBound = false;
        // No side to keep: behind the car.
        d = Vector3{0, 0, -1} * placement.matrix;
        // A car standing on its nose or tail has no horizontal direction left, and a zero vector
        // cannot be normalized, so world -z stands in.
        d.y = 0;
        if (d.length() == 0) d = {0, 0, -1};
    }
    d = d.normalized();
    // The length before normalizing is sqrt(1.04), so at distance 6 the camera stands about 5.88
    // out and 1.18 up.
    const Vector3 dir = Vector3{d.x, 0.2f, d.z}.normalized();
    const Vector3 forward = dir * -1.0f;
    // World up with its part along forward taken out, which keeps the axes perpendicular.
    const Vector3 up = (Vector3::unitY - forward * Vector3::unitY.dot(forward)).normalized();
    setRow(matrix, 0, up.cross(forward));
    setRow(matrix, 1, up);
    setRow(matrix, 2, forward);
    setRow(matrix, 3, t + dir * 6.0f);
}

// Needs staticCamera set, as advanceMode does before it leaves the mode at FirstPerson. A node
// that is no Node::Camera gives only its placement.
void CarCamera::firstPerson() {
    matrix = staticCamera->getTransform(Node::SpaceWorld).toMatrix4();
    const auto camera = Base::dynamicRefCast<Node::Camera>(staticCamera);
    if (render && camera)
        render->setCamera(camera->getFov(), camera->getNear(), camera->getFar(), matrix);
    else if (render)
        render->setCamera(fov, 0.1f, 6000.0f, matrix);
}

// The offset is the camera's placement in the car's frame and lasts between frames, so the view
// moves rigidly with the car. Multiplying the rotations from the left turns it about its own axes
// and leaves its position alone.
void CarCamera::thirdPerson(Node::ITransform& car, float dt) {
    offset = rotationY(axis("rotateX") * -0.002f) * offset;
    offset = rotationX(axis("rotateY") * -0.002f) * offset;
    move(offset, dt);
    matrix = offset * car.getTransform(Node::SpaceLocal).toMatrix4();
    // Lets free flight take over with this direction; it uses the first two angles and drops the
    // roll.
    angles = decompose(matrix);
}

void CarCamera::freeFlight(float dt) {
    angles[0] -= axis("rotateY") * 0.002f;
    angles[1] -= axis("rotateX") * 0.002f;
    const Matrix4 turn = freeRotation(angles[0], angles[1]);
    // Only the axes are replaced; the position row stays where the last placement put it.
    for (int32_t i = 0; i < 3; ++i) setRow(matrix, i, row(turn, i));
    // At a dt of 0.02 the step is 1.0, or 0.1 while "run" is held.
    float step = dt * 5.0f;
    if (!(axis("run") > 0)) step *= 10;
    move(matrix, step);
}

// The directions are summed without normalizing, so two at once move sqrt(2) times as far.
// "forward" and "backward" move along the up row, "action0" and "action1" along the forward row.
void CarCamera::move(Matrix4& placement, float scale) const {
    const Vector3 along = row(placement, 2) * (axis("action0") - axis("action1")) +
                          row(placement, 1) * (axis("forward") - axis("backward")) +
                          row(placement, 0) * (axis("right") - axis("left"));
    setRow(placement, 3, row(placement, 3) + along * scale);
}

// The turn about y comes last, so the side row keeps a y of 0 and the horizon stays level.
Matrix4 CarCamera::freeRotation(float a, float b) {
    return rotationX(a) * rotationY(b);
}

// Normalizes the side row and takes its part out of the other two first, so a scaled or slightly
// skewed matrix still gives angles.
std::array<float, 3> CarCamera::decompose(const Matrix4& matrix) {
    const Vector3 side = row(matrix, 0).normalized();
    const Vector3 up = (row(matrix, 1) - side * row(matrix, 1).dot(side)).normalized();
    const Vector3 forward = (row(matrix, 2) - side * row(matrix, 2).dot(side)).normalized();
    const float m21 = forward.y;
    const float cosine = std::sqrt(std::max(1 - m21 * m21, 0.0f));
    // Looking straight up or down, the turns about y and z coincide; y is set to 0 and z takes the
    // whole turn.
    if (cosine < 1e-20f)
        return {-m21 > 0 ? float(M_PI / 2) : float(-M_PI / 2), 0, std::atan2(-up.x, side.x)};
    return {std::atan2(-m21, cosine), std::atan2(forward.x, forward.z),
            std::atan2(side.y, up.y)};
}
