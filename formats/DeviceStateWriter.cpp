/*
 * Turns device state records into the binary form of a technique library. The makers start from
 * record(), which sets the kind and slot and leaves the rest at the defaults, and then fill the
 * fields their kind needs. writeDeviceState switches on that kind and writes the matching fields
 * in file order. No body length is written, so a reader has to know a kind's layout to find the
 * next state. A new kind with a slot therefore needs an enum value, a maker and a case here.
 */
#include "formats/DeviceStateWriter.h"

#include "core/base/StreamEncoders.h"

namespace {

// These numbers are written to the file as they stand, so they can't be renumbered without making
// existing data unreadable.
enum Kind : int32_t {
    Sampler = 1,
    Texture = 2,
    Render = 5,
    Stage = 6,
    Declaration = 7,
    VertexShader = 8,
    VertexConst = 9,
    PixelShader = 10,
    PixelConst = 11,
};

void writeElement(aostream& out, const Platform::VertexElement& element) {
    // Packed by hand to eight bytes, so neither struct padding nor the host's byte order reaches
    // the file: a stream of 0x0102 is stored as 02 01.
    const uint8_t bytes[8] = {uint8_t(element.stream), uint8_t(element.stream >> 8),
                              uint8_t(element.offset), uint8_t(element.offset >> 8),
                              element.type,          element.method,
                              element.usage,         element.usageIndex};
    writeBytes(out, bytes, 8, "vertex declaration element");
}

void writeRegisters(aostream& out, const std::vector<std::array<float, 4>>& registers) {
    // The count is in registers, not floats: two registers give a 2 and then eight floats.
    writeUInt32(out, uint32_t(registers.size()));
    for (const auto& reg : registers)
        for (float value : reg) writeFloat(out, value);
}

}  // namespace

namespace {

// listEntry stays at -1 here, which is what makes a declaration or shader go out inline unless an
// entry maker sets it.
DeviceStateRecord record(int32_t kind, uint32_t slot) {
    DeviceStateRecord state;
    state.kind = kind;
    state.slot = slot;
    return state;
}

}  // namespace

DeviceStateRecord DeviceStateRecord::sampler(uint32_t slot, uint32_t sampler, uint32_t type,
                                             uint32_t value) {
    DeviceStateRecord state = record(Sampler, slot);
    state.unit = sampler;
    state.type = type;
    state.value = value;
    return state;
}

DeviceStateRecord DeviceStateRecord::texture(uint32_t slot, uint32_t stage) {
    DeviceStateRecord state = record(Texture, slot);
    state.unit = stage;
    return state;
}

DeviceStateRecord DeviceStateRecord::render(uint32_t slot, uint32_t type, uint32_t value) {
    DeviceStateRecord state = record(Render, slot);
    state.type = type;
    state.value = value;
    return state;
}

DeviceStateRecord DeviceStateRecord::stage(uint32_t slot, uint32_t stage, uint32_t type,
                                           uint32_t value) {
    DeviceStateRecord state = record(Stage, slot);
    state.unit = stage;
    state.type = type;
    state.value = value;
    return state;
}

DeviceStateRecord DeviceStateRecord::declaration(uint32_t slot,
                                                 std::vector<Platform::VertexElement> elements,
                                                 std::array<uint32_t, 8> strides) {
    DeviceStateRecord state = record(Declaration, slot);
    state.elements = std::move(elements);
    state.strides = strides;
    return state;
}

// Leaves the elements and strides empty, since the writer stops after the number when listEntry is
// set.
DeviceStateRecord DeviceStateRecord::declarationEntry(uint32_t slot, int32_t number) {
    DeviceStateRecord state = record(Declaration, slot);
    state.listEntry = number;
    return state;
}

DeviceStateRecord DeviceStateRecord::shader(bool pixel, uint32_t slot, std::string source) {
    DeviceStateRecord state = record(pixel ? PixelShader : VertexShader, slot);
    state.bytecode = std::move(source);
    return state;
}

DeviceStateRecord DeviceStateRecord::shaderEntry(bool pixel, uint32_t slot, int32_t number) {
    DeviceStateRecord state = record(pixel ? PixelShader : VertexShader, slot);
    state.listEntry = number;
    return state;
}

