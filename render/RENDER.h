#pragma once

#include "platform/GraphicsDevice.h"
#include "render/AVI.h"
#include "render/IRender.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>

namespace Platform {
class Window;
}

// The render device over the platform's graphics device. Besides the drawing interface it owns
// device creation, the frame start, the frame end and shutdown, which only the application calls.
class RENDER : public IRender {
public:
    using SystemFactory =
        std::function<std::unique_ptr<Platform::GraphicsSystem>(Platform::Window* window)>;
    using InputAxis = std::function<float(const Base::Name& action)>;

    // Made on first use; destroyInstance deletes it after releaseDevice.
    static RENDER* instance();
    static void destroyInstance();
    // How createDevice reaches the graphics system; without a factory it uses the recording null
    // device, so the engine runs without a graphics card.
    static void setSystemFactory(SystemFactory factory);

    // Throws a clear error when no device can be made: there is nothing to draw with after that.
    bool createDevice(int32_t width, int32_t height, bool bpp32, bool windowed,
                      Platform::Window* window);
    // Reads "\bin\PC\tech.bin" into the state cache; throws Base::Errors::Simple, naming the
    // file, when it is missing, short or corrupt.
    bool loadTechLibrary();
    // Clear of target and depth, wireframe while the "wireFrame" action is held.
    void beginFrame();
    // Ends the scene and presents the back buffer.
    void endFrame();
    // Starts recording "movie.avi" when not recording, else finishes the file. A file that
    // cannot be made or written stops the recording with one line on stderr.
    void toggleMovieCapture();
    bool releaseDevice();

    // Where the "wireFrame" action's axis value comes from; 0 without a source.
    void setInputAxisSource(InputAxis source) { inputAxis_ = std::move(source); }
    // The device as the device states see it; null before createDevice.
    Platform::GraphicsDevice* device() const { return device_.get(); }
    bool sceneClosed() const { return sceneClosed_; }
    bool wireframeOn() const { return wireframeOn_; }
    bool bpp32() const { return bpp32_; }
    bool capturingMovie() const { return avi_ != nullptr; }
    // Stride of stream 0 for the two draws from client memory; set by the vertex declaration.
    void setVertexStride(uint32_t stride) { vertexStride_ = stride; }

    ~RENDER() override;

    bool isTextureFormatSupported(int32_t width, int32_t height, int32_t depth, int32_t levels,
                                  int32_t format, int32_t kind, bool renderTarget) override;
    Base::RCRef<IResTexture>& createTexture(Base::RCRef<IResTexture>& out, int32_t width,
                                            int32_t height, int32_t depth, int32_t levels,
                                            int32_t format, int32_t kind,
                                            bool renderTarget) override;
    bool setCamera(float fov, float zNear, float zFar, const Matrix4& camera) override;
    void setRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) override;
    void pushRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) override;
    void popRenderTarget() override;
    void setDepthTarget(const Base::RCRef<IResTexture>& texture) override;
    void pushDepthTarget(const Base::RCRef<IResTexture>& texture) override;
    void popDepthTarget() override;
    void clear(uint32_t colour) override;
    ResVertex* createVertexBuffer(int32_t vertexCount, uint32_t vertexFormat,
                                  bool dynamic) override;
    ResIndex* createIndexBuffer(int32_t indexCount, bool dynamic) override;
    void drawIndexed(int32_t primitive, int32_t baseVertex, uint32_t startIndex,
                     uint32_t primitiveCount, uint32_t vertexCount) override;
    void drawIndexedUP(int32_t primitive, uint32_t primitiveCount, const uint16_t* indices,
                       uint32_t vertexCount, const void* vertices) override;
    void drawUP(int32_t primitive, uint32_t primitiveCount, const void* vertices) override;
    FrustumPlane* getFrustumPlanes() override { return frustumPlanes_.data(); }
    void setTransform(int32_t kind, const Matrix4& matrix) override;
    Matrix4& getTransform(Matrix4& out, int32_t kind) const override;
    void setGlobalMatrix(const Base::Name& name, const Matrix4& matrix) override;
    void setGlobalVector4(const Base::Name& name, float f0, float f1, float f2,
                          float f3) override;
    void setGlobalVector3(const Base::Name& name, const Vector3& vector) override;
    void setGlobalFloat(const Base::Name& name, float value) override;
    bool getGlobal(const Base::Name& name, Base::Variant& out) const override;
    int32_t getCapsLevel() const override { return capsLevel_; }
    bool isSphereVisible(float x, float y, float z, float radius) const override;
    bool worldToScreen(const Vector3& point, float& x, float& y) const override;
    void screenToRay(int32_t x, int32_t y, Vector3& origin, Vector3& direction) const override;
    float getWidth() const override { return float(width_); }
    float getHeight() const override { return float(height_); }

private:
    struct TargetEntry {
        Base::RCRef<IResTexture> texture;
        int32_t face = 0;
    };
    static constexpr int32_t transformKinds = 11;

    RENDER() = default;
    Platform::GraphicsDevice& requireDevice() const;
    int32_t chooseCapsLevel() const;
    void applyRenderTarget();
    void applyDepthTarget();
    void closeSceneForTargetChange();
    // Opens the scene when it is closed, then commits the pending device states.
    void prepareDraw();
    void startMovieCapture();
    void stopMovieCapture();
    // Appends the back buffer, as the last present left it, to the movie.
    void captureFrame(Platform::GraphicsDevice& device);

    std::unique_ptr<Platform::GraphicsSystem> system_;
    bool bpp32_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool hasDepth_ = false;
    Platform::Surface* defaultColourSurface_ = nullptr;
    Platform::Surface* defaultDepthSurface_ = nullptr;
    std::deque<TargetEntry> renderTargets_;
    std::deque<Base::RCRef<IResTexture>> depthTargets_;
    std::unique_ptr<Platform::GraphicsDevice> device_;
    // Declared after the device: they go before it.
    std::unique_ptr<AVI> avi_;
    std::unique_ptr<Platform::Texture> readBack_;
    int32_t capsLevel_ = 0;
    std::array<FrustumPlane, 4> frustumPlanes_{};

    bool sceneClosed_ = true;
    bool wireframeOn_ = false;
    std::array<Matrix4, transformKinds> transforms_{};
    uint32_t vertexStride_ = 0;
    InputAxis inputAxis_;
};
