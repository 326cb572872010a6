#pragma once

#include "platform/GLFixedFunction.h"
#include "platform/GLFramebufferCache.h"
#include "platform/GLResources.h"
#include "platform/GLStreamRing.h"
#include "platform/GraphicsDevice.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

struct SDL_Window;

namespace Platform {

// The device on an OpenGL 3.3 core context. Depth runs 0..1 and the origin is top-left, as the
// data expects; the frame is drawn into an off-screen back buffer that present blits, flipped, to
// the window. Render states reach GL at the next draw.
class GLDevice : public GraphicsDevice {
public:
    // The context must be current; the device owns it from now on.
    GLDevice(SDL_Window* window, void* context, const PresentParameters& parameters,
             std::set<std::string> extensions);
    ~GLDevice() override;

    DeviceCaps caps() const override;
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

    Surface* backBuffer() override { return &backBuffer_->surface(); }
    Surface* depthStencilSurface() override { return &depthBuffer_->surface(); }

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
    void beginScene() override {}
    void endScene() override {}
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
    DeviceObjectCounts liveObjects() override;

private:
    static constexpr uint32_t stageCount = textureStageCount;
    static constexpr uint32_t streamCount = vertexStreamCount;
    static constexpr uint32_t vertexRegisters = vertexConstantRegisters;
    static constexpr uint32_t pixelRegisters = pixelConstantRegisters;

    static std::array<uint32_t, stageCount> filled(uint32_t value) {
        std::array<uint32_t, stageCount> values;
        values.fill(value);
        return values;
    }

    struct Stream {
        GLBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };

    uint32_t renderState(uint32_t type) const;
    void bindTargets();
    // Binds the framebuffer that reads this surface alone.
    void bindForReading(const GLSurface* surface);
    void applyRenderStates();
    void prepareDraw(PrimitiveType type, const Stream* clientStream);
    void drew(uint32_t primitives);
    struct LinkedProgram {
        GLuint object = 0;
        GLint targetSizeLocation = -1;
        // The render-target size the program's uniform holds.
        float targetSize[2] = {-1, -1};
        // The shaders linked into it: the program goes once either is gone.
        std::weak_ptr<const void> vertexOwner, pixelOwner;
    };

    LinkedProgram& program(GLShader& vertexShader, GLShader& pixelShader);
    void dropDeadPrograms();
    // The shaders the draw runs: the set ones, else code generated from the fixed-function state.
    GLShader& drawVertexShader();
    GLShader& drawPixelShader(bool points);
    void uploadFixedFunction();
    // The size of the current colour target, in pixels, into the program's "targetSize".
    void setTargetSize(LinkedProgram& linked);
    void uploadConstants();
    void bindAttributes(const Stream* clientStream);

    // A texture filled on this thread takes its bytes at once: one that stays bound (a movie's)
    // is not bound again, and would keep the bytes it had when it was.
    void uploadNowOnContextThread(GLTexture& texture) const;

    SDL_Window* window_;
    void* context_;
    std::thread::id contextThread_ = std::this_thread::get_id();
    PresentParameters parameters_;
    std::set<std::string> extensions_;
    std::unique_ptr<GLRenderbuffer> backBuffer_;
    std::unique_ptr<GLRenderbuffer> depthBuffer_;
    std::unique_ptr<GLFramebufferCache> framebuffers_;
    GLuint vertexArray_ = 0;
    std::unique_ptr<GLStreamRing> clientVertices_;
    std::unique_ptr<GLStreamRing> clientIndices_;
    GLint maxTextureSize_ = 0;
    GLint maxVolumeSize_ = 0;
    GLfloat maxAnisotropy_ = 0;
    GLint maxAttributes_ = 16;
    bool reportedMissingAttribute_ = false;
    GLuint constantBuffers_[2] = {0, 0};
    std::array<GLuint, stageCount> samplers_{};
    std::array<uint32_t, stageCount> minFilters_ = filled(FilterPoint);
    std::array<uint32_t, stageCount> mipFilters_ = filled(FilterNone);

    GLSurface* colourTarget_ = nullptr;
    // Render target 1, which a pixel shader's second output draws to; null when unset.
    GLSurface* secondColourTarget_ = nullptr;
    GLSurface* depthTarget_ = nullptr;
    bool targetsChanged_ = true;
    // Drawn into the bound targets since the last flush.
    uint32_t primitivesUnflushed_ = 0;
    Viewport viewport_;

    std::unordered_map<uint32_t, uint32_t> renderStates_;
    bool renderStatesChanged_ = true;
    // Only the target of each stage is kept: a bound texture may be destroyed before it is
    // unbound, and GL itself unbinds a deleted texture.
    std::array<GLenum, stageCount> boundTargets_{};
    std::array<Stream, streamCount> streams_{};
    GLBuffer* indices_ = nullptr;
    std::vector<VertexElement> elements_;
    GLShader* vertexShader_ = nullptr;
    GLShader* pixelShader_ = nullptr;
    std::atomic<uint32_t> shadersMade_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, LinkedProgram> programs_;

    FixedFunctionState fixed_;
    bool fixedChanged_ = true;
    GLuint fixedBuffer_ = 0;
    std::map<FixedVertexKey, std::unique_ptr<GLShader>> generatedVertexShaders_;
    std::map<FixedPixelKey, std::unique_ptr<GLShader>> generatedPixelShaders_;

    std::vector<float> vertexConstants_ = std::vector<float>(vertexRegisters * 4);
    std::vector<float> pixelConstants_ = std::vector<float>(pixelRegisters * 4);
    bool vertexConstantsChanged_ = true;
    bool pixelConstantsChanged_ = true;
};

}  // namespace Platform
