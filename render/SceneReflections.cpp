/*
 * Updates a draw list for the frame and refreshes the environment cube and the planar reflection
 * that its elements ask for. updateList sets positions first, since the shadow test needs them,
 * then starts at most one pass of each sort per list. Both passes draw static elements into their
 * own targets and put the camera's transforms back. ReflectionSchedule carries counters between
 * frames, so a skipped pass leaves its texture with older contents.
 */
#include "core/base/Transform.h"
#include "core/res/Settings.h"
#include "render/RENDER.h"
#include "render/ReflectionSchedule.h"
#include "render/SceneMgr.h"
#include "render/ViewMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t cubeFaces = 6;
constexpr float hdrReflectionScale = 1.0f / 256.0f;

// 90 degrees, aspect 1, near 0.1, far about 10000.
Matrix4 cubeFaceProjection() {
    // Points are row vectors: w takes the view depth z, and the stored depth is 1.00001 - 0.100001
    // / z, which is 0 at z = 0.1 and about 1 at z = 10000.
    Matrix4 p = Matrix4::zero;
    p.m[0][0] = 1;
    p.m[1][1] = 1;
    p.m[2][2] = 1.00001f;
    p.m[2][3] = 1;
    p.m[3][2] = -0.100001f;
    return p;
}

// Rotation about x by the pitch, then about y by the yaw.
Matrix4 faceRotation(float pitchDegrees, float yawDegrees) {
    const float pitch = pitchDegrees * std::numbers::pi_v<float> / 180;
    const float yaw = yawDegrees * std::numbers::pi_v<float> / 180;
    Matrix4 x, y;
    x.m[1][1] = x.m[2][2] = std::cos(pitch);
    x.m[1][2] = std::sin(pitch);
    x.m[2][1] = -std::sin(pitch);
    y.m[0][0] = y.m[2][2] = std::cos(yaw);
    y.m[0][2] = -std::sin(yaw);
    y.m[2][0] = std::sin(yaw);
    return x * y;
}

// The view of a camera at the position looking through the face, in cube-face order.
Matrix4 faceView(int32_t face, const Vector3& position) {
    // Pitch and yaw for +x, -x, +y, -y, +z, -z. Face 0 has yaw -90, which turns column 2, the view
    // direction, into (1, 0, 0).
    static const float angles[cubeFaces][2] = {{0, -90}, {0, 90}, {90, 0},
                                               {-90, 0}, {0, 0}, {0, 180}};
    Matrix4 view = faceRotation(angles[face][0], angles[face][1]);
    for (int32_t column = 0; column < 3; ++column)
        view.m[3][column] = -(position.x * view.m[0][column] + position.y * view.m[1][column] +
                              position.z * view.m[2][column]);
    return view;
}

Matrix4 diagonal(float x, float y, float z) {
    Matrix4 d;
    d.m[0][0] = x;
    d.m[1][1] = y;
    d.m[2][2] = z;
    return d;
}

// Rows: the local z axis, the local x axis, the local y axis, the translation.
Matrix4 planeFrame(Node::ITransform& node) {
    const Matrix4 world = node.getTransform(Node::SpaceWorld).toMatrix4();
    // Moving the axes round in a cycle keeps their handedness. The node's local y, the plane's
    // normal, becomes the frame's z, so mirroring is a sign change of one coordinate.
    Matrix4 frame;
    for (int32_t column = 0; column < 3; ++column) {
        frame.m[0][column] = world.m[2][column];
        frame.m[1][column] = world.m[0][column];
        frame.m[2][column] = world.m[1][column];
        frame.m[3][column] = world.m[3][column];
    }
    return frame;
}

// The meshes cull themselves by the render's frustum planes, which the camera sets: a pass that
// looks elsewhere culls by its own view, and leaves the camera's planes as it found them.
class PassFrustum {
public:
    // planes_ points at the render's own planes, so look overwrites them in place and the
    // destructor must run before the main lists are drawn.
    explicit PassFrustum(RENDER& render) : planes_(render.getFrustumPlanes()) {
        std::copy_n(planes_, saved_.size(), saved_.begin());
    }
    ~PassFrustum() { std::copy(saved_.begin(), saved_.end(), planes_); }
    PassFrustum(const PassFrustum&) = delete;
    PassFrustum& operator=(const PassFrustum&) = delete;

    void look(const Matrix4& view, const Matrix4& projection) {
        const std::array<FrustumPlane, 4> planes = ViewMath::frustumPlanes(view, projection);
        std::copy(planes.begin(), planes.end(), planes_);
    }

private:
    FrustumPlane* planes_;
    std::array<FrustumPlane, 4> saved_;
};

}  // namespace

ReflectionSchedule& ReflectionSchedule::instance() {
    static ReflectionSchedule schedule;
    return schedule;
}

void SceneMgr::setHdrScale(float value) {
    if (RENDER::instance()->getCapsLevel() == 2)
        RENDER::instance()->setGlobalFloat(Base::Name("hdrScale"), value);
}

