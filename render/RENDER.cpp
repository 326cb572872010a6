/*
 * Puts the engine's render interface on top of a platform graphics device that createDevice makes
 * and releaseDevice drops; anything that needs the device goes through requireDevice, which throws
 * while there is none. The scene opens lazily: sceneClosed_ is shared by the frame calls, the
 * target switches and the draws, and the first draw after any of them begins the scene and commits
 * the cached states. A frame therefore runs as beginFrame, any mix of target changes, state and
 * draws, then endFrame. Camera and transform calls keep a copy of each matrix, from which culling,
 * picking and the re-sending after a target switch are served.
 */
#include "render/RENDER.h"

#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "platform/NullGraphics.h"
#include "render/DeviceReleases.h"
#include "render/ResTexture.h"
#include "render/ShaderGlobals.h"
#include "render/StateCache.h"
#include "render/TechniqueFiles.h"
#include "render/VertexBuffers.h"
#include "render/ViewMath.h"

#include <bit>
#include <string>

// Starts out null and is not assigned by instance() or destroyInstance(), which work on
// currentRender.
IRender* g_render = nullptr;

namespace {

RENDER* currentRender = nullptr;

// A function-local static is built on the first call, so a factory can be registered even while
// other static objects are still being constructed.
RENDER::SystemFactory& systemFactory() {
    static RENDER::SystemFactory factory;
    return factory;
}

// Kinds from 3 up select texture matrices by their distance from Texture0: kind 3 gives Texture0
// and kind 10, the last one setTransform lets through, gives Texture0 + 7. The range is checked by
// the caller, not here.
Platform::TransformType transformTypeOf(int32_t kind) {
    switch (kind) {
        case 0: return Platform::TransformType::World;
        case 1: return Platform::TransformType::View;
        case 2: return Platform::TransformType::Projection;
        default:
            return Platform::TransformType(uint32_t(Platform::TransformType::Texture0) +
                                           uint32_t(kind - 3));
    }
}

// The engine's codes 0 to 3 are numbered differently from the platform's, hence the table. Any
// other code is passed on as a platform value unchanged.
Platform::PrimitiveType primitiveTypeOf(int32_t code) {
    switch (code) {
        case 0: return Platform::PrimitiveType::TriangleList;
        case 1: return Platform::PrimitiveType::TriangleFan;
        case 2: return Platform::PrimitiveType::LineList;
        case 3: return Platform::PrimitiveType::PointList;
        default: return Platform::PrimitiveType(code);
    }
}

}  // namespace

RENDER* RENDER::instance() {
    if (!currentRender) currentRender = new RENDER();
    return currentRender;
}

// Deleting null does nothing, so this may be called without an instance; a later instance() makes
// a fresh object with no device.
void RENDER::destroyInstance() {
    delete currentRender;
    currentRender = nullptr;
}

void RENDER::setSystemFactory(SystemFactory factory) {
    systemFactory() = std::move(factory);
}

// The body runs before the members are destroyed, so device_ still exists here while the cache and
// the target textures let go of it. The cache is touched only if it is still attached to this
// object; after releaseDevice it is attached to nothing and that branch is skipped.
RENDER::~RENDER() {
    DeviceReleases::run();
    if (StateCache::instance().render() == this) {
        StateCache::instance().clear();
        StateCache::instance().attach(nullptr);
    }
    renderTargets_.clear();
    depthTargets_.clear();
}

// Every path that needs the device gets it here, so use before createDevice or after releaseDevice
// ends in an exception instead of a null dereference.
Platform::GraphicsDevice& RENDER::requireDevice() const {
    if (!device_) throw Base::Errors::Simple("RENDER: the graphics device is not created");
    return *device_;
}

