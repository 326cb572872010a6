/*
 * A graphics device that draws nothing. Device calls are turned into lines of text and passed to
 * record, naming objects by kind and number, while textures, buffers and surfaces are plain
 * memory, so locks, copies, clears and read-backs work on real bytes. Draw calls leave the pixels
 * alone. Render states, lights, the material, shader constants, the targets and the viewport are
 * also kept, for the queries or for a later clear. At the end, a graphics system hands out such
 * devices or refuses to, as its options say.
 */
#include "platform/NullGraphics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

// Padded to eight digits, so 255 reads 0x000000ff.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Six significant digits with no trailing zeros: 1.0 reads 1 and 0.5 reads 0.5. Values that differ
// beyond that are recorded alike.
std::string decimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Every object the null device makes carries the name its calls are recorded with.
struct Named {
    virtual ~Named() = default;
    std::string name;
};

// Casts sideways from a device interface to Named, which is a separate base of the null objects. A
// texture of another class, such as a MemoryTexture, has no such base and is recorded as foreign.
template <class T>
std::string nameOf(T* object) {
    if (!object) return "null";
    auto* named = dynamic_cast<Named*>(object);
    return named ? named->name : "foreign";
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xff804020 becomes 0x8204.
uint16_t toR5G6B5(uint32_t argb) {
    return uint16_t(((argb >> 8) & 0xf800) | ((argb >> 5) & 0x07e0) | ((argb >> 3) & 0x001f));
}

// Repeats the top bits of each channel in its empty low bits, so that 31 widens to 255 and not to
// 248. 0x8204 gives 0xff844121: close to the colour it was made from, not equal to it.
uint32_t fromR5G6B5(uint16_t texel) {
    uint32_t r = (texel >> 11) & 0x1f, g = (texel >> 5) & 0x3f, b = texel & 0x1f;
    return 0xff000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

}  // namespace

// One level of a texture, or a back buffer: the bytes the lock hands out and the clear fills.
class NullDevice::NullSurface : public Surface, public Named {
public:
    // The bytes start at zero. A depth surface has a float for each texel besides, also zero at
    // first; clears write to those floats, and copyTo turns them into words of the format.
    NullSurface(std::string surfaceName, Format format, int32_t width, int32_t height)
        : format_(format), width_(width), height_(height),
          bytes_(size_t(rowPitch(format, width)) * size_t(rowCount(format, height))) {
        name = std::move(surfaceName);
        if (isDepthFormat(format)) depth_.assign(size_t(width) * size_t(height), 0.0f);
    }

    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    int32_t pitch() const { return rowPitch(format_, width_); }
    Format format() const { return format_; }
    uint8_t* data() { return bytes_.data(); }
    bool isDepth() const { return isDepthFormat(format_); }

    // Texels of the area that lie outside the surface are skipped, so a viewport larger than the
    // target fills just the part they share.
    void fill(const Viewport& area, uint32_t colour) {
        for (uint32_t y = area.y; y < area.y + area.height && int32_t(y) < height_; ++y)
            for (uint32_t x = area.x; x < area.x + area.width && int32_t(x) < width_; ++x)
                writeTexel(int32_t(x), int32_t(y), colour);
    }

    // Needs a depth format: for the others depth_ is empty. The bytes a lock would show are not
    // touched.
    void fillDepth(const Viewport& area, float depth) {
        for (uint32_t y = area.y; y < area.y + area.height && int32_t(y) < height_; ++y)
            for (uint32_t x = area.x; x < area.x + area.width && int32_t(x) < width_; ++x)
                depth_[size_t(y) * size_t(width_) + x] = depth;
    }

    // No range check: x and y must lie inside a surface with a depth format.
    float depthAt(int32_t x, int32_t y) const { return depth_[size_t(y) * size_t(width_) + size_t(x)]; }
    size_t byteCount() const { return bytes_.size(); }

    // The surface's texels as its format lays them out; depth as the depth word of its format.
    void copyTo(uint8_t* out) const {
        if (!isDepth()) {
            std::memcpy(out, bytes_.data(), bytes_.size());
            return;
        }
        for (size_t i = 0; i < depth_.size(); ++i) {
            // Keeps the conversions below within their integer's range for depths outside 0 to 1.
            float depth = std::clamp(depth_[i], 0.0f, 1.0f);
            if (format_ == Format::D24S8) {
                // Depth takes the upper 24 bits and the stencil byte below is zero: 1.0 gives
                // 0xffffff00 and 0.5 gives 0x7fffff00.
                uint32_t word = uint32_t(depth * 16777215.0f) << 8;
                std::memcpy(out + 4 * i, &word, 4);
            } else {
                // Depth formats other than D24S8 are written as 16-bit words, 0.5 as 32767.
                uint16_t word = uint16_t(depth * 65535.0f);
                std::memcpy(out + 2 * i, &word, 2);
            }
        }
    }

    // Gives the texel as an A8R8G8B8 word; formats other than the two handled here read as 0. The
    // memcpy avoids reading a word through a byte pointer.
    uint32_t readTexel(int32_t x, int32_t y) const {
        const uint8_t* row = bytes_.data() + size_t(y) * size_t(rowPitch(format_, width_));
        if (format_ == Format::A8R8G8B8) {
            uint32_t texel;
            std::memcpy(&texel, row + 4 * x, 4);
            return texel;
        }
        if (format_ == Format::R5G6B5) {
            uint16_t texel;
            std::memcpy(&texel, row + 2 * x, 2);
            return fromR5G6B5(texel);
        }
        return 0;
    }

private:
    // Formats other than these two are left as they are, so a colour clear does not change them.
    void writeTexel(int32_t x, int32_t y, uint32_t colour) {
        uint8_t* row = bytes_.data() + size_t(y) * size_t(rowPitch(format_, width_));
        if (format_ == Format::A8R8G8B8) {
            std::memcpy(row + 4 * x, &colour, 4);
        } else if (format_ == Format::R5G6B5) {
            uint16_t texel = toR5G6B5(colour);
            std::memcpy(row + 2 * x, &texel, 2);
        }
    }

    Format format_;
    int32_t width_, height_;
    std::vector<uint8_t> bytes_;
    // Empty unless the format is a depth format.
    std::vector<float> depth_;
};

namespace {

// Keeps one NullSurface per level and face, face after face, so a level can be locked, copied or
// bound as a render target through the same object. The texture owns them, and a pointer from
// surface is good for as long as the texture lives.
class NullTexture : public Texture, public Named {
public:
    NullTexture(std::string textureName, const TextureDesc& desc) {
        name = std::move(textureName);
        faces_ = desc.kind == TextureKind::Cube ? 6 : 1;
        int32_t depth = desc.kind == TextureKind::Volume ? desc.depth : 1;
        for (int32_t face = 0; face < faces_; ++face) {
            for (int32_t level = 0; level < desc.levels; ++level) {
                std::string surfaceName = name;
                // The first level of the first face goes by the texture's own name; level 1 of
                // face 0 of tex3 is recorded as tex3.1.0.
                if (level != 0 || face != 0)
                    surfaceName += "." + std::to_string(level) + "." + std::to_string(face);
                // A volume level is its slices one under the other.
                levels_.push_back(std::make_unique<NullDevice::NullSurface>(
                    surfaceName, desc.format, levelSize(desc.width, level),
                    levelSize(desc.height, level) * levelSize(depth, level)));
                // The rows of a single slice, which the surface's height no longer tells. An
                // uncompressed level of 32 rows and 4 slices is a surface 128 high, yet its slices
                // are 32 rows apart.
                sliceRows_.push_back(rowCount(desc.format, levelSize(desc.height, level)));
            }
        }
        levelCount_ = desc.levels;
    }

    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override {
        NullDevice::NullSurface* target = find(level, face);
        if (!target) return nullptr;
        pitch = target->pitch();
        // Set for flat and cube textures too, where it is the size of the whole level.
        slicePitch = pitch * sliceRows_[size_t(face * levelCount_ + level)];
        return target->data();
    }
    void unlock(int32_t, int32_t) override {}
    Surface* surface(int32_t level, int32_t face) override { return find(level, face); }

    // Null for a level or face the texture does not have; lock, surface and the copies rely on
    // that as their range check.
    NullDevice::NullSurface* find(int32_t level, int32_t face) {
        if (level < 0 || level >= levelCount_ || face < 0 || face >= faces_) return nullptr;
        return levels_[size_t(face * levelCount_ + level)].get();
    }
    int32_t faces() const { return faces_; }
    int32_t levelCount() const { return levelCount_; }

private:
    int32_t faces_ = 1;
    int32_t levelCount_ = 0;
    std::vector<std::unique_ptr<NullDevice::NullSurface>> levels_;
    std::vector<int32_t> sliceRows_;
};

// Derives from both buffer interfaces, so one class serves createVertexBuffer and
// createIndexBuffer and its lock overrides answer for both.
class NullBuffer : public VertexBuffer, public IndexBuffer, public Named {
public:
    NullBuffer(std::string bufferName, size_t bytes, std::atomic<uint64_t>& bytesLocked)
        : bytes_(bytes), bytesLocked_(bytesLocked) {
        name = std::move(bufferName);
    }
    void* lock() override { return lockRange(0, bytes_.size()); }
    void* lockRange(size_t offset, size_t bytes) override {
        // The first test keeps the subtraction from wrapping, and comparing with the remainder
        // avoids a sum that could overflow. In a buffer of 100 bytes, offset 90 leaves 10, so a
        // request for 20 gives null, while 0 bytes at offset 100 are allowed.
        if (offset > bytes_.size() || bytes > bytes_.size() - offset) return nullptr;
        // Adds up the bytes asked for, not the bytes written: a plain lock counts the whole buffer
        // each time.
        bytesLocked_ += bytes;
        return bytes_.data() + offset;
    }
    void unlock() override {}

private:
    std::vector<uint8_t> bytes_;
    // The device's running total, held by reference, so it must still exist whenever the buffer is
    // locked.
    std::atomic<uint64_t>& bytesLocked_;
};

class NullDeclaration : public VertexDeclaration, public Named {
public:
    explicit NullDeclaration(std::string declarationName) { name = std::move(declarationName); }
};

class NullShader : public Shader, public Named {
public:
    explicit NullShader(std::string shaderName) { name = std::move(shaderName); }
};

}  // namespace

NullDevice::NullDevice(const PresentParameters& parameters, NullDeviceOptions options)
    : parameters_(parameters), options_(std::move(options)) {
    backBuffer_ = std::make_unique<NullSurface>("backbuffer", parameters.backBufferFormat,
                                                parameters.backBufferWidth,
                                                parameters.backBufferHeight);
    depthStencil_ = std::make_unique<NullSurface>("depthbuffer", parameters.depthStencilFormat,
                                                  parameters.backBufferWidth,
                                                  parameters.backBufferHeight);
    // The device's own surfaces are bound from the start, and the viewport covers the whole back
    // buffer, so a clear works before a target has been set.
    renderTarget_ = backBuffer_.get();
    depthTarget_ = depthStencil_.get();
    viewport_ = {0, 0, uint32_t(parameters.backBufferWidth), uint32_t(parameters.backBufferHeight)};
}

// Defined here, where NullSurface is a complete type, as the destructors of the owning pointers
// require.
NullDevice::~NullDevice() = default;

// Each kind counts from 1, giving tex1, tex2, vb1. The lock keeps numbers unique when objects are
// made on several threads.
std::string NullDevice::nextName(const std::string& kind) {
    std::lock_guard lock(recordMutex_);
    return kind + std::to_string(++objectsMade_[kind]);
}

// A state that was never set reads as 0, the same as one set to 0.
uint32_t NullDevice::renderState(uint32_t type) const {
    for (const auto& [stateType, value] : renderStates_)
        if (stateType == type) return value;
    return 0;
}

bool NullDevice::supportsTexture(const TextureDesc& desc) const {
    // With no such function in the options, every description is accepted.
    return !options_.supports || options_.supports(desc);
}

std::unique_ptr<Texture> NullDevice::createTexture(const TextureDesc& desc) {
    // Refused before a name is drawn, so a refusal uses up no number and leaves no line in the
    // record.
    if (!supportsTexture(desc) || desc.width <= 0 || desc.height <= 0 || desc.levels <= 0)
        return nullptr;
    auto texture =
        std::make_unique<Counted<NullTexture>>(live_, LiveObjects::texture, nextName("tex"), desc);
    record([&] {
        return "CreateTexture(" + texture->name + ", " + std::to_string(desc.width) + "x" +
               std::to_string(desc.height) + ", format " + std::to_string(uint32_t(desc.format)) +
               (desc.systemMemory ? ", system memory)" : ")");
    });
    return texture;
}

namespace {

// Copies when both textures have the level and its byte counts agree, and otherwise does nothing.
// Neither the format nor the shape is compared.
void copyLevel(NullTexture& source, int32_t level, int32_t face, NullTexture& destination) {
    NullDevice::NullSurface* from = source.find(level, face);
    NullDevice::NullSurface* to = destination.find(level, face);
    if (from && to && from->byteCount() == to->byteCount()) from->copyTo(to->data());
}

}  // namespace

void NullDevice::updateSurface(Texture* source, int32_t level, int32_t face,
                               Texture* destination) {
    // Recorded before the arguments are examined, so a call with a null or foreign texture still
    // shows up although nothing is copied.
    record([&] {
        return "UpdateSurface(" + nameOf(source) + ", " + std::to_string(level) + ", " +
               std::to_string(face) + ", " + nameOf(destination) + ")";
    });
    auto* from = dynamic_cast<NullTexture*>(source);
    auto* to = dynamic_cast<NullTexture*>(destination);
    if (from && to) copyLevel(*from, level, face, *to);
}

void NullDevice::updateTexture(Texture* source, Texture* destination) {
    record([&] { return "UpdateTexture(" + nameOf(source) + ", " + nameOf(destination) + ")"; });
    auto* from = dynamic_cast<NullTexture*>(source);
    auto* to = dynamic_cast<NullTexture*>(destination);
    if (!from || !to) return;
    // Goes by the source's faces and levels; those the destination lacks are passed over by
    // copyLevel.
    for (int32_t face = 0; face < from->faces(); ++face)
        for (int32_t level = 0; level < from->levelCount(); ++level)
            copyLevel(*from, level, face, *to);
}

void NullDevice::getRenderTargetData(Surface* source, Texture* destination) {
    record(
        [&] { return "GetRenderTargetData(" + nameOf(source) + ", " + nameOf(destination) + ")"; });
    auto* from = dynamic_cast<NullSurface*>(source);
    auto* to = dynamic_cast<NullTexture*>(destination);
    // The data goes to level 0 of face 0, and both sizes must match for anything to be copied.
    NullSurface* level = to ? to->find(0, 0) : nullptr;
    if (from && level && from->width() == level->width() && from->height() == level->height())
        from->copyTo(level->data());
}

void NullDevice::copySurface(Surface* source, Surface* destination) {
    record([&] { return "CopySurface(" + nameOf(source) + ", " + nameOf(destination) + ")"; });
    auto* from = dynamic_cast<NullSurface*>(source);
    auto* to = dynamic_cast<NullSurface*>(destination);
    // Depth surfaces are refused, and format and size must agree exactly: this copy neither
    // converts nor scales.
    if (from && to && !from->isDepth() && from->format() == to->format() &&
        from->width() == to->width() && from->height() == to->height())
        from->copyTo(to->data());
}

// Copies the surface at the request, the null device's draws being done by then; the copy is
// handed out once the options' number of presents has passed.
class NullDevice::NullReadBack : public ReadBack {
public:
    // The buffer gets its size once, here, which is why request turns away surfaces of another
    // format or size.
    NullReadBack(NullDevice& device, Format format, int32_t width, int32_t height)
        : device_(device), format_(format), width_(width), height_(height),
          texels_(size_t(rowPitch(format, width)) * size_t(rowCount(format, height))) {}

    void request(Surface* source) override {
        device_.record([&] { return "RequestReadBack(" + nameOf(source) + ")"; });
        auto* surface = dynamic_cast<NullSurface*>(source);
        // The call is recorded by now, but a copy from an earlier request stays pending as it was.
        if (!surface || surface->format() != format_ || surface->width() != width_ ||
            surface->height() != height_)
            return;
        surface->copyTo(texels_.data());
        // Asking again before take replaces the waiting copy and starts the count of presents
        // afresh.
        requestedAt_ = device_.presents_;
        pending_ = true;
    }

    const void* take() override {
        // With readBackFrames at 2 and a request made at present 10, this returns null until the
        // count reaches 12.
        if (!pending_ || device_.presents_ - requestedAt_ < device_.options_.readBackFrames)
            return nullptr;
        // Each copy is handed out once. The pointer leads into this object's buffer, which the
        // next accepted request overwrites.
        pending_ = false;
        return texels_.data();
    }

private:
    // Held by reference for the present count and the options, so the device has to outlive its
    // read-backs.
    NullDevice& device_;
    Format format_;
    int32_t width_, height_;
    std::vector<uint8_t> texels_;
    uint64_t requestedAt_ = 0;
    bool pending_ = false;
};

std::unique_ptr<ReadBack> NullDevice::createReadBack(Format format, int32_t width,
                                                     int32_t height) {
    // The block-compressed and depth formats come after the colour formats.
    if (uint32_t(format) >= uint32_t(Format::DXT1) || width <= 0 || height <= 0) return nullptr;
    return std::make_unique<NullReadBack>(*this, format, width, height);
}

// The dynamic flag changes nothing but the recorded text.
std::unique_ptr<VertexBuffer> NullDevice::createVertexBuffer(size_t bytes, bool dynamic) {
    auto buffer =
        std::make_unique<Counted<NullBuffer>>(live_, LiveObjects::buffer, nextName("vb"), bytes,
                                                  bytesLocked_);
    record([&] {
        return "CreateVertexBuffer(" + buffer->name + ", " + std::to_string(bytes) +
               (dynamic ? ", dynamic)" : ")");
    });
    return buffer;
}

// The unnamed flag is ignored and, unlike for vertex buffers, not recorded either.
std::unique_ptr<IndexBuffer> NullDevice::createIndexBuffer(size_t bytes, bool) {
    auto buffer =
        std::make_unique<Counted<NullBuffer>>(live_, LiveObjects::buffer, nextName("ib"), bytes,
                                                  bytesLocked_);
    record(
        [&] { return "CreateIndexBuffer(" + buffer->name + ", " + std::to_string(bytes) + ")"; });
    return buffer;
}

std::unique_ptr<VertexDeclaration> NullDevice::createVertexDeclaration(
    const std::vector<VertexElement>& elements) {
    // The elements themselves are not kept; their number goes into the record.
    auto declaration = std::make_unique<Counted<NullDeclaration>>(live_, LiveObjects::declaration,
                                                                  nextName("decl"));
    record([&] {
        return "CreateVertexDeclaration(" + declaration->name + ", " +
               std::to_string(elements.size()) + " elements)";
    });
    return declaration;
}

// The string is not looked at, so any text yields a shader, and its contents do not appear in the
// record.
std::unique_ptr<Shader> NullDevice::createVertexShader(const std::string&) {
    auto shader = std::make_unique<Counted<NullShader>>(live_, LiveObjects::shader, nextName("vs"));
    record([&] { return "CreateVertexShader(" + shader->name + ")"; });
    return shader;
}

std::unique_ptr<Shader> NullDevice::createPixelShader(const std::string&) {
    auto shader = std::make_unique<Counted<NullShader>>(live_, LiveObjects::shader, nextName("ps"));
    record([&] { return "CreatePixelShader(" + shader->name + ")"; });
    return shader;
}

Surface* NullDevice::backBuffer() {
    return backBuffer_.get();
}

Surface* NullDevice::depthStencilSurface() {
    return depthStencil_.get();
}

void NullDevice::setRenderState(uint32_t type, uint32_t value) {
    // A state set before is overwritten in place, so the list holds one entry per type and
    // renderState can stop at the first match.
    auto found = std::find_if(renderStates_.begin(), renderStates_.end(),
                              [type](const auto& state) { return state.first == type; });
    if (found == renderStates_.end())
        renderStates_.emplace_back(type, value);
    else
        found->second = value;
    record([&] { return "SetRenderState(" + std::to_string(type) + ", " + hex(value) + ")"; });
}

// Recorded without being kept, as are the texture stage states, textures and transforms below.
void NullDevice::setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    record([&] {
        return "SetSamplerState(" + std::to_string(sampler) + ", " + std::to_string(type) + ", " +
               hex(value) + ")";
    });
}

