#include "render/SharedDeviceObjects.h"

#include "core/base/Errors.h"

const SharedDeviceObjects::Declaration& SharedDeviceObjects::addDeclaration(
    Platform::GraphicsDevice& device, const std::vector<Platform::VertexElement>& elements,
    const std::array<uint32_t, 8>& strides) {
    std::lock_guard lock(mutex_);
    declarations_.push_back({device.createVertexDeclaration(elements), strides});
    return declarations_.back();
}

const SharedDeviceObjects::Declaration& SharedDeviceObjects::declaration(int32_t number) const {
    std::lock_guard lock(mutex_);
    if (number < 0 || size_t(number) >= declarations_.size())
        throw Base::Errors::Simple("device states: vertex declaration " + std::to_string(number) +
                                   " does not exist (" + std::to_string(declarations_.size()) +
                                   " are defined)");
    return declarations_[size_t(number)];
}

Platform::Shader* SharedDeviceObjects::findOrAddShader(Platform::GraphicsDevice& device, bool pixel,
                                                       const std::string& bytecode) {
    std::lock_guard lock(mutex_);
    std::deque<Shader>& list = pixel ? pixelShaders_ : vertexShaders_;
    for (const Shader& entry : list)
        if (entry.bytecode == bytecode) return entry.shader.get();
    list.push_back({pixel ? device.createPixelShader(bytecode) : device.createVertexShader(bytecode),
                    bytecode});
    return list.back().shader.get();
}

Platform::Shader* SharedDeviceObjects::shader(bool pixel, int32_t number) const {
    std::lock_guard lock(mutex_);
    const std::deque<Shader>& list = pixel ? pixelShaders_ : vertexShaders_;
    if (number < 0 || size_t(number) >= list.size())
        throw Base::Errors::Simple(std::string("device states: ") + (pixel ? "pixel" : "vertex") +
                                   " shader " + std::to_string(number) + " does not exist (" +
                                   std::to_string(list.size()) + " are defined)");
    return list[size_t(number)].shader.get();
}

size_t SharedDeviceObjects::declarationCount() const {
    std::lock_guard lock(mutex_);
    return declarations_.size();
}

size_t SharedDeviceObjects::shaderCount(bool pixel) const {
    std::lock_guard lock(mutex_);
    return (pixel ? pixelShaders_ : vertexShaders_).size();
}

void SharedDeviceObjects::clear() {
    std::lock_guard lock(mutex_);
    declarations_.clear();
    vertexShaders_.clear();
    pixelShaders_.clear();
}
