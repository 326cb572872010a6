/*
 * Registers the test car as a script class and gives each wheel a frame, so traces calling it by
 * method name get fixed, predictable answers.
 */
#include "car/WheelTraceTestSupport.h"

BASE_REGISTER_CLASS(TraceTestCar, "WheelTraceTestCar", Entity)

void TraceTestCar::bindScript(Base::ClassBinder<TraceTestCar>& binder) {
    binder.method<&TraceTestCar::getWheelOpac>("getWheelOpac");
    binder.method<&TraceTestCar::getWheelSlip>("getWheelSlip");
    binder.method<&TraceTestCar::getWheelFrame>("getWheelFrame");
    binder.method<&TraceTestCar::getWheelVel>("getWheelVel");
}

void TraceTestCar::getWheelFrame(Base::VariantList* arguments, Base::Variant* result) {
    const Vector3 at = position + Vector3{float((*arguments)[0].asInt()) * 2, 0, 0};
    // Rows: along the rolling direction, across it, the normal, the point.
    Matrix4 m = Matrix4::identity;
    // From identity the first three rows become +z, +x and +y; the other entries in those rows are
    // already zero.
    m.m[0][0] = 0, m.m[0][2] = 1;
    m.m[1][0] = 1, m.m[1][1] = 0;
    m.m[2][1] = 1, m.m[2][2] = 0;
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
    result->setMatrix4(m);
}
