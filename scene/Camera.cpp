/*
 * Streams a camera's four floats behind the transform's own data and passes a camera's world
 * placement and lens values to the renderer. Loading, state reading and scene payloads share one
 * reader.
 */
#include "scene/Camera.h"

#include "core/base/StreamEncoders.h"
#include "render/IRender.h"

BASE_REGISTER_CLASS(Node::ICamera, "Node::ICamera", Node::ITransform)
BASE_REGISTER_CLASS(Node::Camera, "Camera", Node::ICamera)

namespace Node {

void Camera::readValues(aistream& in) {
    fov_ = readFloat(in);
    secondValue_ = readFloat(in);
    zNear_ = readFloat(in);
    zFar_ = readFloat(in);
}

void Camera::readScenePayload(aistream& in, const Base::Name&) {
    readValues(in);
}

void Camera::load(aistream& in) {
    Transform::load(in);
    readValues(in);
}

void Camera::save(aostream& out) {
    Transform::save(out);
    // Same order as readValues; nothing in the stream marks the fields, so both must change
    // together.
    for (float value : {fov_, secondValue_, zNear_, zFar_}) writeFloat(out, value);
}

bool setCamera(ICamera& camera, IRender& render) {
    const Matrix4 placement = camera.getTransform(SpaceWorld).toMatrix4();
    const float zFar = camera.getFar();
    const float zNear = camera.getNear();
    const float fov = camera.getFov();
    return render.setCamera(fov, zNear, zFar, placement);
}

}  // namespace Node