void NullDevice::setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    record([&] {
        return "SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) +
               ", " + hex(value) + ")";
    });
}

void NullDevice::setTexture(uint32_t stage, Texture* texture) {
    record([&] { return "SetTexture(" + std::to_string(stage) + ", " + nameOf(texture) + ")"; });
}

void NullDevice::setTransform(TransformType type, const float matrix[16]) {
    record([&] {
        std::string call = "SetTransform(" + std::to_string(uint32_t(type));
        // A comma separates the type from the matrix and blanks separate its values, so an
        // identity matrix begins with 1 0 0 0 0 1.
        for (int i = 0; i < 16; ++i) call += (i ? " " : ", ") + decimal(matrix[i]);
        return call + ")";
    });
}

namespace {

// The values separated by blanks, with none at either end; a count of 0 gives an empty string.
std::string floats(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + decimal(values[i]);
    return text;
}

}  // namespace

void NullDevice::setLight(uint32_t index, const LightDesc& light) {
    // Kept by index so that light can return the latest description; setting an index again
    // replaces it.
    lights_[index] = light;
    record([&] {
        return "SetLight(" + std::to_string(index) + ", " + std::to_string(uint32_t(light.type)) +
               ", diffuse " + floats(light.diffuse, 4) + ", specular " + floats(light.specular, 4) +
               ", ambient " + floats(light.ambient, 4) + ", position " + floats(light.position, 3) +
               ", direction " + floats(light.direction, 3) + ", range " + decimal(light.range) +
               ", falloff " + decimal(light.falloff) + ", attenuation " +
               floats(light.attenuation, 3) + ", angles " + decimal(light.innerAngle) + " " +
               decimal(light.outerAngle) + ")";
    });
}