// Settles the size, describes the back buffer, makes the device and only then the things that
// depend on it: the caps level, the state cache and the default surfaces. It throws instead of
// returning false, so the result is true whenever it returns.
bool RENDER::createDevice(int32_t width, int32_t height, bool bpp32, bool windowed,
                          Platform::Window* window) {
    DeviceReleases::run();
    width_ = width;
    height_ = height;
    bpp32_ = bpp32;
    hasDepth_ = true;
    // Without a registered factory the null system is used. A registered factory that returns null
    // is an error, not a request for the null system.
    system_ = systemFactory() ? systemFactory()(window)
                              : std::make_unique<Platform::NullGraphicsSystem>();
    if (!system_) throw Base::Errors::Simple("RENDER: no graphics system for this window");

    Platform::DisplayMode desktop = system_->desktopMode();
    // The size is cut to the desktop before the window is centred, which keeps both offsets from
    // going negative. On a 1920x1080 desktop a 1024x768 request is placed at (448, 156), and a
    // 2560x1440 request becomes 1920x1080 at (0, 0).
    width_ = std::min(width_, desktop.width);
    height_ = std::min(height_, desktop.height);
    system_->placeWindow((desktop.width - width_) / 2, (desktop.height - height_) / 2, width_,
                         height_);

    Platform::PresentParameters parameters;
    parameters.backBufferWidth = width_;
    parameters.backBufferHeight = height_;
    parameters.backBufferFormat = bpp32_ ? Platform::Format::A8R8G8B8 : Platform::Format::R5G6B5;
    parameters.depthStencilFormat = bpp32_ ? Platform::Format::D24S8 : Platform::Format::D16;
    parameters.backBufferCount = 2;
    parameters.windowed = windowed;
    // A window shares the desktop's pixel format, so the requested depth gives way to it. bpp32_
    // is worked out again, with every format but R5G6B5 counting as 32-bit, because the depth
    // format here and the movie format later follow from it.
    if (windowed) {
        parameters.presentImmediately = true;
        parameters.backBufferCount = 1;
        parameters.backBufferFormat = desktop.format;
        bpp32_ = desktop.format != Platform::Format::R5G6B5;
        parameters.depthStencilFormat = bpp32_ ? Platform::Format::D24S8 : Platform::Format::D16;
        parameters.backBufferWidth = std::min(parameters.backBufferWidth, desktop.width);
        parameters.backBufferHeight = std::min(parameters.backBufferHeight, desktop.height);
    }

    device_ = system_->createDevice(parameters, Platform::VertexProcessing::Hardware);
    // Software vertex processing is the second choice, tried only when the hardware device cannot
    // be made; the exception comes when both have failed.
    if (!device_) device_ = system_->createDevice(parameters, Platform::VertexProcessing::Software);
    if (!device_) {
        throw Base::Errors::Simple(
            "RENDER: cannot create the graphics device (" + std::to_string(width_) + "x" +
            std::to_string(height_) + ", " + (bpp32_ ? "32" : "16") + "-bit, " +
            (windowed ? "windowed" : "full screen") + ", level \"" +
            Settings::instance().getString("display", "CAPS") + "\"): " + system_->lastError());
    }

    // Needs the device just made, since it asks for its caps and supported formats.
    capsLevel_ = chooseCapsLevel();
    StateCache::instance().attach(this);
    // Both surfaces are remembered now because applyRenderTarget and applyDepthTarget return to
    // them when their stack is empty.
    defaultColourSurface_ = device_->backBuffer();
    defaultDepthSurface_ = device_->depthStencilSurface();

    using namespace Platform::RenderState;
    device_->setRenderState(PointSpriteEnable, 1);
    device_->setRenderState(PointScaleEnable, 1);
    // Render states are 32-bit words, so a float travels as its bit pattern: 1.0f goes in as
    // 0x3f800000. A plain conversion would send the integer 1 instead.
    device_->setRenderState(PointSizeMax, std::bit_cast<uint32_t>(256.0f));
    device_->setRenderState(PointScaleA, std::bit_cast<uint32_t>(1.0f));
    device_->setRenderState(PointScaleB, std::bit_cast<uint32_t>(1.0f));
    device_->setRenderState(PointScaleC, std::bit_cast<uint32_t>(1.0f));
    return true;
}

