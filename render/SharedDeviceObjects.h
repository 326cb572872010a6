#pragma once

#include "platform/GraphicsDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The vertex declarations and shaders that device states create while they are read: one device
// object per content, shared by every state that names it and freed with the last of them, so
// that techniques read again at every level load make nothing new. The library's objects are
// also numbered, in reading order, and kept while the device lives: technique data name them by
// number. Reads on two threads (library and loader) are serialised here.
class SharedDeviceObjects {
public:
    using DeclarationRef = std::shared_ptr<Platform::VertexDeclaration>;
    using ShaderRef = std::shared_ptr<Platform::Shader>;
    struct NumberedDeclaration {
        DeclarationRef declaration;
        std::array<uint32_t, 8> strides{};
    };

    // While it lives, each declaration read and each shader new to the list gets the next
    // number.
    class Numbering {
    public:
        explicit Numbering(SharedDeviceObjects& objects) : objects_(objects) {
            objects_.setNumbering(true);
        }
        ~Numbering() { objects_.setNumbering(false); }
        Numbering(const Numbering&) = delete;
        Numbering& operator=(const Numbering&) = delete;

    private:
        SharedDeviceObjects& objects_;
    };

    SharedDeviceObjects();

    // The declaration of these elements; numbered with its strides while numbering is on.
    DeclarationRef findOrAddDeclaration(Platform::GraphicsDevice& device,
                                        const std::vector<Platform::VertexElement>& elements,
                                        const std::array<uint32_t, 8>& strides);
    // Throws Base::Errors::Simple for a number beyond the list.
    NumberedDeclaration declaration(int32_t number) const;

    // The shader of that source.
    ShaderRef findOrAddShader(Platform::GraphicsDevice& device, bool pixel,
                              const std::string& bytecode);
    // Throws Base::Errors::Simple for a number beyond the list.
    ShaderRef shader(bool pixel, int32_t number) const;

    // Distinct objects alive.
    size_t declarationCount() const;
    size_t shaderCount(bool pixel) const;
    // Forgets the numbered objects: before the device goes.
    void clear();

private:
    // The objects alive by content. Shared with each object's deleter, which may run after the
    // lists are gone.
    struct Live {
        std::mutex mutex;
        std::map<std::string, std::weak_ptr<Platform::VertexDeclaration>> declarations;
        std::map<std::string, std::weak_ptr<Platform::Shader>> shaders[2];
    };

    // The pool's object of that key, or a new one from make().
    template <class Object>
    std::shared_ptr<Object> findOrAdd(std::map<std::string, std::weak_ptr<Object>>& pool,
                                      const std::string& key,
                                      const std::function<std::unique_ptr<Object>()>& make);

    void setNumbering(bool on);

    std::shared_ptr<Live> live_;
    mutable std::mutex numberedMutex_;
    bool numbering_ = false;
    std::vector<NumberedDeclaration> numberedDeclarations_;
    std::vector<ShaderRef> numberedShaders_[2];
};