void NullDevice::lightEnable(uint32_t index, bool enable) {
    // Kept apart from the descriptions: an index can be switched on before a light has been set
    // there, and then light still returns null.
    lightsEnabled_[index] = enable;
    record(
        [&] { return "LightEnable(" + std::to_string(index) + ", " + (enable ? "1" : "0") + ")"; });
}

void NullDevice::setMaterial(const MaterialDesc& material) {
    material_ = material;
    record([&] {
        return "SetMaterial(diffuse " + floats(material.diffuse, 4) + ", ambient " +
               floats(material.ambient, 4) + ", specular " + floats(material.specular, 4) +
               ", emissive " + floats(material.emissive, 4) + ", power " + decimal(material.power) +
               ")";
    });
}

// Points at the device's own copy, so a later setLight on the same index changes what the caller
// sees through it. Null for an index that was not set.
const LightDesc* NullDevice::light(uint32_t index) const {
    auto found = lights_.find(index);
    return found == lights_.end() ? nullptr : &found->second;
}

bool NullDevice::lightEnabled(uint32_t index) const {
    auto found = lightsEnabled_.find(index);
    // A light that was not mentioned yet counts as off.
    return found != lightsEnabled_.end() && found->second;
}

void NullDevice::setVertexDeclaration(VertexDeclaration* declaration) {
    record([&] { return "SetVertexDeclaration(" + nameOf(declaration) + ")"; });
}