// A recognised setting wins without looking at the device. Any other text falls through to the
// probe, which can answer only 2 or 0, so levels 1 and 3 are reached by the setting alone.
int32_t RENDER::chooseCapsLevel() const {
    std::string setting = Settings::instance().getString("display", "CAPS");
    if (setting == "FFP") return 0;
    if (setting == "SM1") return 1;
    if (setting == "SM2") return 2;
    if (setting == "XBOX") return 3;

    Platform::DeviceCaps caps = device_->caps();
    // Each format is probed with a 256x256 texture of depth 0 and one level; the last argument
    // asks whether it can also be rendered to.
    auto supports = [this](int32_t format, int32_t kind, bool renderTarget) {
        return isResTextureSupported(*device_, 256, 256, 0, 1, format, kind, renderTarget);
    };
    constexpr int32_t l16 = 5, a16b16g16r16 = 7, a16b16g16r16f = 8, g16r16f = 11;
    constexpr int32_t flat = 1, cube = 2;
    // The low 16 bits of a shader version hold major and minor, so 0x0200 is version 2.0. For flat
    // and for cube targets alike, either of the two 64-bit formats is enough, but one format has
    // to pass for each kind.
    bool shaderModel2 = (caps.vertexShaderVersion & 0xffff) >= 0x0200 &&
                        (caps.pixelShaderVersion & 0xffff) >= 0x0200 &&
                        caps.maxSimultaneousTextures >= 8 && supports(l16, flat, false) &&
                        supports(g16r16f, flat, true) &&
                        (supports(a16b16g16r16, flat, true) || supports(a16b16g16r16f, flat, true)) &&
                        (supports(a16b16g16r16, cube, true) || supports(a16b16g16r16f, cube, true));
    return shaderModel2 ? 2 : 0;
}

// The result of requireDevice is dropped: it is called for its exception, so that loading without
// a device fails before the library is read.
bool RENDER::loadTechLibrary() {
    requireDevice();
    loadTechniqueLibrary();
    return true;
}

// No scene is begun here; prepareDraw does that at the first draw, so a frame that draws nothing
// opens none.
void RENDER::beginFrame() {
    Platform::GraphicsDevice& device = requireDevice();
    // The movie frame has to be taken before the clear below wipes the back buffer.
    if (avi_) captureFrame(device);
    device.clear(Platform::ClearTarget | Platform::ClearDepth | Platform::ClearStencil, 0x00204080,
                 1.0f, 0);
    sceneClosed_ = true;

    static const Base::Name wireFrame("wireFrame");
    // The fill mode is sent only when the action changes between held and released, with
    // wireframeOn_ remembering what the device has. Without an input source the value is 0, which
    // also switches an active wireframe off.
    float held = inputAxis_ ? inputAxis_(wireFrame) : 0.0f;
    if (held > 0.0f && !wireframeOn_) {
        device.setRenderState(Platform::RenderState::FillMode, Platform::FillWireframe);
        wireframeOn_ = true;
    } else if (held <= 0.0f && wireframeOn_) {
        device.setRenderState(Platform::RenderState::FillMode, Platform::FillSolid);
        wireframeOn_ = false;
    }
}

void RENDER::endFrame() {
    Platform::GraphicsDevice& device = requireDevice();
    // Only a scene that a draw opened is ended, since begin and end must pair up.
    if (!sceneClosed_) device.endScene();
    device.present();
    sceneClosed_ = true;
}

void RENDER::toggleMovieCapture() {
    if (avi_)
        stopMovieCapture();
    else
        startMovieCapture();
}

