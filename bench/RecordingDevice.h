/*
 * Puts a recorder between the engine and a graphics device. A state or draw call goes through run,
 * which makes it on the inner device and hands the same closure to keep; uploads and read-backs
 * are made first and then kept in a form that works on private copies. The order of use is
 * record(true), the frame, record(false), then replay as often as wanted. The closures hold plain
 * pointers to the engine's textures, buffers, shaders and surfaces, so these must still exist at
 * replay.
 */
#pragma once

#include "platform/GraphicsDevice.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A device that passes every call on to another and, while recording, keeps the frame's calls
// (states, bindings, constants, draws with copies of their user data, texture uploads and
// read-backs, present) so that they can be replayed on their own. Objects are made by the inner
// device and stay where the engine keeps them, so that a replay binds the same ones; the
// system-memory textures of uploads and read-backs, which the engine lets go of at once, are
// replayed through copies of their own.
class RecordingDevice final : public Platform::GraphicsDevice {
public:
    explicit RecordingDevice(std::unique_ptr<Platform::GraphicsDevice> inner)
        : inner_(std::move(inner)) {}

    // Switching on drops the calls of the previous recording, even when recording was on already;
    // switching off keeps them for replay.
    void record(bool on) {
        if (on) calls_.clear();
        recording_ = on;
    }
    // Makes the calls in their recorded order on the inner device itself, not through this class,
    // so a replay adds nothing to calls_ and can be repeated. Device state is not reset first: the
    // calls start from whatever state is set at that moment.
    void replay() {
        for (const auto& call : calls_) call(*inner_);
    }
    // Counts kept closures, not device calls: a recorded getRenderTargetData is one entry although
    // its replay also locks and unlocks a texture.
    size_t recordedCalls() const { return calls_.size(); }

    Platform::DeviceCaps caps() const override { return inner_->caps(); }
    bool supportsTexture(const Platform::TextureDesc& desc) const override {
        return inner_->supportsTexture(desc);
    }
    // The description is remembered whether or not recording is on, because a texture made long
    // before the recorded frame may be uploaded in it. A failed creation leaves no entry. An entry
    // is not removed when its texture goes; a new texture at the same address overwrites it.
    std::unique_ptr<Platform::Texture> createTexture(const Platform::TextureDesc& desc) override {
        auto texture = inner_->createTexture(desc);
        if (texture) descriptions_[texture.get()] = desc;
        return texture;
    }
    // The buffer is handed out unwrapped, so what is done on it directly does not pass through
    // here. A replayed draw reads the contents the buffer has at replay time.
    std::unique_ptr<Platform::VertexBuffer> createVertexBuffer(size_t bytes, bool dynamic) override {
        return inner_->createVertexBuffer(bytes, dynamic);
    }
    std::unique_ptr<Platform::IndexBuffer> createIndexBuffer(size_t bytes, bool dynamic) override {
        return inner_->createIndexBuffer(bytes, dynamic);
    }
    std::unique_ptr<Platform::VertexDeclaration> createVertexDeclaration(
        const std::vector<Platform::VertexElement>& elements) override {
        return inner_->createVertexDeclaration(elements);
    }
    std::unique_ptr<Platform::Shader> createVertexShader(const std::string& source) override {
        return inner_->createVertexShader(source);
    }
    std::unique_ptr<Platform::Shader> createPixelShader(const std::string& source) override {
        return inner_->createPixelShader(source);
    }
    // The copy is taken during the call, while the source still holds the data uploaded. Only the
    // level and face being uploaded are filled in; the copy's other levels are not read by the
    // replayed call.
    void updateSurface(Platform::Texture* source, int32_t level, int32_t face,
                       Platform::Texture* destination) override {
        inner_->updateSurface(source, level, face, destination);
        if (!recording_) return;
        // Shared rather than unique, because std::function needs closures that can be copied. The
        // texture lives as long as the closure in calls_.
        std::shared_ptr<Platform::Texture> copy = copyOf(source);
        if (copy) copyLevel(*source, *copy, level, face);
        keep([=](GraphicsDevice& d) { d.updateSurface(copy.get(), level, face, destination); });
    }
    void updateTexture(Platform::Texture* source, Platform::Texture* destination) override {
        inner_->updateTexture(source, destination);
        if (!recording_) return;
        std::shared_ptr<Platform::Texture> copy = copyOf(source);
        if (copy) {
            // copyOf has just found this entry, so the lookup inserts nothing.
            const Platform::TextureDesc& desc = descriptions_[source];
            // A cube map is copied face by face: with 3 levels that makes 6 * 3 = 18 calls of
            // copyLevel. A volume counts as one face, its slices being handled inside copyLevel.
            const int32_t faces = desc.kind == Platform::TextureKind::Cube ? 6 : 1;
            for (int32_t face = 0; face < faces; ++face)
                for (int32_t level = 0; level < desc.levels; ++level)
                    copyLevel(*source, *copy, level, face);
        }
        keep([=](GraphicsDevice& d) { d.updateTexture(copy.get(), destination); });
    }
    // The copy is not filled here, since the destination is what the call writes.
    void getRenderTargetData(Platform::Surface* source, Platform::Texture* destination) override {
        inner_->getRenderTargetData(source, destination);
        if (!recording_) return;
        std::shared_ptr<Platform::Texture> copy = copyOf(destination);
        keep([=](GraphicsDevice& d) {
            d.getRenderTargetData(source, copy.get());
            int32_t pitch = 0, slicePitch = 0;
            // A caller's lock of the result goes straight to its texture and is not recorded, so
            // the replay does a lock of level 0 itself. The unlock follows only a lock that gave a
            // pointer.
            if (copy && copy->lock(0, 0, pitch, slicePitch)) copy->unlock(0, 0);
        });
    }
    void copySurface(Platform::Surface* source, Platform::Surface* destination) override {
        run([=](GraphicsDevice& d) { d.copySurface(source, destination); });
    }
    std::unique_ptr<Platform::ReadBack> createReadBack(Platform::Format format, int32_t width,
                                                       int32_t height) override {
        // Held as a shared pointer so that recorded closures can keep the read-back alive after
        // the engine has destroyed its wrapper. A null from the inner device is passed on as null,
        // without a wrapper.
        std::shared_ptr<Platform::ReadBack> inner = inner_->createReadBack(format, width, height);
        return inner ? std::make_unique<Recorded>(*this, std::move(inner)) : nullptr;
    }
    Platform::Surface* backBuffer() override { return inner_->backBuffer(); }
    Platform::Surface* depthStencilSurface() override { return inner_->depthStencilSurface(); }
    Platform::Viewport viewport() const override { return inner_->viewport(); }
    // Passed on without being recorded, as are the queries above, so a replay does not repeat it.
    std::vector<uint32_t> readPixels(Platform::Surface* surface) override {
        return inner_->readPixels(surface);
    }