void NullDevice::setFvf(uint32_t fvf) {
    record([&] { return "SetFVF(" + hex(fvf) + ")"; });
}

void NullDevice::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) {
    record([&] {
        return "SetStreamSource(" + std::to_string(stream) + ", " + nameOf(buffer) + ", " +
               std::to_string(offset) + ", " + std::to_string(stride) + ")";
    });
}

void NullDevice::setIndices(IndexBuffer* buffer) {
    record([&] { return "SetIndices(" + nameOf(buffer) + ")"; });
}

void NullDevice::setVertexShader(Shader* shader) {
    record([&] { return "SetVertexShader(" + nameOf(shader) + ")"; });
}

void NullDevice::setPixelShader(Shader* shader) {
    record([&] { return "SetPixelShader(" + nameOf(shader) + ")"; });
}

namespace {

// The count is in registers of four floats, so 2 registers print 8 values after the start
// register.
std::string constantsCall(const char* name, uint32_t start, const float* data, uint32_t count) {
    std::string call = std::string(name) + "(" + std::to_string(start);
    for (uint32_t i = 0; i < count * 4; ++i) call += (i ? " " : ", ") + decimal(data[i]);
    return call + ")";
}

// Copies registers into the kept set and cuts off what would run past its end.
void storeConstants(std::vector<float>& registers, uint32_t start, const float* data,
                    uint32_t count) {
    size_t first = size_t(start) * 4;
    // In a set of 1024 floats, 4 registers from register 254 start at float 1016 and want 16, but
    // 8 are left, so 8 are copied. A start beyond the end is capped to the size, which leaves room
    // for 0.
    size_t floats = std::min(size_t(count) * 4, registers.size() - std::min(first, registers.size()));
    std::copy(data, data + floats, registers.begin() + std::ptrdiff_t(std::min(first, registers.size())));
}

}  // namespace

