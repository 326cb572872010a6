#pragma once

#include "core/base/RCObject.h"
#include "core/base/Streams.h"
#include "core/base/Variant.h"
#include "render/IResTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class Shader;
class VertexDeclaration;
}  // namespace Platform

// One value of the device that techniques may change. Techniques only request states; the state
// cache sends a request to the device at the next draw when it differs from what the device has.
// The slot index is the state's position in the technique library, which is its cache slot.
class DeviceState {
public:
    virtual ~DeviceState() = default;

    // Consecutive cache slots the state covers: 1, or the register count of a constant.
    virtual int32_t slotCount() const { return 1; }
    // Reads the state's body; throws Base::Errors::Simple on a short or corrupt body.
    virtual void read(aistream& in) = 0;
    // Whether applying other would change nothing.
    virtual bool equals(const DeviceState& other) const = 0;
    // Raw bytes into the registers (vertex constants only).
    virtual void setData(uint32_t, const void*) {}
    // A value from a technique setter or a shader global.
    virtual void setValue(const Base::Variant&) {}
    // Takes the requested value (a state of the same kind) and sends it to the device.
    virtual void apply(const DeviceState& requested) = 0;
    virtual std::unique_ptr<DeviceState> clone() const = 0;
    virtual int32_t kind() const = 0;

    int32_t slotIndex() const { return slotIndex_; }

protected:
    void readSlotIndex(aistream& in);

    int32_t slotIndex_ = -1;
};

// Kind numbers as technique data carry them.
namespace DeviceStateKind {
enum : int32_t {
    Sampler = 1,
    Texture,
    RenderTarget,
    ZDepth,
    Render,
    Stage,
    Declaration,
    VertexShader,
    VertexConst,
    PixelShader,
    PixelConst,
};
constexpr int32_t last = PixelConst;
}  // namespace DeviceStateKind

// An empty state of that kind; throws Base::Errors::Simple for a kind outside 1..11.
std::unique_ptr<DeviceState> createDeviceState(int32_t kind);

class SamplerState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState& other) const override;
    void apply(const DeviceState& requested) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::Sampler; }

private:
    uint32_t sampler_ = 0, value_ = 0, type_ = 0;
};

// The texture of a stage, held counted.
class TextureState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState& other) const override;
    // Any value releases the texture.
    void setValue(const Base::Variant&) override { texture_.reset(); }
    void apply(const DeviceState& requested) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::Texture; }

    void setTexture(IResTexture* texture) { texture_ = texture; }
    IResTexture* texture() const { return texture_.get(); }

private:
    uint32_t stage_ = 0;
    Base::RCRef<IResTexture> texture_;
};

// The two kinds that carry a word and nothing else: they have no slot, so they are never
// requested and never reach the device.
class WordState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState&) const override { return false; }
    void apply(const DeviceState&) override {}

protected:
    uint32_t word_ = 0;
};

class RenderTargetState : public WordState {
public:
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::RenderTarget; }
};

class ZDepthState : public WordState {
public:
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::ZDepth; }
};

class RenderState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState& other) const override;
    // The value's payload word, whatever its tag: a float arrives as its bits.
    void setValue(const Base::Variant& value) override { value_ = value.word(); }
    void apply(const DeviceState& requested) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::Render; }

    uint32_t value() const { return value_; }

private:
    uint32_t type_ = 0, value_ = 0;
};

class StageState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState& other) const override;
    void apply(const DeviceState& requested) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::Stage; }

private:
    uint32_t stage_ = 0, type_ = 0, value_ = 0;
};

// Never equal to anything: binding a vertex buffer replaces the device's declaration, so every
// request sends it again.
class VertexDeclaration : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState&) const override { return false; }
    void apply(const DeviceState& requested) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::Declaration; }

    Platform::VertexDeclaration* declaration() const { return declaration_.get(); }

private:
    std::shared_ptr<Platform::VertexDeclaration> declaration_;  // shared with its content's users
    std::array<uint32_t, 8> strides_{};
};

// A vertex or pixel shader; null means the fixed-function pipeline.
class ShaderState : public DeviceState {
public:
    void read(aistream& in) override;
    bool equals(const DeviceState& other) const override;
    void apply(const DeviceState& requested) override;

    Platform::Shader* shader() const { return shader_.get(); }

protected:
    bool isPixel() const { return kind() == DeviceStateKind::PixelShader; }

    std::shared_ptr<Platform::Shader> shader_;  // shared with its source's users
};

class VertexShader : public ShaderState {
public:
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::VertexShader; }
};

class PixelShader : public ShaderState {
public:
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::PixelShader; }
};

// A run of shader constant registers of four floats. Each register has its own cache slot: a
// constant of n registers covers its slot and the n - 1 after it, and after an upload every one
// of those slots holds what the device has.
class ConstantState : public DeviceState {
public:
    using Register = std::array<float, 4>;

    int32_t slotCount() const override { return int32_t(registers_.size()); }
    bool equals(const DeviceState& other) const override;
    void setValue(const Base::Variant& value) override;
    void apply(const DeviceState& requested) override;

    const std::vector<Register>& registers() const { return registers_; }
    uint32_t startRegister() const { return startRegister_; }

protected:
    // The registers an upload sends: the requested state's own, or a computed matrix.
    virtual const Register* uploadData(const ConstantState& requested, uint32_t& count,
                                       std::array<Register, 4>& scratch) = 0;
    virtual void upload(const Register* data, uint32_t count) = 0;
    virtual uint32_t registerLimit() const = 0;
    void readRegisters(aistream& in, bool withAutomaticMatrix);

    std::vector<Register> registers_;
    uint32_t startRegister_ = uint32_t(-1);
    uint32_t automaticMatrix_ = 0;
};

class VertexConst : public ConstantState {
public:
    void read(aistream& in) override { readRegisters(in, true); }
    bool equals(const DeviceState& other) const override;
    void setData(uint32_t byteCount, const void* data) override;
    // Besides the values of every constant, a shared block carries the registers' floats after
    // its count word.
    void setValue(const Base::Variant& value) override;
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::VertexConst; }

    uint32_t automaticMatrix() const { return automaticMatrix_; }

private:
    const Register* uploadData(const ConstantState& requested, uint32_t& count,
                               std::array<Register, 4>& scratch) override;
    void upload(const Register* data, uint32_t count) override;
    uint32_t registerLimit() const override;
};

class PixelConst : public ConstantState {
public:
    void read(aistream& in) override { readRegisters(in, false); }
    std::unique_ptr<DeviceState> clone() const override;
    int32_t kind() const override { return DeviceStateKind::PixelConst; }

private:
    const Register* uploadData(const ConstantState& requested, uint32_t& count,
                               std::array<Register, 4>& scratch) override;
    void upload(const Register* data, uint32_t count) override;
    uint32_t registerLimit() const override;
};