void SceneMgr::updateList(DrawList& list) {
    updatePositions(list);
    assignShadows(list);
    bool cubeDone = false, planarDone = false;
    for (const DrawElement& element : list.elements) {
        const int32_t kind = element.entity->getReflectionKind();
        if (kind == 1 && (element.desc->flags & SceneFlags::environmentReflections) && !cubeDone) {
            cubeDone = true;
            // Lowered for this pass only: 0.01 becomes about 0.000039. hdrScale_ itself does not
            // change, so the second call restores the frame's value.
            setHdrScale(hdrScale_ * hdrReflectionScale);
            renderEnvCube(element.position);
            setHdrScale(hdrScale_);
        } else if (kind == 2 && !planarDone) {
            planarDone = true;
            // The counter is shared by the lists, and only the first such element of a list
            // advances it. With one such list the pass runs at counts 0, 4 and 8, and the texture
            // and its matrix stay as they were between.
            if (ReflectionSchedule::instance().planarCount++ % 4 != 0) continue;
            setHdrScale(hdrScale_ * hdrReflectionScale);
            renderPlanarReflection(planeFrame(*element.node));
            setHdrScale(hdrScale_);
        }
    }
}

void SceneMgr::renderEnvCube(const Vector3& position) {
    ReflectionSchedule& schedule = ReflectionSchedule::instance();
    if (schedule.detail < 0)
        schedule.detail = Settings::instance().getInt("detail", "reflection_detail");
    // At detail 0, once the cube has been rendered, three calls return here and the fourth goes on
    // to draw one face, so a full refresh takes 24 calls.
    if (schedule.detail == 0 && schedule.cubeRendered && ++schedule.skipped < 4) return;
    schedule.skipped = 0;

    RENDER& render = *RENDER::instance();
    Matrix4 world, view, projection;
    render.getTransform(world, 0);
    render.getTransform(view, 1);
    render.getTransform(projection, 2);
    const Matrix4 faceProjection = cubeFaceProjection();
    render.setTransform(2, faceProjection);
    render.pushDepthTarget(reflectionDepth_);
    PassFrustum frustum(render);
    // The first pass fills all six faces, or five would be sampled undrawn; detail 2 does so each
    // time. Otherwise one face is drawn and schedule.face moves on, 5 wrapping to 0.
    const bool allFaces = !schedule.cubeRendered || schedule.detail == 2;
    const int32_t first = allFaces ? 0 : schedule.face;
    const int32_t count = allFaces ? cubeFaces : 1;
    for (int32_t face = first; face < first + count; ++face) {
        render.pushRenderTarget(envCubeTarget_, face);
        render.clear(0);
        const Matrix4 view = faceView(face, position);
        render.setTransform(1, view);
        frustum.look(view, faceProjection);
        drawStatic(false);
        render.popRenderTarget();
    }
    schedule.face = allFaces ? 0 : (schedule.face + 1) % cubeFaces;
    schedule.cubeRendered = true;
    render.popDepthTarget();
    render.setTransform(0, world);
    render.setTransform(1, view);
    render.setTransform(2, projection);
}

void SceneMgr::renderPlanarReflection(const Matrix4& frame) {
    RENDER& render = *RENDER::instance();
    Matrix4 view, projection;
    render.getTransform(view, 1);
    render.getTransform(projection, 2);
    // Read left to right: mirror across the plane, go to world, go to view, flip y. The second
    // flip undoes the change of winding made by the first. The image comes out upside down, and
    // the lookup matrix below carries the same flip.
    const Matrix4 mirrored = diagonal(1, 1, -1) * frame * view * diagonal(1, -1, 1);
    const Matrix4 reflectedView =
        ::Transform::fromMatrix4(frame).inverse().toMatrix4() * mirrored;
    Matrix4 wider = projection;
    wider.m[0][0] *= 2.0f / 3.0f;
    wider.m[1][1] *= 2.0f / 3.0f;

    render.pushRenderTarget(reflectionTarget_, 0);
    render.pushDepthTarget(reflectionDepth_);
    render.clear(0);
    render.setTransform(1, reflectedView);
    render.setTransform(2, wider);
    {
        PassFrustum frustum(render);
        frustum.look(reflectedView, wider);
        drawStatic(true);
    }
    render.popDepthTarget();
    render.popRenderTarget();
    render.setTransform(1, view);
    render.setTransform(2, projection);

    Matrix4 rotation = mirrored;
    for (int32_t column = 0; column < 3; ++column) rotation.m[3][column] = 0;
    // Maps clip space to texture space and puts w in the third component, so the result is divided
    // by z: x = w gives u = 1, x = -w gives u = 0, y = w gives v = 0.
    Matrix4 bias = Matrix4::zero;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    bias.m[3][2] = 1;
    render.setGlobalMatrix(Base::Name("mtxFRVP"), rotation * wider * bias);
}