DeviceStateRecord DeviceStateRecord::vertexConst(uint32_t slot, uint32_t startRegister,
                                                 std::vector<std::array<float, 4>> registers,
                                                 uint32_t automaticMatrix) {
    DeviceStateRecord state = record(VertexConst, slot);
    state.startRegister = startRegister;
    state.automaticMatrix = automaticMatrix;
    state.registers = std::move(registers);
    return state;
}

DeviceStateRecord DeviceStateRecord::pixelConst(uint32_t slot, uint32_t startRegister,
                                                std::vector<std::array<float, 4>> registers) {
    DeviceStateRecord state = record(PixelConst, slot);
    state.startRegister = startRegister;
    state.registers = std::move(registers);
    return state;
}

void writeDeviceState(aostream& out, const DeviceStateRecord& state) {
    writeInt32(out, state.kind);
    switch (state.kind) {
        case Sampler:
            // The value goes before the unit and type, unlike in the maker's parameters:
            // sampler(3, 0, 5, 2) is written as 1, 3, 2, 0, 5.
            for (uint32_t word : {state.slot, state.value, state.unit, state.type})
                writeUInt32(out, word);
            break;
        case Texture:
            writeUInt32(out, state.slot);
            writeUInt32(out, state.unit);
            break;
        case Render:
            // Same order as a sampler state but without the unit: render(3, 5, 2) is written as 5,
            // 3, 2, 5.
            for (uint32_t word : {state.slot, state.value, state.type}) writeUInt32(out, word);
            break;
        case Stage:
            for (uint32_t word : {state.slot, state.value, state.unit, state.type})
                writeUInt32(out, word);
            break;
        case Declaration:
            writeUInt32(out, state.slot);
            if (state.listEntry >= 0) {
                // The sign tells a reference from an inline declaration. Entry 4 is written as -4
                // and entry 0 as plain 0, which can't be mistaken for an inline count because that
                // is at least 1.
                writeInt32(out, -state.listEntry);
                break;
            }
            // One more than the elements held, for the end element below: two elements give 3, and
            // an empty list gives 1.
            writeInt32(out, int32_t(state.elements.size() + 1));
            for (const Platform::VertexElement& element : state.elements) writeElement(out, element);
            // The end element must come last and is added here, so callers must not put one in
            // their own list or it would be written and counted twice.
            writeElement(out, {0xff, 0, Platform::DeclType::Unused, 0, 0, 0});
            // All eight strides are written, unused ones as zero, so this part has a fixed length
            // and needs no count.
            for (uint32_t stride : state.strides) writeUInt32(out, stride);
            break;
        case VertexShader:
        case PixelShader:
            writeUInt32(out, state.slot);
            if (state.listEntry >= 0) {
                // Shifted by one, unlike declarations, because 0 is taken here: it is the byte
                // count of an empty source. Entry 0 becomes -1 and entry 4 becomes -5.
                writeInt32(out, -(state.listEntry + 1));
                break;
            }
            // The count is in bytes and may be 0, in which case no shader bytes follow.
            writeInt32(out, int32_t(state.bytecode.size()));
            writeBytes(out, state.bytecode.data(), int32_t(state.bytecode.size()), "shader bytes");
            break;
        case VertexConst:
            writeUInt32(out, state.slot);
            writeUInt32(out, state.startRegister);
            // Pixel constants have no such word, so the two constant kinds can't share a case.
            writeUInt32(out, state.automaticMatrix);
            writeRegisters(out, state.registers);
            break;
        case PixelConst:
            writeUInt32(out, state.slot);
            writeUInt32(out, state.startRegister);
            writeRegisters(out, state.registers);
            break;
        // Kinds outside the enum have no slot and carry a single word. A default-made record, with
        // kind 0, ends up here as well.
        default:
            writeUInt32(out, state.value);
            break;
    }
}

void writeTechniqueLibrary(aostream& out, const std::vector<DeviceStateRecord>& states) {
    writeUInt32(out, uint32_t(states.size()));
    for (const DeviceStateRecord& state : states) writeDeviceState(out, state);
}
