#pragma once

#include "platform/GraphicsDevice.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A graphics device without a graphics card: it records every call as a line of text, keeps
// textures and buffers in memory (so locks and read-backs work) and fills surface memory on clear.
// Colour surfaces in A8R8G8B8 or R5G6B5 hold real pixels; depth surfaces hold floats.
namespace Platform {

struct NullDeviceOptions {
    DeviceCaps caps{.vertexShaderVersion = 0xfffe0300,
                    .pixelShaderVersion = 0xffff0300,
                    .maxSimultaneousTextures = 8};
    // Which textures the device says it can make; all when empty.
    std::function<bool(const TextureDesc&)> supports;
    // Keep every call as a line of text (calls()); a long run turns it off, as the lines only
    // grow.
    bool recordCalls = true;
    // Fill the targets' memory on clear, so that read-backs see the colour; a long run that
    // reads nothing back turns it off.
    bool keepPixels = true;
    // Keep a copy of the vertices of each draw from client memory without indices.
    bool keepUserVertices = false;
    // Presents after a read-back request before its copy can be taken, as a device that is
    // still drawing would make the caller wait.
    uint32_t readBackFrames = 0;
};

class NullDevice : public GraphicsDevice {
public:
    NullDevice(const PresentParameters& parameters, NullDeviceOptions options);
    ~NullDevice() override;

    // Every call so far, e.g. "SetRenderTarget(0, tex1)"; objects are named by kind and number.
    // A copy taken under the lock: the loader thread may be adding to the record.
    std::vector<std::string> calls() const {
        std::lock_guard lock(recordMutex_);
        return calls_;
    }
    // The vertex bytes of each draw from client memory without indices, in order, when the
    // options keep them; a copy, as calls().
    std::vector<std::vector<uint8_t>> userVertices() const {
        std::lock_guard lock(recordMutex_);
        return userVertices_;
    }
    void clearCalls() {
        std::lock_guard lock(recordMutex_);
        calls_.clear();
        userVertices_.clear();
    }
    const PresentParameters& presentParameters() const { return parameters_; }
    // Bytes of vertex and index buffers handed out by locks so far.
    uint64_t bytesLocked() const { return bytesLocked_; }
    uint32_t renderState(uint32_t type) const;
    // The last light set in a slot (null when none was), whether it is enabled, the material.
    const LightDesc* light(uint32_t index) const;
    bool lightEnabled(uint32_t index) const;
    const MaterialDesc& material() const { return material_; }

    DeviceCaps caps() const override { return options_.caps; }
    bool supportsTexture(const TextureDesc& desc) const override;

    std::unique_ptr<Texture> createTexture(const TextureDesc& desc) override;
    std::unique_ptr<VertexBuffer> createVertexBuffer(size_t bytes, bool dynamic) override;
    std::unique_ptr<IndexBuffer> createIndexBuffer(size_t bytes, bool dynamic) override;
    std::unique_ptr<VertexDeclaration> createVertexDeclaration(
        const std::vector<VertexElement>& elements) override;
    std::unique_ptr<Shader> createVertexShader(const std::string& source) override;
    std::unique_ptr<Shader> createPixelShader(const std::string& source) override;
    void updateSurface(Texture* source, int32_t level, int32_t face,
                       Texture* destination) override;
    void updateTexture(Texture* source, Texture* destination) override;
    void getRenderTargetData(Surface* source, Texture* destination) override;
    void copySurface(Surface* source, Surface* destination) override;
    std::unique_ptr<ReadBack> createReadBack(Format format, int32_t width,
                                             int32_t height) override;

    Surface* backBuffer() override;
    Surface* depthStencilSurface() override;

