#pragma once

#include "scene/Transform.h"

class IRender;

namespace Node {

// A viewpoint: the node's world transform with a field of view and clipping distances.
class ICamera : public Transform {
    BASE_OBJECT(ICamera)
public:
    virtual float getFov() const = 0;
    // Kept and offered; the projection does not use it.
    virtual float getSecondValue() const = 0;
    virtual float getNear() const = 0;
    virtual float getFar() const = 0;
    virtual void setFov(float fov) = 0;
    virtual void setSecondValue(float value) = 0;
    virtual void setNear(float zNear) = 0;
    virtual void setFar(float zFar) = 0;

protected:
    explicit ICamera(NodeKind kind) : Transform(kind) {}
};

class Camera final : public ICamera {
    BASE_OBJECT(Camera)
public:
    Camera() : ICamera(KindCamera) {}

    Base::RCRef<Base::Object> clone() const override { return new Camera(*this); }

    void realize() override {}
    // Node state keeps the four values after the transform's part.
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override { save(out); }
    void readState(aistream& in) override { load(in); }

    float getFov() const override { return fov_; }
    float getSecondValue() const override { return secondValue_; }
    float getNear() const override { return zNear_; }
    float getFar() const override { return zFar_; }
    void setFov(float fov) override { fov_ = fov; }
    void setSecondValue(float value) override { secondValue_ = value; }
    void setNear(float zNear) override { zNear_ = zNear; }
    void setFar(float zFar) override { zFar_ = zFar; }

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void readValues(aistream& in);

    float fov_ = 1.0f;
    float secondValue_ = 0.0f;
    float zNear_ = 0.1f;
    float zFar_ = 1000.0f;
};

// Renders the next frames through the camera: its world transform, field of view and clipping
// distances become the renderer's view and projection.
bool setCamera(ICamera& camera, IRender& render);

}  // namespace Node
