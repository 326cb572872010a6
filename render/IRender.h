#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/base/Variant.h"
#include "core/base/Vector3.h"
#include "render/IResTexture.h"

#include <cstdint>

class ResVertex;
class ResIndex;

// A side plane of the view frustum, its normal pointing inwards: a point p is outside when
// a*x + b*y + c*z - d < 0. All zero, it keeps nothing out.
struct FrustumPlane {
    float a = 0, b = 0, c = 0, d = 0;
};

// The engine's one door to the graphics device. Every component that draws holds the process-wide
// device (g_render) and goes through these operations.
//
// Transform kinds: 0 world, 1 view, 2 projection, 3..10 texture stage 0..7.
// Primitive codes: 0 triangle list, 1 triangle fan, 2 line list, 3 point list; any other value
// is the device's own primitive type.
class IRender {
public:
    virtual ~IRender() = default;

    virtual bool isTextureFormatSupported(int32_t width, int32_t height, int32_t depth,
                                          int32_t levels, int32_t format, int32_t kind,
                                          bool renderTarget) = 0;
    virtual Base::RCRef<IResTexture>& createTexture(Base::RCRef<IResTexture>& out, int32_t width,
                                                    int32_t height, int32_t depth, int32_t levels,
                                                    int32_t format, int32_t kind,
                                                    bool renderTarget) = 0;
    // Projection, view and viewport, and the frustum's side planes.
    virtual bool setCamera(float fov, float zNear, float zFar, const Matrix4& camera) = 0;

    virtual void setRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) = 0;
    virtual void pushRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) = 0;
    virtual void popRenderTarget() = 0;
    // A null texture: draw without depth.
    virtual void setDepthTarget(const Base::RCRef<IResTexture>& texture) = 0;
    virtual void pushDepthTarget(const Base::RCRef<IResTexture>& texture) = 0;
    virtual void popDepthTarget() = 0;
    // Colour as A8R8G8B8.
    virtual void clear(uint32_t colour) = 0;

    virtual ResVertex* createVertexBuffer(int32_t vertexCount, uint32_t vertexFormat,
                                          bool dynamic) = 0;
    virtual ResIndex* createIndexBuffer(int32_t indexCount, bool dynamic) = 0;
    virtual void drawIndexed(int32_t primitive, int32_t baseVertex, uint32_t startIndex,
                             uint32_t primitiveCount, uint32_t vertexCount) = 0;
    virtual void drawIndexedUP(int32_t primitive, uint32_t primitiveCount, const uint16_t* indices,
                               uint32_t vertexCount, const void* vertices) = 0;
    virtual void drawUP(int32_t primitive, uint32_t primitiveCount, const void* vertices) = 0;

    // The four side planes of the last camera: left, right, bottom, top.
    virtual FrustumPlane* getFrustumPlanes() = 0;
    virtual void setTransform(int32_t kind, const Matrix4& matrix) = 0;
    // Identity for an unknown kind.
    virtual Matrix4& getTransform(Matrix4& out, int32_t kind) const = 0;

    virtual void setGlobalMatrix(const Base::Name& name, const Matrix4& matrix) = 0;
    // Colours are given as alpha, red, green, blue.
    virtual void setGlobalVector4(const Base::Name& name, float f0, float f1, float f2,
                                  float f3) = 0;
    virtual void setGlobalVector3(const Base::Name& name, const Vector3& vector) = 0;
    virtual void setGlobalFloat(const Base::Name& name, float value) = 0;
    // A copy of the value; false when the global holds none.
    virtual bool getGlobal(const Base::Name& name, Base::Variant& out) const = 0;

    // Hardware level: 0 fixed function, 1 shader model 1, 2 shader model 2, 3 the console level.
    virtual int32_t getCapsLevel() const = 0;
    // False when the sphere lies wholly outside a side plane.
    virtual bool isSphereVisible(float x, float y, float z, float radius) const = 0;
    // The pixel a world point is drawn at through the kept view and projection; false for a point
    // not in front of the camera.
    virtual bool worldToScreen(const Vector3& point, float& x, float& y) const = 0;
    virtual void screenToRay(int32_t x, int32_t y, Vector3& origin, Vector3& direction) const = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
};

// The render device; set by the application at start-up.
extern IRender* g_render;
