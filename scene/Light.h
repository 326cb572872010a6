#pragma once

#include "core/base/Color.h"
#include "render/ILightSource.h"
#include "scene/Transform.h"

#include <array>

namespace Node {

// A light source node: its values as the renderer reads them, and their setters. Its parameters
// may be driven by the animation that drives its node.
class ILight : public Transform, public ILightSource {
    BASE_OBJECT(ILight)
public:
    // Types below spot get the full cone, types below point no attenuation.
    virtual void setLightType(int32_t type) = 0;
    virtual void setLightPosition(const Vector3& position, int32_t space) = 0;
    // Turns the node to shine along the direction without roll; a zero direction is undefined.
    virtual void setDirection(const Vector3& direction, int32_t space) = 0;
    virtual void setColor(const Color& colour) = 0;
    virtual void setIntensity(float intensity) = 0;
    // Kept non-negative.
    virtual void setAttenuation(float constant, float linear, float quadratic) = 0;
    virtual void setConeAngle(float angle) = 0;
    virtual void setPenumbraAngle(float angle) = 0;

protected:
    explicit ILight(NodeKind kind) : Transform(kind) {}
};

class Light final : public ILight {
    BASE_OBJECT(Light)
public:
    Light() : ILight(KindLight) {}

    Base::RCRef<Base::Object> clone() const override { return new Light(*this); }

    // Steps the transform, then pulls the animated colour, intensity and cone.
    void execute() override;
    // Drawn, white at intensity 1, no attenuation, the full cone.
    void create() override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override;
    void readState(aistream& in) override;
    float rayPick(const Vector3&, const Vector3&) override { return 2.0f; }
    bool querySphere(SphereQuery&) override { return false; }

    int32_t getLightType() const override { return type_; }
    void setLightType(int32_t type) override;
    Vector3 getLightPosition(int32_t space) override { return getPosition(space); }
    void setLightPosition(const Vector3& position, int32_t space) override {
        setPosition(position, space);
    }
    Vector3 getDirection(int32_t space) override;
    void setDirection(const Vector3& direction, int32_t space) override;
    const Color& getColor() const override { return colour_; }
    void setColor(const Color& colour) override;
    float getIntensity() const override { return intensity_; }
    void setIntensity(float intensity) override { intensity_ = intensity; }
    const std::array<float, 3>& getAttenuation() const override { return attenuation_; }
    void setAttenuation(float constant, float linear, float quadratic) override;
    float getConeAngle() const override { return coneAngle_; }
    void setConeAngle(float angle) override { coneAngle_ = angle; }
    float getPenumbraAngle() const override { return outerAngle_; }
    void setPenumbraAngle(float angle) override { outerAngle_ = angle; }
    bool affectsSphere(const Vector3& centre, float radius, float threshold) override;
    float intensityAt(const Vector3& point) override;
    float rangeFor(float threshold) override;

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void writeRecord(aostream& out) const;
    void readRecord(aistream& in);
    bool drawn() const { return (flags_ & FlagDrawn) != 0; }

    int32_t type_ = Ambient;
    Color colour_;
    float intensity_ = 1.0f;
    std::array<float, 3> attenuation_{};
    float coneAngle_ = fullCone;
    float outerAngle_ = fullCone;
};

}  // namespace Node