void NullDevice::setVertexShaderConstants(uint32_t startRegister, const float* data,
                                          uint32_t registerCount) {
    storeConstants(vertexConstants_, startRegister, data, registerCount);
    // The record shows the values as passed, including those the store cut off.
    record([&] {
        return constantsCall("SetVertexShaderConstantF", startRegister, data, registerCount);
    });
}

void NullDevice::setPixelShaderConstants(uint32_t startRegister, const float* data,
                                         uint32_t registerCount) {
    storeConstants(pixelConstants_, startRegister, data, registerCount);
    record([&] {
        return constantsCall("SetPixelShaderConstantF", startRegister, data, registerCount);
    });
}

void NullDevice::setRenderTarget(uint32_t index, Surface* surface) {
    record(
        [&] { return "SetRenderTarget(" + std::to_string(index) + ", " + nameOf(surface) + ")"; });
    // Targets with other indices are recorded but not tracked; clears act on target 0.
    if (index != 0) return;
    // A null or foreign surface leaves no target, so colour clears are skipped until another is
    // set. The viewport then stays as it was.
    renderTarget_ = dynamic_cast<NullSurface*>(surface);
    // Binding target 0 resets the viewport to the whole surface, as Direct3D 9 does, so a smaller
    // viewport has to be set after the target.
    if (renderTarget_)
        viewport_ = {0, 0, uint32_t(renderTarget_->width()), uint32_t(renderTarget_->height())};
}

