/*
 * Maps points of the construction plane to the world and back. The scale and offset come from two
 * reference points known in both planes, and a fixed correction follows them. Structure::Calibrate
 * prints these values, stores them and moves every axis with them, replacing its construction
 * coordinates, so it must run just once on a network.
 */
#include "traffic/CityCalibration.h"

#include "core/base/Errors.h"
#include "core/base/TextParser.h"
#include "traffic/Structure.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace Traffic {

namespace {

// The two reference points in the construction plane and in the world.
constexpr Vector2 gimbo{360.635f, 1438.6625f};
constexpr Vector2 circle{-408.64004f, 996.8225f};
constexpr Vector2 worldGimbo{37.884f, 157.301f};
constexpr Vector2 worldCircle{-718.553f, -285.763f};
// Their squared x differences, kept as the data gives them.
constexpr float worldDxSquared = 572196.875f;
constexpr float constructionDxSquared = 591784.0625f;

// The correction after the scale and offset.
constexpr float correctionScale = 1.009f;
constexpr Vector2 correctionOffset{2.5f, -4.0f};

// The scale is the distance between the reference points in the world over that in the
// construction plane: about 876.6 / 887.1 = 0.988.
CityCalibration computeCalibration() {
    const float worldDy = worldGimbo.y - worldCircle.y;
    const float constructionDy = gimbo.y - circle.y;
    CityCalibration calibration;
    calibration.scale = std::sqrt(worldDxSquared + worldDy * worldDy) /
                        std::sqrt(constructionDxSquared + constructionDy * constructionDy);
    // Chosen so that gimbo lands exactly on worldGimbo before the correction.
    calibration.offsetX = worldGimbo.x - calibration.scale * gimbo.x;
    calibration.offsetY = worldGimbo.y - calibration.scale * gimbo.y;
    // The same offset worked out from the other point; Calibrate prints it beside the first for
    // comparison.
    calibration.secondOffset = worldCircle - circle * calibration.scale;
    return calibration;
}

std::string vectorText(const Vector2& v) {
    std::ostringstream text;
    Base::Parsers::writeVec2(text, v);
    return text.str();
}

}  // namespace

const CityCalibration& cityCalibration() {
    // Computed on the first call and shared by all later ones.
    static const CityCalibration calibration = computeCalibration();
    return calibration;
}

Vector2 calibratedPoint(const Vector2& construction) {
    const CityCalibration& c = cityCalibration();
    const Vector2 scaled{construction.x * c.scale + c.offsetX, construction.y * c.scale + c.offsetY};
    // The correction scales about the world's origin, then shifts: gimbo goes from (37.884,
    // 157.301) to about (40.72, 154.72).
    return scaled * correctionScale + correctionOffset;
}

Vector2 constructionPoint(const Vector2& world) {
    const CityCalibration& c = cityCalibration();
    // Undoes calibratedPoint in reverse order, with the shift and correction scale first, then the
    // offset and main scale.
    const Vector2 scaled = (world - correctionOffset) * (1 / correctionScale);
    return {(scaled.x - c.offsetX) / c.scale, (scaled.y - c.offsetY) / c.scale};
}

void Structure::Calibrate() {
    const CityCalibration& c = cityCalibration();
    std::ostringstream scaleText;
    // Keeps the decimal point whatever the global locale is.
    scaleText.imbue(std::locale::classic());
    scaleText << c.scale;
    Base::writeDiagnostic("callibration data: center(Gimbo) == " + vectorText(gimbo));
    Base::writeDiagnostic("callibration data: center(Circle) == " + vectorText(circle));
    Base::writeDiagnostic("counted calliration scaling: " + scaleText.str());
    Base::writeDiagnostic("displace (2 ver's): " + vectorText({c.offsetX, c.offsetY}) + " " +
                          vectorText(c.secondOffset));
    // These members hold the mapping without the correction, so they alone do not reproduce the
    // axes' positions.
    scale = c.scale;
    offsetX = c.offsetX;
    offsetY = c.offsetY;
    for (auto& [id, axis] : axes) {
        const Vector2 world = calibratedPoint({axis.x, axis.y});
        axis.x = world.x;
        axis.y = world.y;
    }
}

}  // namespace Traffic
