/*
 * Holds a light's colour, intensity, attenuation and cone, and answers how strongly and how far it
 * shines. Values come from setters, streams or, on each step, the animation driving the node. The
 * range and sphere tests solve the same falloff that intensityAt evaluates, so a change to that
 * formula must reach all three. Cone angles are full angles, halved before they meet the axis.
 */
#include "scene/Light.h"

#include "core/base/StreamEncoders.h"
#include "scene/IAnim.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

BASE_REGISTER_CLASS(Node::ILight, "Node::ILight", Node::ITransform)
BASE_REGISTER_CLASS(Node::Light, "Light", Node::ILight)

namespace Node {

namespace {

constexpr uint32_t scaleOrShear =
    ::Transform::Scaled | ::Transform::ScaledUnevenly | ::Transform::Sheared;

// The distance at which an attenuated intensity falls to the threshold, for c =
// constant - intensity / threshold < 0 and a linear or quadratic term.
float attenuatedRange(const std::array<float, 3>& a, float c) {
    // The positive root of a[2]*d*d + a[1]*d + c = 0; a negative c keeps the square root real.
    // With attenuation {1, 0, 1}, intensity 5 and threshold 1, c is -4 and the distance 2, where 5
    // / (1 + 4) is again 1.
    if (a[2] > 0) return (std::sqrt(a[1] * a[1] - 4 * a[2] * c) - a[1]) / (2 * a[2]);
    return -c / a[1];
}

}  // namespace

void Light::create() {
    Transform::create();
    flags_ |= FlagDrawn;
    colour_ = {0, 1, 1, 1};
    intensity_ = 1;
    attenuation_ = {1, 0, 0};
    coneAngle_ = outerAngle_ = fullCone;
}

void Light::execute() {
    Transform::execute();
    AnimatedObject object = animatedObject();
    if (!object.animation) return;
    IAnim& animation = *object.animation;
    const int32_t index = object.index;
    animation.getChannelValue(index, "colorR", colour_.r);
    animation.getChannelValue(index, "colorG", colour_.g);
    animation.getChannelValue(index, "colorB", colour_.b);
    animation.getChannelValue(index, "intensity", intensity_);
    animation.getChannelValue(index, "coneAngle", coneAngle_);
    // The channel holds the width beyond the cone, while outerAngle_ holds the whole outer angle.
    // Starting from the present difference leaves the outer angle as it was when there is no such
    // channel.
    float penumbra = outerAngle_ - coneAngle_;
    animation.getChannelValue(index, "penumbraAngle", penumbra);
    outerAngle_ = coneAngle_ + penumbra;
    // A negative width puts the outer angle inside the cone: cone 1.0 and width -0.2 end as cone
    // 0.8 and outer 1.0.
    if (outerAngle_ < coneAngle_) std::swap(outerAngle_, coneAngle_);
    coneAngle_ = std::min(coneAngle_, fullCone);
    outerAngle_ = std::min(outerAngle_, fullCone);
    flags_ = visible_ ? flags_ | FlagDrawn : flags_ & ~uint32_t(FlagDrawn);
}

void Light::setLightType(int32_t type) {
    type_ = type;
    if (type < Spot) coneAngle_ = outerAngle_ = fullCone;
    if (type < Point) attenuation_ = {1, 0, 0};
}

Vector3 Light::getDirection(int32_t space) {
    const ::Transform& t = getTransform(space);
    Vector3 direction = t.matrix.row(2);
    // Rotation and translation alone leave the row at unit length; other flags may stretch it.
    if (t.flags & ~uint32_t(::Transform::Rotated | ::Transform::Translated))
        direction = direction.normalized();
    return direction;
}

void Light::setDirection(const Vector3& direction, int32_t space) {
    const Vector3 n = direction.normalized();
    const float h = std::sqrt(n.x * n.x + n.z * n.z);
    Matrix3 rotation;
    // Row 0 stays horizontal, which keeps roll out. Straight up or down has no horizontal part to
    // divide by, so the x axis is taken instead.
    if (h > 0) {
        rotation.setRow(0, {n.z / h, 0, -n.x / h});
        rotation.setRow(1, {-n.y * n.x / h, h, -n.y * n.z / h});
    } else {
        rotation.setRow(0, {1, 0, 0});
        rotation.setRow(1, {0, 0, -n.y});
    }
    rotation.setRow(2, n);

    ::Transform t = getTransform(space);
    if (t.flags & scaleOrShear) {
        // The scale and shear that the old rotation carried, applied before the new one.
        t.matrix = (t.matrix * t.rotationPart().transposed()) * rotation;
        t.flags |= ::Transform::Rotated;
    } else {
        // Without scale or shear there is nothing in the old matrix to preserve.
        t.matrix = rotation;
        t.flags = (t.flags & ~0x0Fu) | ::Transform::Rotated;
    }
    setTransform(t, space);
}

void Light::setColor(const Color& colour) {
    const float m = std::max({colour.r, colour.g, colour.b});
    if (m > 0) {
        // Brightness moves into the intensity so that the largest component becomes 1. Intensity 3
        // with colour (0.5, 1, 2) becomes intensity 6 with (0.25, 0.5, 1), the same product.
        intensity_ *= m;
        colour_ = {colour.a / m, colour.r / m, colour.g / m, colour.b / m};
    } else {
        intensity_ = 0;
        colour_ = {0, 1, 1, 1};
    }
}

void Light::setAttenuation(float constant, float linear, float quadratic) {
    // With no negative terms, a[1] + a[2] == 0 means that both are zero, as the range tests
    // assume.
    attenuation_ = {std::fabs(constant), std::fabs(linear), std::fabs(quadratic)};
}

float Light::intensityAt(const Vector3& point) {
    if (type_ <= Directional) return intensity_;
    const Vector3 offset = point - getLightPosition(SpaceWorld);
    const float d = offset.length();
    const std::array<float, 3>& a = attenuation_;
    float result = intensity_ / (a[0] + a[1] * d + a[2] * d * d);
    if (type_ == Spot) {
        // A point at the light itself counts as on the axis.
        const float cosT = d > 0 ? getDirection(SpaceWorld).dot(offset) / d : 1.0f;
        // The factor runs linearly in the cosine, not in the angle. With outer cosine 0.5 and
        // inner cosine 1, a point at cosine 0.75 gets half the light.
        const float outer = std::cos(outerAngle_ / 2), inner = std::cos(coneAngle_ / 2);
        // Equal cones have no penumbra: the edge is hard.
        const float factor = inner > outer
                                 ? std::clamp((cosT - outer) / (inner - outer), 0.0f, 1.0f)
                                 : (cosT >= outer ? 1.0f : 0.0f);
        result *= factor;
    }
    return result;
}

float Light::rangeFor(float threshold) {
    if (!drawn()) return 0;
    if (type_ <= Directional) return threshold < intensity_ ? FLT_MAX : 0;
    const std::array<float, 3>& a = attenuation_;
    // Intensity exceeds the threshold where c + a[1]*d + a[2]*d*d is below 0. If c is already 0 or
    // more, even distance 0 is too weak: constant 1, intensity 2 and threshold 4 give c = 0.5.
    const float c = a[0] - intensity_ / threshold;
    if (c >= 0) return 0;
    // Constant attenuation never weakens with distance, and attenuatedRange would divide by zero.
    if (a[1] + a[2] == 0) return FLT_MAX;
    return attenuatedRange(a, c);
}

bool Light::affectsSphere(const Vector3& centre, float radius, float threshold) {
    if (!drawn()) return false;
    if (type_ <= Directional) return threshold < intensity_;
    const std::array<float, 3>& a = attenuation_;
    const float c = a[0] - intensity_ / threshold;
    if (c >= 0) return false;
    float dist = 0;
    Vector3 toCentre;
    // The position matters only with falloff or a cone; other lights skip the transform lookup.
    if (a[1] + a[2] != 0 || type_ == Spot) {
        toCentre = centre - getLightPosition(SpaceWorld);
        dist = toCentre.length();
        if (a[1] + a[2] > 0 && dist >= radius + attenuatedRange(a, c)) return false;
    }
    if (type_ == Spot && dist > 0) {
        const float cosT = getDirection(SpaceWorld).dot(toCentre) / dist;
        const float half = outerAngle_ / 2;
        if (cosT >= std::cos(half)) return true;
        // The difference below is the sine of the angle between the centre's direction and the
        // cone's edge, so times dist it is the distance to the edge line. Half angle 30 degrees,
        // centre at 60 degrees and distance 10 give 5: radius 6 reaches it, radius 4 does not. The
        // max guards against a cosine rounded past 1.
        const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        // The sphere reaches into the outer cone from outside it.
        return radius > std::fabs(std::cos(half) * sinT - cosT * std::sin(half)) * dist;
    }
    return true;
}

void Light::writeRecord(aostream& out) const {
    writeInt32(out, type_);
    // Alpha is streamed after blue, although Color itself is built with alpha first; readRecord
    // follows the same order.
    for (float value : {colour_.r, colour_.g, colour_.b, colour_.a, intensity_})
        writeFloat(out, value);
    for (float value : attenuation_) writeFloat(out, value);
    writeFloat(out, coneAngle_);
    writeFloat(out, outerAngle_);
}

void Light::readRecord(aistream& in) {
    type_ = readInt32(in);
    for (float* value : {&colour_.r, &colour_.g, &colour_.b, &colour_.a, &intensity_})
        *value = readFloat(in);
    for (float& value : attenuation_) value = readFloat(in);
    coneAngle_ = readFloat(in);
    outerAngle_ = readFloat(in);
}

void Light::readScenePayload(aistream& in, const Base::Name&) {
    readRecord(in);
}

void Light::load(aistream& in) {
    Transform::load(in);
    readRecord(in);
}

void Light::save(aostream& out) {
    Transform::save(out);
    writeRecord(out);
}

void Light::writeState(aostream& out) {
    Transform::writeState(out);
    writeRecord(out);
}

void Light::readState(aistream& in) {
    Transform::readState(in);
    readRecord(in);
}

}  // namespace Node
