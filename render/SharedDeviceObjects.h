#pragma once

#include "platform/GraphicsDevice.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The vertex declarations and shaders that device states create while they are read. They are
// shared by every state that names them and only grow; technique data refer to earlier entries
// by number. Reads on two threads (library and loader) are serialised here.
class SharedDeviceObjects {
public:
    struct Declaration {
        std::unique_ptr<Platform::VertexDeclaration> declaration;
        std::array<uint32_t, 8> strides{};
    };

    const Declaration& addDeclaration(Platform::GraphicsDevice& device,
                                      const std::vector<Platform::VertexElement>& elements,
                                      const std::array<uint32_t, 8>& strides);
    // Throws Base::Errors::Simple for a number beyond the list.
    const Declaration& declaration(int32_t number) const;

    // The shader of that source, made once for identical bytes.
    Platform::Shader* findOrAddShader(Platform::GraphicsDevice& device, bool pixel,
                                      const std::string& bytecode);
    // Throws Base::Errors::Simple for a number beyond the list.
    Platform::Shader* shader(bool pixel, int32_t number) const;

    size_t declarationCount() const;
    size_t shaderCount(bool pixel) const;
    // Drops every object: before the device goes.
    void clear();

private:
    struct Shader {
        std::unique_ptr<Platform::Shader> shader;
        std::string bytecode;
    };

    mutable std::mutex mutex_;
    std::deque<Declaration> declarations_;
    std::deque<Shader> vertexShaders_;
    std::deque<Shader> pixelShaders_;
};
