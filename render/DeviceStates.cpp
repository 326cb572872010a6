/*
 * Turns stream records into slot objects for device settings and sends their values to the
 * graphics device. A kind number picks the class, and its read fills the object in stream order.
 * Equals and apply are then called on the object held for a slot, with a requested object of the
 * same kind; both cast without a check, so the kinds must match. Apply stores the requested value
 * in the held object as well as sending it, so later comparisons run against what was sent.
 * Declarations and shaders go through shared lists, while constants keep one register in each of
 * several consecutive slots.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "platform/GraphicsDevice.h"
#include "render/AutomaticMatrix.h"
#include "render/DeviceState.h"
#include "render/RENDER.h"
#include "render/ShaderGlobals.h"
#include "render/StateCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

Platform::GraphicsDevice& stateDevice() {
    return StateCache::instance().device();
}

// The declaration list ends with an element of stream 0xff.
constexpr uint16_t endOfDeclaration = 0xff;

}  // namespace

// The object comes back default-constructed, so its read has to follow before the slot or values
// mean anything. An unknown kind throws, and the result is therefore never null.
std::unique_ptr<DeviceState> createDeviceState(int32_t kind) {
    switch (kind) {
        case DeviceStateKind::Sampler: return std::make_unique<SamplerState>();
        case DeviceStateKind::Texture: return std::make_unique<TextureState>();
        case DeviceStateKind::RenderTarget: return std::make_unique<RenderTargetState>();
        case DeviceStateKind::ZDepth: return std::make_unique<ZDepthState>();
        case DeviceStateKind::Render: return std::make_unique<RenderState>();
        case DeviceStateKind::Stage: return std::make_unique<StageState>();
        case DeviceStateKind::Declaration: return std::make_unique<VertexDeclaration>();
        case DeviceStateKind::VertexShader: return std::make_unique<VertexShader>();
        case DeviceStateKind::VertexConst: return std::make_unique<VertexConst>();
        case DeviceStateKind::PixelShader: return std::make_unique<PixelShader>();
        case DeviceStateKind::PixelConst: return std::make_unique<PixelConst>();
        default:
            throw Base::Errors::Simple("device states: unknown state kind " + std::to_string(kind));
    }
}

void DeviceState::readSlotIndex(aistream& in) {
    uint32_t slot = readUInt32(in);
    // The slot is stored signed because later code adds register offsets to it. 2147483647 still
    // passes, while 2147483648 throws instead of turning negative in the cast.
    if (slot > uint32_t(INT_MAX))
        throw Base::Errors::Simple("device states: slot index " + std::to_string(slot) +
                                   " is out of range");
    slotIndex_ = int32_t(slot);
}

void SamplerState::read(aistream& in) {
    readSlotIndex(in);
    // The value precedes the sampler and type it belongs to. Nothing in the record labels its
    // fields, so these reads must stay in stream order.
    value_ = readUInt32(in);
    sampler_ = readUInt32(in);
    type_ = readUInt32(in);
}

bool SamplerState::equals(const DeviceState& other) const {
    // Sampler and type are left out because apply sends this object's own pair and takes only the
    // value from the request. Both objects must therefore describe the same slot.
    return value_ == static_cast<const SamplerState&>(other).value_;
}

void SamplerState::apply(const DeviceState& requested) {
    value_ = static_cast<const SamplerState&>(requested).value_;
    stateDevice().setSamplerState(sampler_, type_, value_);
}

std::unique_ptr<DeviceState> SamplerState::clone() const {
    return std::make_unique<SamplerState>(*this);
}

void TextureState::read(aistream& in) {
    readSlotIndex(in);
    // The record carries no texture, only the slot and stage; texture_ keeps whatever it held
    // before the read.
    stage_ = readUInt32(in);
}

bool TextureState::equals(const DeviceState& other) const {
    // Textures compare by identity, so two separate textures with equal contents count as a
    // change.
    return texture_.get() == static_cast<const TextureState&>(other).texture_.get();
}

void TextureState::apply(const DeviceState& requested) {
    texture_ = static_cast<const TextureState&>(requested).texture_;
    // A request without a texture passes null for the stage, so the previous texture does not stay
    // set there.
    stateDevice().setTexture(stage_, texture_ ? texture_->getNative() : nullptr);
}

std::unique_ptr<DeviceState> TextureState::clone() const {
    return std::make_unique<TextureState>(*this);
}

void WordState::read(aistream& in) {
    // Unlike the other reads here, no slot index precedes the word, so slotIndex_ is left
    // untouched.
    word_ = readUInt32(in);
}

std::unique_ptr<DeviceState> RenderTargetState::clone() const {
    return std::make_unique<RenderTargetState>(*this);
}

std::unique_ptr<DeviceState> ZDepthState::clone() const {
    return std::make_unique<ZDepthState>(*this);
}

void RenderState::read(aistream& in) {
    readSlotIndex(in);
    value_ = readUInt32(in);
    type_ = readUInt32(in);
}

bool RenderState::equals(const DeviceState& other) const {
    return value_ == static_cast<const RenderState&>(other).value_;
}

void RenderState::apply(const DeviceState& requested) {
    // Only the value moves over; type_ stays this object's own and decides which render state is
    // set.
    value_ = static_cast<const RenderState&>(requested).value_;
    stateDevice().setRenderState(type_, value_);
}

std::unique_ptr<DeviceState> RenderState::clone() const {
    return std::make_unique<RenderState>(*this);
}

void StageState::read(aistream& in) {
    readSlotIndex(in);
    value_ = readUInt32(in);
    stage_ = readUInt32(in);
    type_ = readUInt32(in);
}

bool StageState::equals(const DeviceState& other) const {
    // Stage and type identify the slot rather than its content, so a difference in them goes
    // unnoticed here.
    return value_ == static_cast<const StageState&>(other).value_;
}

void StageState::apply(const DeviceState& requested) {
    value_ = static_cast<const StageState&>(requested).value_;
    stateDevice().setTextureStageState(stage_, type_, value_);
}

std::unique_ptr<DeviceState> StageState::clone() const {
    return std::make_unique<StageState>(*this);
}

void VertexDeclaration::read(aistream& in) {
    readSlotIndex(in);
    int32_t count = readInt32(in);
    SharedDeviceObjects& shared = StateCache::instance().sharedObjects();
    // A count of zero or less refers to a declaration already in the shared list: -3 takes entry
    // 3, and 0 takes entry 0. The strides come from that entry too, so no elements or strides
    // follow in the stream.
    if (count <= 0) {
        // A list entry's number, negated; the most negative count has no number to negate.
        if (count == INT_MIN)
            throw Base::Errors::Simple("device states: vertex declaration count " +
                                       std::to_string(count) + " names no list entry");
        SharedDeviceObjects::NumberedDeclaration entry = shared.declaration(-count);
        declaration_ = std::move(entry.declaration);
        strides_ = entry.strides;
        return;
    }
    checkCountFits(in, count, 8, "vertex declaration elements");
    std::vector<Platform::VertexElement> elements;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t bytes[8];
        readBytes(in, bytes, 8, "vertex declaration element");
        // The first two fields are 16-bit numbers with the low byte first. Bytes ff 00 at the
        // start give stream 0xff, which ends the list.
        Platform::VertexElement element{uint16_t(bytes[0] | bytes[1] << 8),
                                        uint16_t(bytes[2] | bytes[3] << 8),
                                        bytes[4],
                                        bytes[5],
                                        bytes[6],
                                        bytes[7]};
        if (element.stream == endOfDeclaration) break;
        elements.push_back(element);
    }
    // Elements after the end element are carried but never used.
    for (int32_t i = int32_t(elements.size()) + 1; i < count; ++i) {
        uint8_t bytes[8];
        readBytes(in, bytes, 8, "vertex declaration element");
    }
    // The strides follow all counted elements, so the leftovers above must be consumed first or
    // their bytes would be taken as strides.
    for (uint32_t& stride : strides_) stride = readUInt32(in);
    declaration_ = shared.findOrAddDeclaration(stateDevice(), elements, strides_);
}

void VertexDeclaration::apply(const DeviceState& requested) {
    const auto& other = static_cast<const VertexDeclaration&>(requested);
    declaration_ = other.declaration_;
    strides_ = other.strides_;
    stateDevice().setVertexDeclaration(declaration_.get());
    // Strides travel with the declaration and go to the cache rather than straight to the device;
    // both must be updated together to describe the same vertex layout.
    StateCache::instance().setStreamStrides(strides_);
}

std::unique_ptr<DeviceState> VertexDeclaration::clone() const {
    return std::make_unique<VertexDeclaration>(*this);
}

void ShaderState::read(aistream& in) {
    readSlotIndex(in);
    int32_t count = readInt32(in);
    SharedDeviceObjects& shared = StateCache::instance().sharedObjects();
    // The count has three meanings: 0 is no shader, a negative one names a shared shader, and a
    // positive one is the length of the bytecode that follows.
    if (count == 0) {
        shader_ = nullptr;
    } else if (count < 0) {
        // Numbering starts at -1, since 0 is taken: -1 gives entry 0 and -5 gives entry 4. Adding
        // 1 before negating also keeps the most negative count from overflowing.
        shader_ = shared.shader(isPixel(), -(count + 1));
    } else {
        checkCountFits(in, count, 1, "shader bytecode");
        std::string bytecode(size_t(count), '\0');
        readBytes(in, bytecode.data(), count, "shader bytecode");
        // The isPixel override selects the pixel or vertex side, here and in apply, so one read
        // serves both shader classes.
        shader_ = shared.findOrAddShader(stateDevice(), isPixel(), bytecode);
    }
}

bool ShaderState::equals(const DeviceState& other) const {
    // This compares the shared objects, not their bytecode.
    return shader_ == static_cast<const ShaderState&>(other).shader_;
}

void ShaderState::apply(const DeviceState& requested) {
    shader_ = static_cast<const ShaderState&>(requested).shader_;
    if (isPixel())
        stateDevice().setPixelShader(shader_.get());
    else
        stateDevice().setVertexShader(shader_.get());
}

std::unique_ptr<DeviceState> VertexShader::clone() const {
    return std::make_unique<VertexShader>(*this);
}

std::unique_ptr<DeviceState> PixelShader::clone() const {
    return std::make_unique<PixelShader>(*this);
}

void ConstantState::readRegisters(aistream& in, bool withAutomaticMatrix) {
    readSlotIndex(in);
    startRegister_ = readUInt32(in);
    if (withAutomaticMatrix) automaticMatrix_ = readUInt32(in);
    int32_t count = readInt32(in);
    // The order of the tests matters. A count below 1 is refused before the cast to unsigned, and
    // a start at or past the limit before the subtraction could wrap. With a limit of 32, a start
    // of 30 leaves room for 2 registers.
    if (count < 1 || startRegister_ >= registerLimit() ||
        uint32_t(count) > registerLimit() - startRegister_)
        throw Base::Errors::Simple("device states: constant registers " +
                                   std::to_string(startRegister_) + " + " + std::to_string(count) +
                                   " do not fit the " + std::to_string(registerLimit()) +
                                   " registers");
    // The matrix is built in a scratch array of 4 registers, so a longer range could not be filled
    // from it.
    if (automaticMatrix_ != 0 && count > 4)
        throw Base::Errors::Simple("device states: an automatic matrix covers at most 4 registers, "
                                   "not " + std::to_string(count));
    checkCountFits(in, count, 16, "constant registers");
    registers_.resize(size_t(count));
    for (Register& reg : registers_)
        for (float& value : reg) value = readFloat(in);
}

bool ConstantState::equals(const DeviceState& other) const {
    const auto& registers = static_cast<const ConstantState&>(other).registers_;
    StateCache& cache = StateCache::instance();
    for (size_t i = 0; i < registers.size(); ++i) {
        // The request may span several registers, but each held value sits in register 0 of its
        // own slot. A request for 3 registers at slot 40 is checked against slots 40, 41 and 42,
        // which must all hold constant states.
        const auto& held = static_cast<ConstantState&>(cache.current(slotIndex_ + int32_t(i)));
        // Comparing bytes means 0.0 and -0.0 count as different, while a NaN with the same bits
        // counts as equal and does not force another upload.
        if (std::memcmp(registers[i].data(), held.registers_[0].data(), sizeof(Register)) != 0)
            return false;
    }
    return true;
}

// Floats, vectors and matrices turn into registers as shader globals do.
void ConstantState::setValue(const Base::Variant& value) {
    if (registers_.empty()) return;
    float (*registers)[4] = reinterpret_cast<float (*)[4]>(registers_.data());
    ShaderGlobals::toRegisters(value, registers, uint32_t(registers_.size()));
}

// Every register sent lands in its own slot, so the next comparison sees what the device holds.
void ConstantState::apply(const DeviceState& requested) {
    const auto& other = static_cast<const ConstantState&>(requested);
    // This has to come before uploadData, which reads the held object's automaticMatrix_ to choose
    // between the requested registers and a computed matrix.
    automaticMatrix_ = other.automaticMatrix_;
    uint32_t count = uint32_t(other.registers_.size());
    std::array<Register, 4> scratch;
    // The count is passed by reference and may be lowered, so the upload and the slot updates
    // below both use the count that comes back.
    const Register* data = uploadData(other, count, scratch);
    upload(data, count);
    StateCache& cache = StateCache::instance();
    for (uint32_t i = 0; i < count; ++i)
        static_cast<ConstantState&>(cache.current(slotIndex_ + int32_t(i))).registers_[0] = data[i];
}

bool VertexConst::equals(const DeviceState& other) const {
    // An automatic matrix depends on transforms that can change while the request stays the same,
    // so it is always treated as different and computed again.
    if (static_cast<const VertexConst&>(other).automaticMatrix_ != 0) return false;
    return ConstantState::equals(other);
}

void VertexConst::setValue(const Base::Variant& value) {
    if (value.tag() != Base::Variant::SharedBlock) {
        ConstantState::setValue(value);
        return;
    }
    // A shared block is copied as raw bytes from just past its header and must supply enough for
    // every register of this object.
    std::memcpy(registers_.data(), value.asSharedBlock() + 1, registers_.size() * sizeof(Register));
}

void VertexConst::setData(uint32_t byteCount, const void* data) {
    // The smaller size wins. With 2 registers, or 32 bytes, an input of 20 bytes leaves the last
    // 12 as they were, and one of 48 is cut to 32.
    std::memcpy(registers_.data(), data,
                std::min(size_t(byteCount), registers_.size() * sizeof(Register)));
}

const ConstantState::Register* VertexConst::uploadData(const ConstantState& requested,
                                                       uint32_t& count,
                                                       std::array<Register, 4>& scratch) {
    if (automaticMatrix_ == 0) return requested.registers().data();
    // Without a render object the transforms stay as constructed, and the matrix is computed from
    // those.
    AutomaticMatrix::KeptTransforms kept;
    if (RENDER* render = StateCache::instance().render())
        for (int32_t kind = 0; kind < int32_t(kept.size()); ++kind)
            render->getTransform(kept[size_t(kind)], kind);
    Matrix4 matrix = AutomaticMatrix::compute(automaticMatrix_, kept);
    // Uploaded transposed: a shader reading column registers sees the matrix itself.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            scratch[size_t(row)][size_t(column)] = matrix.m[column][row];
    // A shorter range gets only the leading registers: 3 registers receive the first three columns
    // of the matrix, and the fourth is not sent.
    count = std::min(count, 4u);
    return scratch.data();
}

void VertexConst::upload(const Register* data, uint32_t count) {
    // The registers lie one after another in memory, so the first one's float pointer covers all
    // of them; the count is in registers, not floats.
    stateDevice().setVertexShaderConstants(startRegister_, data->data(), count);
}

uint32_t VertexConst::registerLimit() const {
    return Platform::vertexConstantRegisters;
}

std::unique_ptr<DeviceState> VertexConst::clone() const {
    return std::make_unique<VertexConst>(*this);
}

// Pixel constants have no automatic matrix, so the count and scratch space go unused and the
// requested registers are sent directly.
const ConstantState::Register* PixelConst::uploadData(const ConstantState& requested, uint32_t&,
                                                      std::array<Register, 4>&) {
    return requested.registers().data();
}

void PixelConst::upload(const Register* data, uint32_t count) {
    stateDevice().setPixelShaderConstants(startRegister_, data->data(), count);
}

uint32_t PixelConst::registerLimit() const {
    return Platform::pixelConstantRegisters;
}

std::unique_ptr<DeviceState> PixelConst::clone() const {
    return std::make_unique<PixelConst>(*this);
}