    void setRenderState(uint32_t type, uint32_t value) override;
    void setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    void setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void setTexture(uint32_t stage, Texture* texture) override;
    void setTransform(TransformType type, const float matrix[16]) override;
    void setLight(uint32_t index, const LightDesc& light) override;
    void lightEnable(uint32_t index, bool enable) override;
    void setMaterial(const MaterialDesc& material) override;
    void setVertexDeclaration(VertexDeclaration* declaration) override;
    void setFvf(uint32_t fvf) override;
    void setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                         uint32_t stride) override;
    void setIndices(IndexBuffer* buffer) override;
    void setVertexShader(Shader* shader) override;
    void setPixelShader(Shader* shader) override;
    void setVertexShaderConstants(uint32_t startRegister, const float* data,
                                  uint32_t registerCount) override;
    void setPixelShaderConstants(uint32_t startRegister, const float* data,
                                 uint32_t registerCount) override;
    void setRenderTarget(uint32_t index, Surface* surface) override;
    void setDepthStencilSurface(Surface* surface) override;
    void setViewport(const Viewport& viewport) override;
    Viewport viewport() const override { return viewport_; }
    void clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) override;
    void beginScene() override;
    void endScene() override;
    void drawPrimitive(PrimitiveType type, uint32_t startVertex,
                       uint32_t primitiveCount) override;
    void drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
    void drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t primitiveCount, const uint16_t* indices,
                                const void* vertices, uint32_t stride) override;
    void present() override;
    std::vector<uint32_t> readPixels(Surface* surface) override;

    // The shader constants as last set, four floats per register.
    const float* vertexConstant(uint32_t reg) const { return &vertexConstants_[reg * 4]; }
    const float* pixelConstant(uint32_t reg) const { return &pixelConstants_[reg * 4]; }
    // The value a depth surface holds at a pixel.
    static float depthAt(Surface* surface, int32_t x, int32_t y);

    class NullSurface;

private:
    class NullReadBack;

    // Meshes and images loaded on the loader thread make their device objects there. The line
    // is made only when calls are recorded.
    template <class MakeCall>
    void record(const MakeCall& makeCall) {
        if (!options_.recordCalls) return;
        std::string call = makeCall();
        std::lock_guard lock(recordMutex_);
        calls_.push_back(std::move(call));
    }
    std::string nextName(const std::string& kind);

    PresentParameters parameters_;
    NullDeviceOptions options_;
    mutable std::mutex recordMutex_;  // the calls, the user vertices and the object counts
    std::vector<std::string> calls_;
    std::vector<std::vector<uint8_t>> userVertices_;
    std::unique_ptr<NullSurface> backBuffer_;
    std::unique_ptr<NullSurface> depthStencil_;
    NullSurface* renderTarget_ = nullptr;
    NullSurface* depthTarget_ = nullptr;
    Viewport viewport_;
    std::vector<std::pair<uint32_t, uint32_t>> renderStates_;
    std::map<uint32_t, LightDesc> lights_;
    std::map<uint32_t, bool> lightsEnabled_;
    MaterialDesc material_;
    std::vector<float> vertexConstants_ = std::vector<float>(vertexConstantRegisters * 4);
    std::vector<float> pixelConstants_ = std::vector<float>(pixelConstantRegisters * 4);
    std::map<std::string, uint32_t> objectsMade_;
    uint64_t presents_ = 0;
    std::atomic<uint64_t> bytesLocked_ = 0;
};

struct NullSystemOptions {
    DisplayMode desktop{.width = 1920, .height = 1080, .format = Format::A8R8G8B8};
    bool failHardwareDevice = false;
    bool failSoftwareDevice = false;
    NullDeviceOptions device;
};

// Makes null devices; records the window placement and the device requests.
class NullGraphicsSystem : public GraphicsSystem {
public:
    explicit NullGraphicsSystem(NullSystemOptions options = {}) : options_(std::move(options)) {}

    const std::vector<std::string>& calls() const { return calls_; }

    DisplayMode desktopMode() const override { return options_.desktop; }
    void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height) override;
    std::unique_ptr<GraphicsDevice> createDevice(const PresentParameters& parameters,
                                                 VertexProcessing processing) override;
    std::string lastError() const override { return lastError_; }

private:
    NullSystemOptions options_;
    std::vector<std::string> calls_;
    std::string lastError_;
};

}  // namespace Platform
