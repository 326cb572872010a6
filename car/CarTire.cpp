/*
 * Turns two slip states into the friction limits and trail of a tyre's contact. build derives the
 * slips of full sliding from the friction and stiffness parameters, and must run before
 * computeFriction, which divides by them. relax carries the slip states from one step to the next,
 * while computeFriction only reads them. These two states are what is saved, and reset zeroes
 * them.
 */
#include "car/CarTire.h"

#include "car/CarParams.h"
#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <cmath>

BASE_REGISTER_CLASS(CarTire, "CarTire", CarModelNode)

const ParamTable& CarTire::paramTable() {
    using namespace CarParams;
    static const ParamTable table(
        "CarTire", &CarModelNode::paramTable(),
        {param<&CarTire::mass>("Mass"), param<&CarTire::inertia>("Inertia"),
         param<&CarTire::width>("Width"), param<&CarTire::height>("Height"),
         param<&CarTire::frictRoll>("FrictRoll"), param<&CarTire::frictLong>("FrictLong"),
         param<&CarTire::frictLat>("FrictLat"), param<&CarTire::stiffLong>("StiffLong"),
         param<&CarTire::stiffLat>("StiffLat"), param<&CarTire::stiffAlign>("StiffAlign"),
         param<&CarTire::relaxLong>("RelaxLong"), param<&CarTire::relaxLat>("RelaxLat")},
        {});
    return table;
}

void CarTire::build() {
    // Friction 1 and stiffness 27 give 3 / 30 = 0.1. With a positive stiffness the result stays
    // below 1, which keeps 1 - sx above 0 in the branch of computeFriction that divides by it.
    slideLong = 3 * frictLong / (stiffLong + 3 * frictLong);
    slideLat = 3 * frictLat / stiffLat;
}

void CarTire::reset() {
    slipLong = slipLat = 0;
}

void CarTire::loadState(aistream& in) {
    // Both are read before either is stored: a short stream changes nothing.
    float longitudinal = readFloat(in);
    float lateral = readFloat(in);
    slipLong = longitudinal;
    slipLat = lateral;
}

void CarTire::saveState(aostream& out) {
    writeFloat(out, slipLong);
    writeFloat(out, slipLat);
}

CarTire::Friction CarTire::computeFriction() const {
    const float sx = slipLong, sy = slipLat;
    // Combined slip: 1 is full sliding.
    float psi = 1;
    if (std::fabs(sx) < slideLong && std::fabs(sy) < slideLat) {
        const float gy = sy / ((1 - sx) * slideLat);
        // With no lateral slip, gx reaches exactly 1 at sx = slideLong, so psi meets the bound
        // tested above without a jump.
        const float gx = (1 - slideLong) * sx / ((1 - sx) * slideLong);
        psi = std::min(1.0f, std::sqrt(gx * gx + gy * gy));
    }
    float a = 0, b = 0, adhesionLong = 0, adhesionLat = 0, u = 0, w = 1;
    if (psi < 1) {
        u = 1 - psi;
        const float s = 1 - sx;
        a = -stiffLat * u * u / s;
        b = -(4 * psi - 1) * stiffAlign * u * u / s;
        adhesionLong = -stiffLong * sx * u * u / s;
        adhesionLat = a * sy;
        w = (3 - 2 * psi) * psi * psi;
    }
    // The sliding part lies on the friction ellipse.
    const float norm = std::sqrt(sx * frictLat * sx * frictLat + sy * frictLong * sy * frictLong);
    float ex = sx * frictLat, ey = sy * frictLong, m = frictLong;
    // Without slip there is no sliding direction: ex and ey stay 0 and both limits come out 0.
    if (norm > 0) {
        ex /= norm;
        ey /= norm;
        m /= norm;
    }
    Friction friction;
    friction.longLimit = adhesionLong - frictLong * ex;
    friction.latLimit = adhesionLat - frictLat * ey;
    friction.trail = (9 * u * u * psi * psi * stiffAlign * m * frictLat / stiffLat + b) /
                     (a - m * w * frictLat);
    return friction;
}

void CarTire::relax(float vx, float vy, float rollingSpeed, float h) {
    const float roll = std::fabs(rollingSpeed) * h;
    // The decay sits in the divisor, so a long step cannot overshoot. At steady speeds the state
    // settles at -vx / |rollingSpeed|: 1 m/s of slip at 20 m/s gives -0.05.
    slipLong = (slipLong - vx * h / relaxLong) / (1 + roll / relaxLong);
    slipLat = (slipLat - vy * h / relaxLat) / (1 + roll / relaxLat);
}
