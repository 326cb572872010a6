#pragma once

#include "platform/GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class aostream;

// A device state as technique data hold it: its kind and the fields of its body. The makers
// below fill the fields each kind has.
struct DeviceStateRecord {
    int32_t kind = 0;
    uint32_t slot = 0;
    uint32_t unit = 0;  // sampler or stage
    uint32_t type = 0;
    uint32_t value = 0;  // also the word of the two kinds without a slot
    // Declarations and shaders: the elements or bytes, or, when listEntry is not negative, the
    // number of a list entry defined before.
    std::vector<Platform::VertexElement> elements;
    std::array<uint32_t, 8> strides{};
    std::string bytecode;
    int32_t listEntry = -1;
    uint32_t startRegister = 0;
    uint32_t automaticMatrix = 0;
    std::vector<std::array<float, 4>> registers;

    static DeviceStateRecord sampler(uint32_t slot, uint32_t sampler, uint32_t type,
                                     uint32_t value);
    static DeviceStateRecord texture(uint32_t slot, uint32_t stage);
    static DeviceStateRecord render(uint32_t slot, uint32_t type, uint32_t value);
    static DeviceStateRecord stage(uint32_t slot, uint32_t stage, uint32_t type, uint32_t value);
    // The end element is added when written.
    static DeviceStateRecord declaration(uint32_t slot,
                                         std::vector<Platform::VertexElement> elements,
                                         std::array<uint32_t, 8> strides);
    static DeviceStateRecord declarationEntry(uint32_t slot, int32_t number);
    // An empty source means no shader.
    static DeviceStateRecord shader(bool pixel, uint32_t slot, std::string source);
    static DeviceStateRecord shaderEntry(bool pixel, uint32_t slot, int32_t number);
    static DeviceStateRecord vertexConst(uint32_t slot, uint32_t startRegister,
                                         std::vector<std::array<float, 4>> registers,
                                         uint32_t automaticMatrix = 0);
    static DeviceStateRecord pixelConst(uint32_t slot, uint32_t startRegister,
                                        std::vector<std::array<float, 4>> registers);
};

// The kind, then the body in the order the state reads it.
void writeDeviceState(aostream& out, const DeviceStateRecord& state);
// The technique library: the state count, then every state.
void writeTechniqueLibrary(aostream& out, const std::vector<DeviceStateRecord>& states);