// avi_ and readBack_ are set together or not at all: if the file cannot be made, the surface is
// dropped again. captureFrame relies on this and tests neither.
void RENDER::startMovieCapture() {
    Platform::TextureDesc desc;
    desc.width = width_;
    desc.height = height_;
    desc.format = bpp32_ ? Platform::Format::A8R8G8B8 : Platform::Format::R5G6B5;
    // The surface lives in system memory so that the processor can lock and read it after the copy
    // from the back buffer.
    desc.systemMemory = true;
    readBack_ = requireDevice().createTexture(desc);
    if (!readBack_) {
        Base::writeDiagnostic("RENDER: cannot record the movie: no read-back surface");
        return;
    }
    try {
        avi_ = std::make_unique<AVI>(bpp32_, width_, height_);
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic(error.message());
        readBack_.reset();
    }
}

void RENDER::stopMovieCapture() {
    readBack_.reset();
    // Moving the file out first leaves avi_ null even if close() throws, so the recording counts
    // as ended either way.
    std::unique_ptr<AVI> avi = std::move(avi_);
    try {
        avi->close();
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic(error.message());
    }
}

void RENDER::captureFrame(Platform::GraphicsDevice& device) {
    // Copies the back buffer itself, not the current render target, into the system-memory
    // surface.
    device.getRenderTargetData(defaultColourSurface_, readBack_.get());
    int32_t pitch = 0, slicePitch = 0;
    auto* pixels = static_cast<const uint8_t*>(readBack_->lock(0, 0, pitch, slicePitch));
    std::string failure = pixels ? "" : "AVI: cannot read the back buffer";
    if (pixels) {
        // The exception is held back as text so that the unlock below runs on the failing path
        // too.
        try {
            avi_->writeFrame(pitch, pixels);
        } catch (const Base::Errors::Unknown& error) {
            failure = error.message();
        }
        readBack_->unlock(0, 0);
    }
    if (failure.empty()) return;
    // A recording that cannot go on stops; the game goes on.
    Base::writeDiagnostic(failure);
    readBack_.reset();
    avi_.reset();
}

// Everything that refers to the device goes before the device, and the device before the system
// that made it. The movie is closed first, while its read-back surface still has a device behind
// it.
bool RENDER::releaseDevice() {
    if (avi_) stopMovieCapture();
    DeviceReleases::run();
    // States hold device objects and textures: they go before the device.
    StateCache::instance().clear();
    StateCache::instance().attach(nullptr);
    renderTargets_.clear();
    depthTargets_.clear();
    // These are plain pointers to surfaces of the device and would dangle once it is gone.
    defaultColourSurface_ = nullptr;
    defaultDepthSurface_ = nullptr;
    device_.reset();
    system_.reset();
    return true;
}

bool RENDER::isTextureFormatSupported(int32_t width, int32_t height, int32_t depth,
                                      int32_t levels, int32_t format, int32_t kind,
                                      bool renderTarget) {
    return isResTextureSupported(requireDevice(), width, height, depth, levels, format, kind,
                                 renderTarget);
}

Base::RCRef<IResTexture>& RENDER::createTexture(Base::RCRef<IResTexture>& out, int32_t width,
                                                int32_t height, int32_t depth, int32_t levels,
                                                int32_t format, int32_t kind, bool renderTarget) {
    // The reference passed in is also the one returned, so the call can be used directly in an
    // expression.
    out = createResTexture(requireDevice(), width, height, depth, levels, format, kind,
                           renderTarget);
    return out;
}

// The new buffer is handed over as a raw pointer and no record of it is kept here. The same holds
// for createIndexBuffer.
ResVertex* RENDER::createVertexBuffer(int32_t vertexCount, uint32_t vertexFormat, bool dynamic) {
    return new ResVertex(requireDevice(), vertexCount, vertexFormat, dynamic);
}

ResIndex* RENDER::createIndexBuffer(int32_t indexCount, bool dynamic) {
    return new ResIndex(requireDevice(), indexCount, dynamic);
}