    // Capturing by value lets the closure outlive this call's arguments. Calls are kept as they
    // come, without dropping a state that is set to the value it already has.
    void setRenderState(uint32_t type, uint32_t value) override {
        run([=](GraphicsDevice& d) { d.setRenderState(type, value); });
    }
    void setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override {
        run([=](GraphicsDevice& d) { d.setSamplerState(sampler, type, value); });
    }
    void setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        run([=](GraphicsDevice& d) { d.setTextureStageState(stage, type, value); });
    }
    // Only the pointer is kept, so the replay binds this same texture with its contents of that
    // time.
    void setTexture(uint32_t stage, Platform::Texture* texture) override {
        run([=](GraphicsDevice& d) { d.setTexture(stage, texture); });
    }
    void setTransform(Platform::TransformType type, const float matrix[16]) override {
        // An array parameter is really a pointer, and capturing it would keep only the caller's
        // address. The 16 floats are therefore copied into an array that the closure owns.
        std::array<float, 16> copy;
        std::memcpy(copy.data(), matrix, sizeof(copy));
        run([=](GraphicsDevice& d) { d.setTransform(type, copy.data()); });
    }
    // The capture copies the whole description although the parameter is a reference, so the
    // caller may change or drop its own afterwards.
    void setLight(uint32_t index, const Platform::LightDesc& light) override {
        run([=](GraphicsDevice& d) { d.setLight(index, light); });
    }
    void lightEnable(uint32_t index, bool enable) override {
        run([=](GraphicsDevice& d) { d.lightEnable(index, enable); });
    }
    void setMaterial(const Platform::MaterialDesc& material) override {
        run([=](GraphicsDevice& d) { d.setMaterial(material); });
    }
    void setVertexDeclaration(Platform::VertexDeclaration* declaration) override {
        run([=](GraphicsDevice& d) { d.setVertexDeclaration(declaration); });
    }
    void setFvf(uint32_t fvf) override {
        run([=](GraphicsDevice& d) { d.setFvf(fvf); });
    }
    void setStreamSource(uint32_t stream, Platform::VertexBuffer* buffer, uint32_t offset,
                         uint32_t stride) override {
        run([=](GraphicsDevice& d) { d.setStreamSource(stream, buffer, offset, stride); });
    }
    void setIndices(Platform::IndexBuffer* buffer) override {
        run([=](GraphicsDevice& d) { d.setIndices(buffer); });
    }
    void setVertexShader(Platform::Shader* shader) override {
        run([=](GraphicsDevice& d) { d.setVertexShader(shader); });
    }
    void setPixelShader(Platform::Shader* shader) override {
        run([=](GraphicsDevice& d) { d.setPixelShader(shader); });
    }
    void setVertexShaderConstants(uint32_t start, const float* data, uint32_t count) override {
        // A constant register is four floats: a count of 3 copies 12 floats. The copy is made even
        // when not recording, and the live call reads from it too.
        std::vector<float> copy(data, data + size_t(count) * 4);
        run([=](GraphicsDevice& d) { d.setVertexShaderConstants(start, copy.data(), count); });
    }
    void setPixelShaderConstants(uint32_t start, const float* data, uint32_t count) override {
        std::vector<float> copy(data, data + size_t(count) * 4);
        run([=](GraphicsDevice& d) { d.setPixelShaderConstants(start, copy.data(), count); });
    }
    void setRenderTarget(uint32_t index, Platform::Surface* surface) override {
        run([=](GraphicsDevice& d) { d.setRenderTarget(index, surface); });
    }
    void setDepthStencilSurface(Platform::Surface* surface) override {
        run([=](GraphicsDevice& d) { d.setDepthStencilSurface(surface); });
    }
    void setViewport(const Platform::Viewport& viewport) override {
        run([=](GraphicsDevice& d) { d.setViewport(viewport); });
    }
    void clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) override {
        run([=](GraphicsDevice& d) { d.clear(flags, colour, depth, stencil); });
    }
    // Scene boundaries are recorded like other calls, so a recording should start and stop outside
    // a scene for the replay to have matching pairs.
    void beginScene() override {
        run([](GraphicsDevice& d) { d.beginScene(); });
    }
    void endScene() override {
        run([](GraphicsDevice& d) { d.endScene(); });
    }
    void drawPrimitive(Platform::PrimitiveType type, uint32_t startVertex,
                       uint32_t primitiveCount) override {
        run([=](GraphicsDevice& d) { d.drawPrimitive(type, startVertex, primitiveCount); });
    }
    void drawIndexedPrimitive(Platform::PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount) override {
        run([=](GraphicsDevice& d) {
            d.drawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex,
                                   primitiveCount);
        });
    }
    void drawPrimitiveUP(Platform::PrimitiveType type, uint32_t primitiveCount,
                         const void* vertices, uint32_t stride) override {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // The caller's memory need only last for this call, so the vertices are copied: 6 vertices
        // with a stride of 20 make 120 bytes. This happens with recording off as well, which adds
        // its cost to every such draw.
        std::vector<uint8_t> copy(
            bytes, bytes + size_t(Platform::verticesOfPrimitives(type, primitiveCount)) * stride);
        run([=](GraphicsDevice& d) { d.drawPrimitiveUP(type, primitiveCount, copy.data(), stride); });
    }
    void drawIndexedPrimitiveUP(Platform::PrimitiveType type, uint32_t minIndex,
                                uint32_t vertexCount, uint32_t primitiveCount,
                                const uint16_t* indices, const void* vertices,
                                uint32_t stride) override {
        // One index is copied for each vertex the primitives use, counted by the same function as
        // in drawPrimitiveUP.
        std::vector<uint16_t> indexCopy(
            indices, indices + Platform::verticesOfPrimitives(type, primitiveCount));
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // Indices count from the start of the vertex data, not from minIndex, so the unused
        // vertices before minIndex are copied too and the indices stay valid. With minIndex 4,
        // vertexCount 8 and stride 20 that is 12 * 20 = 240 bytes.
        std::vector<uint8_t> vertexCopy(bytes, bytes + size_t(minIndex + vertexCount) * stride);
        run([=](GraphicsDevice& d) {
            d.drawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount,
                                     indexCopy.data(), vertexCopy.data(), stride);
        });
    }
    // Being recorded, it makes a replay of a whole frame end with a present as the frame did.
    void present() override {
        run([](GraphicsDevice& d) { d.present(); });
    }