void NullDevice::setDepthStencilSurface(Surface* surface) {
    record([&] { return "SetDepthStencilSurface(" + nameOf(surface) + ")"; });
    // Null takes the depth buffer away, and depth clears then do nothing. The viewport is not
    // affected.
    depthTarget_ = dynamic_cast<NullSurface*>(surface);
}

void NullDevice::setViewport(const Viewport& viewport) {
    viewport_ = viewport;
    record([&] {
        return "SetViewport(" + std::to_string(viewport.x) + ", " + std::to_string(viewport.y) +
               ", " + std::to_string(viewport.width) + ", " + std::to_string(viewport.height) +
               ", " + decimal(viewport.minZ) + ", " + decimal(viewport.maxZ) + ")";
    });
}

void NullDevice::clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    record([&] {
        return "Clear(" + std::to_string(flags) + ", " + hex(colour) + ", " + decimal(depth) +
               ", " + std::to_string(stencil) + ")";
    });
    // Without keepPixels a clear is recorded and the surfaces keep their former contents.
    if (!options_.keepPixels) return;
    // Limited to the current viewport, as is the depth clear. The stencil value goes no further
    // than the record.
    if ((flags & ClearTarget) && renderTarget_) renderTarget_->fill(viewport_, colour);
    if ((flags & ClearDepth) && depthTarget_) depthTarget_->fillDepth(viewport_, depth);
}

