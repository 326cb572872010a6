/*
 * Finds the traffic's camera entity by name, keeps it in the shared traffic state, and reads
 * position and view direction from the rows of its matrix. Both behind-tests come down to the sign
 * of one dot product.
 */
#include "traffic/TrafficCamera.h"

#include "car/CarCamera.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "traffic/TrafficSharedState.h"

namespace Traffic {

namespace {

Vector3 matrixRow(const Matrix4& m, int32_t i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

}  // namespace

CarCamera* trafficCamera() {
    // A reference, so the assignment below fills the shared state; after a failed lookup the next
    // call tries again.
    Base::RCRef<CarCamera>& camera = TrafficSharedState::instance().camera;
    if (camera) return camera.get();
    EntityMng* entities = EntityMng::instance();
    if (!entities) return nullptr;
    const Base::RCRef<HEntity> handle = entities->find(Base::Name("glob\\Camera"));
    if (handle) camera = Base::dynamicRefCast<CarCamera>(handle->getEntity());
    return camera.get();
}

Vector3 cameraPosition() {
    const CarCamera* camera = trafficCamera();
    return camera ? matrixRow(camera->matrix, 3) : Vector3{};
}

bool behindCamera(const Vector3& point) {
    return behindAlongView(point, cameraPosition());
}

bool behindAlongView(const Vector3& point, const Vector3& from) {
    const CarCamera* camera = trafficCamera();
    if (!camera) return false;
    // The matrix's third row is the viewing direction.
    return (point - from).normalized().dot(matrixRow(camera->matrix, 2)) < 0;
}

}  // namespace Traffic
