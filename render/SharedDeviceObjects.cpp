/*
 * Hands out one shared device object per distinct content. findOrAdd looks the content up in a
 * pool of weak pointers, and each object's deleter takes its own entry out again. While numbering
 * is on, results also go into lists of strong references, which keep them alive until clear. The
 * pools have their mutex inside live_, while numberedMutex_ guards the lists and the flag.
 */
#include "render/SharedDeviceObjects.h"

#include "core/base/Errors.h"

#include <algorithm>

namespace {

// The elements' bytes as the technique data carry them.
std::string keyOf(const std::vector<Platform::VertexElement>& elements) {
    // Eight bytes per element, low byte first: offset 300 is stored as 44, 1. The order of
    // elements counts, so the same elements rearranged make another key.
    std::string key;
    for (const Platform::VertexElement& element : elements) {
        const uint8_t bytes[8] = {uint8_t(element.stream),
                                  uint8_t(element.stream >> 8),
                                  uint8_t(element.offset),
                                  uint8_t(element.offset >> 8),
                                  element.type,
                                  element.method,
                                  element.usage,
                                  element.usageIndex};
        key.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return key;
}

}  // namespace

SharedDeviceObjects::SharedDeviceObjects() : live_(std::make_shared<Live>()) {}

// The lock spans lookup, creation and insertion, so two threads asking for the same content cannot
// both create it. make therefore must not call back into this pool, as the mutex is not recursive.
template <class Object>
std::shared_ptr<Object> SharedDeviceObjects::findOrAdd(
    std::map<std::string, std::weak_ptr<Object>>& pool, const std::string& key,
    const std::function<std::unique_ptr<Object>()>& make) {
    std::lock_guard lock(live_->mutex);
    auto found = pool.find(key);
    // An entry can be found expired when its last user is gone but the deleter has not yet got the
    // lock. A new object then takes over the entry.
    if (found != pool.end())
        if (std::shared_ptr<Object> object = found->second.lock()) return object;
    // The last user's release takes the entry out, unless a new object of the same content has
    // taken its place meanwhile.
    auto release = [live = live_, entries = &pool, key](Object* dying) {
        {
            // The captured live keeps both this mutex and the map behind entries in existence
            // after clear has replaced live_.
            std::lock_guard lock(live->mutex);
            auto entry = entries->find(key);
            if (entry != entries->end() && entry->second.expired()) entries->erase(entry);
        }
        // Outside the lock, so the object's destructor does not hold up other users of the pool.
        delete dying;
    };
    std::shared_ptr<Object> object(make().release(), release);
    pool[key] = object;
    return object;
}

void SharedDeviceObjects::setNumbering(bool on) {
    std::lock_guard lock(numberedMutex_);
    numbering_ = on;
}

// Strides are not part of the key. Equal elements read with strides 24 and 32 share one device
// object but take two numbers, each with its own strides.
SharedDeviceObjects::DeclarationRef SharedDeviceObjects::findOrAddDeclaration(
    Platform::GraphicsDevice& device, const std::vector<Platform::VertexElement>& elements,
    const std::array<uint32_t, 8>& strides) {
    DeclarationRef declaration = findOrAdd<Platform::VertexDeclaration>(
        live_->declarations, keyOf(elements),
        [&] { return device.createVertexDeclaration(elements); });
    std::lock_guard lock(numberedMutex_);
    if (numbering_) numberedDeclarations_.push_back({declaration, strides});
    return declaration;
}

SharedDeviceObjects::NumberedDeclaration SharedDeviceObjects::declaration(int32_t number) const {
    std::lock_guard lock(numberedMutex_);
    // Numbers start at 0: with three defined, 0 to 2 pass.
    if (number < 0 || size_t(number) >= numberedDeclarations_.size())
        throw Base::Errors::Simple("device states: vertex declaration " + std::to_string(number) +
                                   " does not exist (" +
                                   std::to_string(numberedDeclarations_.size()) + " are defined)");
    return numberedDeclarations_[size_t(number)];
}

SharedDeviceObjects::ShaderRef SharedDeviceObjects::findOrAddShader(
    Platform::GraphicsDevice& device, bool pixel, const std::string& bytecode) {
    // The bool is the index, 0 for vertex and 1 for pixel, so equal bytes of both kinds stay
    // apart. Equal bytecode yields the same pointer while the shader lives, which lets the search
    // below compare pointers.
    ShaderRef shader = findOrAdd<Platform::Shader>(live_->shaders[pixel], bytecode, [&] {
        return pixel ? device.createPixelShader(bytecode) : device.createVertexShader(bytecode);
    });
    std::lock_guard lock(numberedMutex_);
    std::vector<ShaderRef>& numbered = numberedShaders_[pixel];
    // An identical body read before keeps its one number.
    if (numbering_ && std::find(numbered.begin(), numbered.end(), shader) == numbered.end())
        numbered.push_back(shader);
    return shader;
}

SharedDeviceObjects::ShaderRef SharedDeviceObjects::shader(bool pixel, int32_t number) const {
    std::lock_guard lock(numberedMutex_);
    const std::vector<ShaderRef>& numbered = numberedShaders_[pixel];
    if (number < 0 || size_t(number) >= numbered.size())
        throw Base::Errors::Simple(std::string("device states: ") + (pixel ? "pixel" : "vertex") +
                                   " shader " + std::to_string(number) + " does not exist (" +
                                   std::to_string(numbered.size()) + " are defined)");
    return numbered[size_t(number)];
}

// Can still include an object whose deleter is waiting for this mutex.
size_t SharedDeviceObjects::declarationCount() const {
    std::lock_guard lock(live_->mutex);
    return live_->declarations.size();
}

size_t SharedDeviceObjects::shaderCount(bool pixel) const {
    std::lock_guard lock(live_->mutex);
    return live_->shaders[pixel].size();
}

void SharedDeviceObjects::clear() {
    // Objects still held past their device go with their own pool, so that the next device
    // makes its own.
    live_ = std::make_shared<Live>();
    std::lock_guard lock(numberedMutex_);
    numbering_ = false;
    // Dropping the last reference runs a deleter that locks a pool's mutex while numberedMutex_ is
    // held. Code holding a pool's mutex must therefore not take numberedMutex_, or the two could
    // deadlock.
    numberedDeclarations_.clear();
    numberedShaders_[0].clear();
    numberedShaders_[1].clear();
}