void NullDevice::beginScene() {
    record([&] { return "BeginScene()"; });
}

void NullDevice::endScene() {
    record([&] { return "EndScene()"; });
}

void NullDevice::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    record([&] {
        return "DrawPrimitive(" + std::to_string(uint32_t(type)) + ", " +
               std::to_string(startVertex) + ", " + std::to_string(primitiveCount) + ")";
    });
}

void NullDevice::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex,
                                      uint32_t primitiveCount) {
    record([&] {
        return "DrawIndexedPrimitive(" + std::to_string(uint32_t(type)) + ", " +
               std::to_string(baseVertex) + ", " + std::to_string(minIndex) + ", " +
               std::to_string(vertexCount) + ", " + std::to_string(startIndex) + ", " +
               std::to_string(primitiveCount) + ")";
    });
}

void NullDevice::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
    if (options_.keepUserVertices) {
        // Copied now, because the memory belongs to the caller and may be reused after the call.
        // Its length is the vertex count times the stride, 144 bytes for 6 vertices of 24.
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // Guards the list of copies, and is released at the end of this block, before the call is
        // recorded.
        std::lock_guard lock(recordMutex_);
        userVertices_.emplace_back(
            bytes, bytes + size_t(verticesOfPrimitives(type, primitiveCount)) * stride);
    }
    record([&] {
        return "DrawPrimitiveUP(" + std::to_string(uint32_t(type)) + ", " +
               std::to_string(primitiveCount) + ", " + std::to_string(stride) + ")";
    });
}