private:
    // A read-back whose requests and takes are recorded with the device's calls.
    class Recorded final : public Platform::ReadBack {
    public:
        Recorded(RecordingDevice& device, std::shared_ptr<Platform::ReadBack> inner)
            : device_(device), inner_(std::move(inner)) {}
        void request(Platform::Surface* source) override {
            inner_->request(source);
            // The closure captures the inner read-back and not this wrapper, which may be gone by
            // the time of the replay. The device argument is unused because the read-back is
            // called directly.
            device_.keep([inner = inner_, source](GraphicsDevice&) { inner->request(source); });
        }
        const void* take() override {
            // Kept before the inner call so that its result can be returned straight away. A
            // replay takes the data and discards the pointer.
            device_.keep([inner = inner_](GraphicsDevice&) { inner->take(); });
            return inner_->take();
        }

    private:
        // A plain reference, so the wrapper must not be used after the recording device is
        // destroyed.
        RecordingDevice& device_;
        std::shared_ptr<Platform::ReadBack> inner_;
    };

    // Makes the call now and then keeps it. The live call uses the closure's own copies, the same
    // data that a replay will use, and the closure is moved only once that call is over.
    template <class Call>
    void run(Call call) {
        call(*inner_);
        keep(std::move(call));
    }
    // For work already done on the inner device, or whose replay differs from the live call. With
    // recording off the closure is dropped and no std::function is built.
    template <class Call>
    void keep(Call call) {
        if (recording_) calls_.emplace_back(std::move(call));
    }

    // A system-memory texture like one the engine made; null for one it did not make here.
    std::shared_ptr<Platform::Texture> copyOf(Platform::Texture* texture) {
        // The search compares addresses and does not touch the texture, so an unknown pointer is
        // harmless here.
        auto found = descriptions_.find(texture);
        if (!texture || found == descriptions_.end()) return nullptr;
        // Made on the inner device directly, so the copy gets no entry in descriptions_. Having
        // the same description as the original, it has the same levels and sizes, which copyLevel
        // relies on.
        return inner_->createTexture(found->second);
    }
    // One level of a texture the engine made here into its copy.
    void copyLevel(Platform::Texture& from, Platform::Texture& to, int32_t level, int32_t face) {
        // The texture must have an entry, which the callers make sure of by calling copyOf first;
        // otherwise the index operator would insert an empty one.
        const Platform::TextureDesc& desc = descriptions_[&from];
        const int32_t slices = desc.kind == Platform::TextureKind::Volume
                                   ? Platform::levelSize(desc.depth, level)
                                   : 1;
        // The size of the level without padding: a row pitch of 64, 16 rows and 4 slices give 4096
        // bytes. Rows are counted by format through rowCount, not taken as the height in pixels.
        const size_t bytes =
            size_t(Platform::rowPitch(desc.format, Platform::levelSize(desc.width, level))) *
            size_t(Platform::rowCount(desc.format, Platform::levelSize(desc.height, level))) *
            size_t(slices);
        int32_t pitch = 0, slicePitch = 0;
        // The pitches that the locks return are not used: the single memcpy relies on both
        // textures laying out the level in the same way, with no gaps. If either lock fails
        // nothing is copied, and only the side that was locked is unlocked.
        const void* source = from.lock(level, face, pitch, slicePitch);
        void* target = to.lock(level, face, pitch, slicePitch);
        if (source && target) std::memcpy(target, source, bytes);
        if (source) from.unlock(level, face);
        if (target) to.unlock(level, face);
    }

    // Declared first and so destroyed last: the texture copies and read-backs held by calls_ are
    // let go while the device that made them still exists.
    std::unique_ptr<Platform::GraphicsDevice> inner_;
    // What each texture was made as: a texture's address is reused only by a later one.
    std::unordered_map<const Platform::Texture*, Platform::TextureDesc> descriptions_;
    // The closures own their copied data, so memory grows with the length of the recording until
    // the next record(true) or the end of the device.
    std::vector<std::function<void(Platform::GraphicsDevice&)>> calls_;
    // Off at first, so that calls made while the engine starts up are passed on without being
    // kept.
    bool recording_ = false;
};

// Makes the recording device over the devices of another system.
class RecordingSystem final : public Platform::GraphicsSystem {
public:
    explicit RecordingSystem(std::unique_ptr<Platform::GraphicsSystem> inner)
        : inner_(std::move(inner)) {}

    Platform::DisplayMode desktopMode() const override { return inner_->desktopMode(); }
    void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height) override {
        inner_->placeWindow(x, y, width, height);
    }
    // The returned device owns the inner one. A failed creation gives null, and lastError then
    // passes on the inner system's message.
    std::unique_ptr<Platform::GraphicsDevice> createDevice(
        const Platform::PresentParameters& parameters,
        Platform::VertexProcessing processing) override {
        auto device = inner_->createDevice(parameters, processing);
        return device ? std::make_unique<RecordingDevice>(std::move(device)) : nullptr;
    }
    std::string lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<Platform::GraphicsSystem> inner_;
};