// Both matrices go through setTransform first, because the frustum planes are computed from the
// stored copies. The projection takes its proportions from the back buffer, while the viewport
// takes the size of the current target texture if there is one.
bool RENDER::setCamera(float fov, float zNear, float zFar, const Matrix4& camera) {
    setTransform(2, ViewMath::projection(fov, zNear, zFar, float(width_), float(height_)));
    setTransform(1, ViewMath::view(camera));
    frustumPlanes_ = ViewMath::frustumPlanes(transforms_[1], transforms_[2]);
    Platform::Viewport viewport{0, 0, uint32_t(width_), uint32_t(height_)};
    if (!renderTargets_.empty() && renderTargets_.back().texture) {
        viewport.width = uint32_t(renderTargets_.back().texture->getWidth());
        viewport.height = uint32_t(renderTargets_.back().texture->getHeight());
    }
    requireDevice().setViewport(viewport);
    return true;
}

// Ends an open scene but leaves sceneClosed_ as it was; both callers set it once the new target is
// in place, and the next draw then begins a new scene.
void RENDER::closeSceneForTargetChange() {
    if (!sceneClosed_) requireDevice().endScene();
}

// An entry with a null texture means the back buffer, just like an empty stack. The stored view
// and projection are sent again after the switch.
void RENDER::applyRenderTarget() {
    closeSceneForTargetChange();
    Platform::Surface* surface = defaultColourSurface_;
    if (!renderTargets_.empty() && renderTargets_.back().texture)
        surface = renderTargets_.back().texture->getSurface(0, renderTargets_.back().face);
    Platform::GraphicsDevice& device = requireDevice();
    device.setRenderTarget(0, surface);
    sceneClosed_ = true;
    device.setTransform(Platform::TransformType::View, &transforms_[1].m[0][0]);
    device.setTransform(Platform::TransformType::Projection, &transforms_[2].m[0][0]);
}

// Unlike a colour target, a null depth entry does not fall back to the default: it binds no depth
// surface at all. Only an empty stack brings the default depth surface back.
void RENDER::applyDepthTarget() {
    closeSceneForTargetChange();
    Platform::Surface* surface = defaultDepthSurface_;
    if (!depthTargets_.empty())
        surface = depthTargets_.back() ? depthTargets_.back()->getSurface(0, 0) : nullptr;
    Platform::GraphicsDevice& device = requireDevice();
    device.setDepthStencilSurface(surface);
    sceneClosed_ = true;
    device.setTransform(Platform::TransformType::View, &transforms_[1].m[0][0]);
    device.setTransform(Platform::TransformType::Projection, &transforms_[2].m[0][0]);
}

// Setting on an empty stack pushes and popping an empty stack keeps it empty, so an unbalanced
// caller falls back to the back buffer instead of corrupting the stack.
void RENDER::setRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) {
    if (renderTargets_.empty())
        renderTargets_.push_back({texture, face});
    else
        renderTargets_.back() = {texture, face};
    applyRenderTarget();
}

void RENDER::pushRenderTarget(const Base::RCRef<IResTexture>& texture, int32_t face) {
    renderTargets_.push_back({texture, face});
    applyRenderTarget();
}

void RENDER::popRenderTarget() {
    if (!renderTargets_.empty()) renderTargets_.pop_back();
    applyRenderTarget();
}

void RENDER::setDepthTarget(const Base::RCRef<IResTexture>& texture) {
    if (depthTargets_.empty())
        depthTargets_.push_back(texture);
    else
        depthTargets_.back() = texture;
    applyDepthTarget();
}

void RENDER::pushDepthTarget(const Base::RCRef<IResTexture>& texture) {
    depthTargets_.push_back(texture);
    applyDepthTarget();
}

void RENDER::popDepthTarget() {
    if (!depthTargets_.empty()) depthTargets_.pop_back();
    applyDepthTarget();
}

void RENDER::clear(uint32_t colour) {
    uint32_t flags = Platform::ClearTarget;
    if (hasDepth_) flags |= Platform::ClearDepth | Platform::ClearStencil;
    requireDevice().clear(flags, colour, 1.0f, 0);
}