// Indices and vertices are ignored here, with keepUserVertices set as well.
void NullDevice::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t primitiveCount,
                                        const uint16_t*, const void*, uint32_t stride) {
    record([&] {
        return "DrawIndexedPrimitiveUP(" + std::to_string(uint32_t(type)) + ", " +
               std::to_string(minIndex) + ", " + std::to_string(vertexCount) + ", " +
               std::to_string(primitiveCount) + ", " + std::to_string(stride) + ")";
    });
}

void NullDevice::present() {
    record([&] { return "Present()"; });
    // This count is the clock the read-backs wait on.
    ++presents_;
}

// Returns the surface row by row from the top as A8R8G8B8 words. Null, foreign and depth surfaces
// give an empty vector, so the caller can tell them from a black picture.
std::vector<uint32_t> NullDevice::readPixels(Surface* surface) {
    std::vector<uint32_t> pixels;
    auto* source = dynamic_cast<NullSurface*>(surface);
    if (!source || source->isDepth()) return pixels;
    pixels.reserve(size_t(source->width()) * size_t(source->height()));
    for (int32_t y = 0; y < source->height(); ++y)
        for (int32_t x = 0; x < source->width(); ++x) pixels.push_back(source->readTexel(x, y));
    return pixels;
}

// Anything but a depth surface gives 0, which is also what a depth surface holds before its first
// clear. For a depth surface the coordinates must lie inside it.
float NullDevice::depthAt(Surface* surface, int32_t x, int32_t y) {
    auto* source = dynamic_cast<NullSurface*>(surface);
    return source && source->isDepth() ? source->depthAt(x, y) : 0.0f;
}

// Goes into the system's own list of calls, separate from what its devices record, since a window
// can be placed before a device exists.
void NullGraphicsSystem::placeWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    calls_.push_back("placeWindow(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                     std::to_string(width) + ", " + std::to_string(height) + ")");
}

std::unique_ptr<GraphicsDevice> NullGraphicsSystem::createDevice(
    const PresentParameters& parameters, VertexProcessing processing) {
    bool hardware = processing == VertexProcessing::Hardware;
    // Noted before the outcome is known, so refused attempts are listed too.
    calls_.push_back(hardware ? "createDevice(hardware)" : "createDevice(software)");
    // Each kind of processing has its own switch: with failHardwareDevice alone set, the first
    // attempt in hardware fails and a second one in software succeeds, which lets a caller's
    // fallback be exercised.
    if (hardware ? options_.failHardwareDevice : options_.failSoftwareDevice) {
        lastError_ = "the null device was told to fail";
        return nullptr;
    }
    return std::make_unique<NullDevice>(parameters, options_.device);
}

}  // namespace Platform