// Every draw passes through here, so states set since the last draw reach the device before it and
// always inside a scene.
void RENDER::prepareDraw() {
    if (sceneClosed_) {
        requireDevice().beginScene();
        sceneClosed_ = false;
    }
    StateCache::instance().commit();
}

void RENDER::drawIndexed(int32_t primitive, int32_t baseVertex, uint32_t startIndex,
                         uint32_t primitiveCount, uint32_t vertexCount) {
    prepareDraw();
    requireDevice().drawIndexedPrimitive(primitiveTypeOf(primitive), baseVertex, 0, vertexCount,
                                         startIndex, primitiveCount);
}

// vertexStride_ is read after prepareDraw, so a stride set while the states are committed is the
// one used. The indices and vertices are the caller's own memory, with no buffer object involved.
void RENDER::drawIndexedUP(int32_t primitive, uint32_t primitiveCount, const uint16_t* indices,
                           uint32_t vertexCount, const void* vertices) {
    prepareDraw();
    requireDevice().drawIndexedPrimitiveUP(primitiveTypeOf(primitive), 0, vertexCount,
                                           primitiveCount, indices, vertices, vertexStride_);
}

void RENDER::drawUP(int32_t primitive, uint32_t primitiveCount, const void* vertices) {
    prepareDraw();
    requireDevice().drawPrimitiveUP(primitiveTypeOf(primitive), primitiveCount, vertices,
                                    vertexStride_);
}

void RENDER::setTransform(int32_t kind, const Matrix4& matrix) {
    // An unknown kind is ignored without an error, before the array is indexed.
    if (kind < 0 || kind >= transformKinds) return;
    transforms_[size_t(kind)] = matrix;
    requireDevice().setTransform(transformTypeOf(kind), &matrix.m[0][0]);
}

// Answers from the stored copies and so works without a device; an unknown kind gives the identity
// matrix.
Matrix4& RENDER::getTransform(Matrix4& out, int32_t kind) const {
    out = kind >= 0 && kind < transformKinds ? transforms_[size_t(kind)] : Matrix4::identity;
    return out;
}

void RENDER::setGlobalMatrix(const Base::Name& name, const Matrix4& matrix) {
    ShaderGlobals::instance().setMatrix(name, matrix);
}

void RENDER::setGlobalVector4(const Base::Name& name, float f0, float f1, float f2, float f3) {
    ShaderGlobals::instance().setFloat4(name, f0, f1, f2, f3);
}

void RENDER::setGlobalVector3(const Base::Name& name, const Vector3& vector) {
    ShaderGlobals::instance().setVector3(name, vector);
}

void RENDER::setGlobalFloat(const Base::Name& name, float value) {
    ShaderGlobals::instance().setFloat(name, value);
}

bool RENDER::getGlobal(const Base::Name& name, Base::Variant& out) const {
    return ShaderGlobals::instance().get(name, out);
}

// The plane normals point inwards, and a sphere is rejected once its centre lies more than its
// radius behind one plane. With radius 2, a centre at distance -1.5 still counts as visible and
// one at -2.5 does not. Distances match the radius only for unit normals. A sphere outside near a
// corner may pass every plane, so true means "perhaps visible".
bool RENDER::isSphereVisible(float x, float y, float z, float radius) const {
    for (const FrustumPlane& plane : frustumPlanes_)
        if (plane.a * x + plane.b * y + plane.c * z - plane.d < -radius) return false;
    return true;
}

bool RENDER::worldToScreen(const Vector3& point, float& x, float& y) const {
    return ViewMath::worldToScreen(transforms_[1], transforms_[2], width_, height_, point, x, y);
}

void RENDER::screenToRay(int32_t x, int32_t y, Vector3& origin, Vector3& direction) const {
    ViewMath::screenToRay(transforms_[1], transforms_[2], width_, height_, x, y, origin, direction);
}
