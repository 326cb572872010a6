/*
 * Keeps the device side of a mesh: its textures, vertex and index buffers and the techniques of
 * its materials, and issues its draws. While a mesh loads, the folders are set first, then
 * textures and buffers are created; vertex colours, if there are any, must be in place before
 * createTechniques, which chooses its techniques by them. To draw, a material, an index buffer and
 * a vertex stream are selected, and draw picks the technique from the state in GeoDrawState.
 * Buffers live in a block that services made by share() hold in common, while techniques, colours
 * and the current selection belong to each service.
 */
#include "render/GeoSrv.h"

#include "core/base/Color.h"
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "core/res/ResourceMgr.h"
#include "render/IGEO.h"
#include "render/IMAGE.h"
#include "render/IRender.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/SceneMgr.h"
#include "render/VertexBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int32_t environmentCubeKind = 7, planarReflectionKind = 8;

// The images behind one texture of a mesh: the main one and, for the light maps
// and reflections of an instance at shader model 2, its luminance companion. A reflection of the
// mesh's own folder has neither: it stands for the scene manager's shared target of its kind.
struct TextureHandle {
    Base::RCRef<ResImage> main;
    Base::RCRef<ResImage> luminance;
    // 0 when the handle stands for images of its own, else the kind whose shared target is looked
    // up at draw time.
    int32_t sharedKind = 0;
};

struct Folders {
    std::string textures;
    std::string instance;
};

// One pair for the whole program: createTexture reads whatever was set last, so a mesh's textures
// must all be created before the folders are set for another mesh.
Folders& folders() {
    static Folders shared;
    return shared;
}

// Null for an image that did not load, which the callers pass on, so that the slot is set to no
// texture instead of keeping an earlier one.
IResTexture* textureOf(const Base::RCRef<ResImage>& image) {
    return image && image->image ? image->image->getTexture() : nullptr;
}

const TextureHandle* handleOf(const GeoMaterial& material, int32_t slot) {
    const GeoMaterial::TextureSlot& s = material.slots[size_t(slot)];
    return s.reference == -1 ? nullptr : static_cast<const TextureHandle*>(s.handle);
}

// Read at each draw: the scene manager makes its targets after meshes may have loaded, and
// makes them again when it starts anew.
IResTexture* sharedReflection(const TextureHandle& handle) {
    const SceneSharedSlots& shared = SceneSharedSlots::instance();
    if (handle.sharedKind == environmentCubeKind) return shared.envCube.get();
    if (handle.sharedKind == planarReflectionKind) return shared.reflection.get();
    return nullptr;
}

bool animated(const Base::RCRef<ResImage>& image) {
    return image && image->image && image->image->getFrameCount() > 1;
}

// Alpha comes first here, unlike the order in which materials list their parts; values are clamped
// before packing so that one above 1 cannot spill into its neighbour.
uint32_t packed(float a, float r, float g, float b) {
    return Color{a, r, g, b}.saturate().toUInt32();
}

// The passes after which the fixed-function level adds its reflection pass: those that draw the
// surface whole (the sun's, a dynamic mesh's lights, the shadow receiver's), not the point and spot
// lights added on top of a static one, nor the shadow casters.
bool drawsWholeSurface(MaterialPass pass) {
    return pass != MaterialPass::point && pass != MaterialPass::spot &&
           pass != MaterialPass::caster;
}

Matrix4 transposed(const Matrix4& m) {
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    return t;
}

constexpr float inversePi = std::numbers::inv_pi_v<float>;
constexpr float inverseTwoPi = 0.5f * std::numbers::inv_pi_v<float>;

}  // namespace

GeoDrawState& GeoDrawState::instance() {
    static GeoDrawState state;
    return state;
}

// The file is only borrowed: it has to stay open until reading ends. Without device buffers the
// streams are still recorded with their vertex counts, but hold no vertices.
GeoSrv::GeoSrv(IRender& render, aistream* file, bool deviceBuffers)
    : render_(render),
      file_(file),
      deviceBuffers_(deviceBuffers),
      shared_(std::make_shared<Shared>()) {}

GeoSrv::~GeoSrv() = default;

// The copy uses the same buffers without reading the file again. Techniques and the transparent
// mark are not carried over, so createTechniques must run on the copy before it can draw. The
// reflection kind is copied because it is otherwise found only in createTexture, which the copy
// does not go through.
std::shared_ptr<GeoSrv> GeoSrv::share() const {
    auto copy = std::make_shared<GeoSrv>(render_, nullptr, deviceBuffers_);
    copy->shared_ = shared_;
    copy->cullMode_ = cullMode_;
    copy->reflectionKind_ = reflectionKind_;
    copy->hasVertexColours_ = hasVertexColours_;
    copy->colourStreams_ = colourStreams_;
    return copy;
}

void GeoSrv::setFolders(const std::string& textures, const std::string& instance) {
    folders() = {textures, instance};
}

// Without a file it reports 0 bytes read, as at the end of one.
int32_t GeoSrv::read(void* buffer, int32_t bytes) { return file_ ? file_->read(buffer, bytes) : 0; }

int32_t GeoSrv::bytesLeft() const { return file_ ? file_->size() - file_->tell() : 0; }

// Plain textures come from the textures folder; light maps and reflections come from the
// instance's folder, as a pair of images at shader model 2. When both folders are the same, a
// reflection gets no image: kind 7 then gives sharedKind 7 and reflectionKind_ 1, kind 8 gives 8
// and 2. The caller owns the handle and gives it back through releaseTexture.
GeoTextureHandle GeoSrv::createTexture(const std::string& name, int32_t kind) {
    ResourceMgr& resources = ResourceMgr::instance();
    const Folders& f = folders();
    auto* handle = new TextureHandle;
    const bool reflection = kind == environmentCubeKind || kind == planarReflectionKind;
    if (kind != 3 && !reflection) {
        handle->main = resources.getImage(f.textures + name, 1);
    } else if (reflection && f.instance == f.textures) {
        handle->sharedKind = kind;
        reflectionKind_ = kind == environmentCubeKind ? 1 : 2;
    } else if (render_.getCapsLevel() == 2) {
        handle->main = resources.getImage(f.instance + "hdr\\" + name + "_rgb", 1);
        handle->luminance = resources.getImage(f.instance + "hdr\\" + name + "_l16", 1);
    } else {
        handle->main = resources.getImage(f.instance + name, 1);
    }
    // A missing image is reported but does not stop the load; the handle is still returned, with
    // an empty image. Shared reflections have no image by design and are not reported.
    if (!handle->main && !handle->sharedKind)
        Base::writeDiagnostic("The mesh texture \"" + name + "\" is not loaded");
    return handle;
}

void GeoSrv::releaseTexture(GeoTextureHandle texture) {
    delete static_cast<TextureHandle*>(texture);
}

// Only the address of the record is kept, so the material must outlive the draws that follow. The
// index selects the techniques, the record supplies textures and colours.
void GeoSrv::setMaterial(int32_t index, const GeoMaterial& material) {
    currentMaterial_ = index;
    currentMaterialRecord_ = &material;
}

// The device's format has the file's bits 1 to 13 moved up by one, with position left at bit 0.
// Position, normal and one texture-coordinate pair, 0x811, become 0x1021. The tangent, bit 14,
// lies outside the moved mask and is added as bit 15 at shader model 2 only.
uint32_t GeoSrv::deviceFormat(uint32_t fileFormat, int32_t capsLevel) {
    // Colours are not copied to the device's vertices.
    const uint32_t kept = fileFormat & ~GeoFormat::colourFields;
    uint32_t format = (kept & GeoFormat::position) | (kept & 0x3ffe) << 1;
    if (capsLevel == 2 && (kept & GeoFormat::tangent)) format |= 1u << 15;
    // Drops the weight count and the index word together. createVertexBuffer leaves out the same
    // bytes under the same condition; if the two differed, every later attribute would be read
    // from the wrong offset.
    if (capsLevel == 0 && (kept & GeoFormat::blendIndex)) format &= ~0x1cu;
    return format;
}

// Interleaves the positions with the kept attributes of the stream data, which must hold count
// times the layout's stride bytes. The stream is recorded even when no buffer could be made or
// locked, so handles and vertex counts stay right without a device.
int32_t GeoSrv::createVertexBuffer(uint32_t format, const Vector3* positions, const uint8_t* data,
                                   int32_t count) {
    const int32_t caps = render_.getCapsLevel();
    const uint32_t device = deviceFormat(format, caps);
    const GeoVertexLayout layout(format);
    Stream stream;
    stream.deviceFormat = device;
    stream.vertexCount = count;
    if (deviceBuffers_) stream.vertices.reset(render_.createVertexBuffer(count, device, false));
    auto* out = stream.vertices ? static_cast<uint8_t*>(stream.vertices->lock()) : nullptr;
    if (out) {
        const bool blend = caps != 0 || !(format & GeoFormat::blendIndex);
        const auto copy = [&out](const void* from, int32_t bytes) {
            std::memcpy(out, from, size_t(bytes));
            out += bytes;
        };
        // The order of the copies is the order of the device format's attributes, and their sizes
        // must add up to the buffer's stride. A normal and one pair take 12 + 12 + 8 = 32 bytes.
        // File colours are skipped over in the source, since its stride still counts them.
        for (int32_t v = 0; v < count; ++v) {
            const uint8_t* vertex = data + size_t(v) * size_t(layout.stride);
            copy(&positions[v], 12);
            if (blend && layout.weights >= 0) copy(vertex + layout.weights, 4 * layout.weightCount);
            if (blend && layout.blendIndex >= 0) copy(vertex + layout.blendIndex, 4);
            if (layout.normal >= 0) copy(vertex + layout.normal, 12);
            if (layout.uvs >= 0) copy(vertex + layout.uvs, 8 * layout.uvPairCount);
            if (caps == 2 && layout.tangent >= 0) copy(vertex + layout.tangent, 16);
        }
        stream.vertices->unlock();
    }
    shared_->streams.push_back(std::move(stream));
    return int32_t(shared_->streams.size()) - 1;
}

// The entry is emptied, not erased, because handles are indices and erasing would shift the later
// ones. Its vertex count drops to 0, which also lowers vertexCount(), and the change shows in all
// services sharing the buffers.
void GeoSrv::releaseVertexBuffer(int32_t stream) {
    if (stream < 0 || size_t(stream) >= shared_->streams.size()) return;
    shared_->streams[size_t(stream)] = {};
}

uint8_t* GeoSrv::lockVertexBuffer(int32_t stream) {
    if (stream < 0 || size_t(stream) >= shared_->streams.size()) return nullptr;
    ResVertex* vertices = shared_->streams[size_t(stream)].vertices.get();
    return vertices ? static_cast<uint8_t*>(vertices->lock()) : nullptr;
}

IGEO_SERVICE::VertexRange GeoSrv::lockVertexRange(int32_t stream, int32_t firstVertex,
                                                  int32_t count) {
    if (stream < 0 || size_t(stream) >= shared_->streams.size()) return {};
    const Stream& s = shared_->streams[size_t(stream)];
    // The sum is made in 64 bits so that a large first vertex and count cannot wrap round and pass
    // the test.
    if (!s.vertices || firstVertex < 0 || count < 0 ||
        int64_t(firstVertex) + count > s.vertices->vertexCount())
        return {};
    VertexRange range;
    range.stride = int32_t(s.vertices->stride());
    // Device format bits 2-3 count the blend weights, bit 4 the index word, bit 5 the normal.
    const uint32_t f = s.deviceFormat;
    // The normal follows the 12 bytes of position, the weights and the index word: with three
    // weights and an index word, format 0x3c, it lies at 12 + 12 + 4 = 28.
    if (f & 0x20) range.normal = 12 + 4 * int32_t((f >> 2) & 3) + 4 * int32_t((f >> 4) & 1);
    range.first = static_cast<uint8_t*>(s.vertices->lockRange(
        size_t(firstVertex) * size_t(range.stride), size_t(count) * size_t(range.stride)));
    if (!range.first) return {};
    return range;
}

void GeoSrv::unlockVertexBuffer(int32_t stream) {
    if (stream < 0 || size_t(stream) >= shared_->streams.size()) return;
    if (ResVertex* vertices = shared_->streams[size_t(stream)].vertices.get()) vertices->unlock();
}

// The shared block owns the buffer; the handle is a bare pointer, good until releaseIndexBuffer.
// It is null when the service makes no device buffers, and the other index calls accept that.
GeoIndexBuffer GeoSrv::createIndexBuffer(int32_t count) {
    if (!deviceBuffers_) return nullptr;
    shared_->indexBuffers.emplace_back(render_.createIndexBuffer(count, false));
    return shared_->indexBuffers.back().get();
}

// Indices are 16 bits wide, so they count from the base vertex given to draw and not from the
// start of the mesh.
uint16_t* GeoSrv::lockIndexBuffer(GeoIndexBuffer buffer) {
    return buffer ? static_cast<uint16_t*>(static_cast<ResIndex*>(buffer)->lock()) : nullptr;
}

void GeoSrv::unlockIndexBuffer(GeoIndexBuffer buffer) {
    if (buffer) static_cast<ResIndex*>(buffer)->unlock();
}

void GeoSrv::releaseIndexBuffer(GeoIndexBuffer buffer) {
    std::erase_if(shared_->indexBuffers, [buffer](const auto& b) { return b.get() == buffer; });
    // Without this the next draw would bind the buffer just destroyed.
    if (currentIndexBuffer_ == buffer) currentIndexBuffer_ = nullptr;
}

// One buffer serves all requests and grows at least twofold, so that slowly rising counts do not
// remake it each time: from 600 indices, a request for 700 gives 1200, one for 1500 gives 1500.
// Growing destroys the old buffer, and handles and contents from before go with it.
GeoIndexBuffer GeoSrv::dynamicIndexBuffer(int32_t count) {
    if (!deviceBuffers_) return nullptr;
    std::unique_ptr<ResIndex>& buffer = shared_->dynamicIndices;
    if (!buffer || buffer->indexCount() < count) {
        if (currentIndexBuffer_ == buffer.get()) currentIndexBuffer_ = nullptr;
        const int32_t grown = buffer ? std::max(count, 2 * buffer->indexCount()) : count;
        buffer.reset(render_.createIndexBuffer(grown, true));
    }
    return buffer.get();
}

// Only remembered here; draw does the binding. setVertexBuffer, by contrast, binds at once.
void GeoSrv::setIndexBuffer(GeoIndexBuffer buffer) {
    currentIndexBuffer_ = static_cast<ResIndex*>(buffer);
}

void GeoSrv::setVertexBuffer(int32_t stream) {
    if (stream < 0 || size_t(stream) >= shared_->streams.size()) return;
    const Stream& s = shared_->streams[size_t(stream)];
    if (!s.vertices) return;
    ResVertex* colours = colourBuffer(stream);
    Platform::GraphicsDevice* device = RENDER::instance() ? RENDER::instance()->device() : nullptr;
    if (!colours || !device) {
        s.vertices->bind(0);
        return;
    }
    // Colours lie in a second stream with one entry per vertex in the same order, so the base
    // vertex and indices of a draw fit both. The vertices' own format does not mention that
    // stream; the declaration made in setVertexColours describes the two together.
    s.vertices->bindStream(0);
    colours->bindStream(1);
    device->setVertexDeclaration((*colourStreams_)[size_t(stream)].declaration.get());
}

ResVertex* GeoSrv::colourBuffer(int32_t stream) const {
    if (!colourStreams_ || stream < 0 || size_t(stream) >= colourStreams_->size()) return nullptr;
    return (*colourStreams_)[size_t(stream)].colours.get();
}

// Counts all streams in the order of their handles, which is also the order the colour table must
// follow.
int32_t GeoSrv::vertexCount() const {
    int32_t count = 0;
    for (const Stream& s : shared_->streams) count += s.vertexCount;
    return count;
}

// Splits one table for the whole mesh into a colour buffer per stream. The table must match the
// vertex count exactly, four floats or one packed word per vertex: 3000 vertices need 12000 floats
// or 3000 words. A mismatch throws before anything is changed.
void GeoSrv::setVertexColours(const VertexColourTable& table) {
    const bool floats = !table.floats.empty();
    const int32_t total = vertexCount();
    const size_t colours = floats ? table.floats.size() / 4 : table.packed.size();
    if (colours != size_t(total))
        throw Base::Errors::Simple(
            Base::formatString("%zu vertex colours for %d vertices", colours, total));
    // Set even when there is no device, because createTechniques takes it to mean a static, lit
    // instance whether or not buffers exist.
    hasVertexColours_ = true;
    auto streams = std::make_shared<std::vector<ColourStream>>();
    Platform::GraphicsDevice* device = RENDER::instance() ? RENDER::instance()->device() : nullptr;
    if (!deviceBuffers_ || !device) {
        colourStreams_ = std::move(streams);
        return;
    }
    // A stream of four floats, or of one colour word, as the stream's diffuse colour.
    const uint32_t colourFormat = floats ? 0x80 : 0x40;
    // Stream 1 at offset 0, which must agree with the stream setVertexBuffer binds the colours to.
    const Platform::VertexElement colourElement{1,
                                                0,
                                                floats ? Platform::DeclType::Float4
                                                       : Platform::DeclType::Color,
                                                0,
                                                Platform::DeclUsage::Color,
                                                0};
    size_t first = 0;
    for (const Stream& s : shared_->streams) {
        // An entry is added even for a stream without vertices, since colourStreams_ is indexed by
        // the stream's handle.
        ColourStream& out = streams->emplace_back();
        const size_t count = size_t(s.vertexCount);
        if (s.vertices) {
            // The format is a first-colour field in device form: coding 1 gives 0x20 in the file
            // and 0x40 here, coding 2 gives 0x40 and 0x80. It has no position bit, so the buffer
            // holds nothing but colours.
            out.colours.reset(render_.createVertexBuffer(s.vertexCount, colourFormat, false));
            if (void* bytes = out.colours->lock()) {
                if (floats)
                    std::memcpy(bytes, table.floats.data() + 4 * first, 16 * count);
                else
                    std::memcpy(bytes, table.packed.data() + first, 4 * count);
                out.colours->unlock();
            }
            // A declaration is a plain description: made here, on the loading thread, as the
            // techniques' are.
            uint32_t stride = 0;
            std::vector<Platform::VertexElement> elements =
                Platform::elementsOfFvf(s.vertices->fvf(), stride);
            elements.push_back(colourElement);
            out.declaration = device->createVertexDeclaration(elements);
        }
        // Advances past skipped streams too, or later streams would take the colours of earlier
        // ones.
        first += count;
    }
    // The whole set is replaced, not edited, so a service that shares the old set keeps its own
    // colours.
    colourStreams_ = std::move(streams);
}

// Looks up a technique for each material and pass, then loads it with the material's constants.
// The skinned flag of the first part decides for the whole mesh. A technique that is not found
// leaves an empty entry, and draw then skips that pass.
void GeoSrv::createTechniques(const IGEO& geometry, bool alwaysOpaque) {
    const bool fixedFunction = render_.getCapsLevel() == 0;
    const bool skinned =
        geometry.header().partCount > 0 && (geometry.part(0).flags & GeoPartFlags::skinned);
    const bool dynamic = !hasVertexColours_;
    materialTechs_.assign(geometry.header().materialCount, {});
    for (uint32_t i = 0; i < geometry.header().materialCount; ++i) {
        const GeoMaterial& material = geometry.material(int32_t(i));
        const std::string name = materialTechniqueName(
            material.technique >= 0 ? geometry.name(material.technique) : std::string());
        const TechDefines base = materialDefines(material, skinned, dynamic);
        MaterialTechs& techs = materialTechs_[i];
        for (int32_t p = 0; p < materialPassCount; ++p) {
            const auto pass = MaterialPass(p);
            if (pass == MaterialPass::secondPass) continue;  // fetched with the base
            const TechDefines defines = materialPassDefines(base, pass);
            techs[size_t(p)] = Tech::find(name, &defines);
            Tech* second = nullptr;
            // The second pass exists only at the fixed-function level, where it adds the
            // reflection; its constants are set along with those of the base pass.
            if (pass == MaterialPass::base && fixedFunction) {
                const TechDefines secondDefines =
                    materialPassDefines(base, MaterialPass::secondPass);
                techs[size_t(MaterialPass::secondPass)] = Tech::find(name, &secondDefines);
                second = techs[size_t(MaterialPass::secondPass)].get();
            }
            if (techs[size_t(p)])
                bindMaterialConstants(*techs[size_t(p)], second, material, dynamic);
        }
        // A refractive material does not make the mesh transparent, however low its opacity.
        // Otherwise one translucent material is enough to mark the whole mesh, unless the caller
        // asks for it to count as opaque.
        const bool refractive = material.flags & GeoMaterialFlags::refractive;
        const bool translucent =
            material.opacity < 1.0f || GeoMaterialFlags::alphaMode(material.flags) == 1;
        if (!refractive && translucent && !alwaysOpaque) transparent_ = true;
    }
    // draw picks from these by position: 0 for none, 1 for clockwise, 2 for counter-clockwise.
    cullTechs_[0] = Tech::find("cullNone");
    cullTechs_[1] = Tech::find("cullCW");
    cullTechs_[2] = Tech::find("cullCCW");
}

void GeoSrv::bindMaterialConstants(ITech& technique, ITech* secondPass, const GeoMaterial& material,
                                   bool dynamic) const {
    const int32_t caps = render_.getCapsLevel();
    const auto& d = material.diffuse;
    if (caps == 0) {
        technique.setInt("opacDiffColor", int32_t(packed(material.opacity, d[0], d[1], d[2])));
        // Rounded to a step of 1/255 so that packing meets an exact byte value: 0.5 becomes
        // 128/255.
        const float r = std::round(material.reflectivity * 255.0f) / 255.0f;
        (secondPass ? *secondPass : technique)
            .setInt("reflectivity", int32_t(packed(1.0f, r, r, r)));
    } else {
        const auto& e = material.emissionColour;
        technique.setVector4("diffColor", 1.0f, d[0], d[1], d[2]);
        technique.setFloat("opacity", material.opacity);
        technique.setFloat("reflectivity", material.reflectivity);
        // The factor (n + 2) / 2π keeps the energy of a cosine lobe steady as its power n changes,
        // so a sharper lobe is also brighter. Power 0 and emission 1 give about 0.318. specularL
        // below is scaled the same way.
        technique.setFloat("emission",
                           (material.emissionCosPower + 2) * material.emission * inverseTwoPi);
        technique.setVector4("emitColor", 1.0f, e[0], e[1], e[2]);
        technique.setFloat("emitCosPower", material.emissionCosPower);
    }
    const auto& s = material.specular;
    technique.setFloat("bumpScale", material.bumpScale);
    // Division by π is the usual scale of a Lambertian surface, which keeps it from reflecting
    // more light than it receives.
    technique.setFloat("diffuse", material.diffuseFactor * inversePi);
    technique.setFloat("diffuseVS", material.diffuseFactor * inversePi);
    technique.setFloat("specCosPower", material.specularPower);
    technique.setVector4("specColor", 1.0f, s[0], s[1], s[2]);
    technique.setFloat("specular", material.specularFactor);
    technique.setFloat("specularL",
                       (material.specularPower + 2) * material.specularFactor * inverseTwoPi);
    const bool translucent =
        material.opacity < 1.0f || GeoMaterialFlags::alphaMode(material.flags) == 1;
    // Inverts the Fresnel reflectance at normal incidence to get the ratio of refractive indices.
    // Reflectivity 0.04 has the root 0.2 and gives 0.8 / 1.2 = 0.667, the ratio from air into
    // glass of index 1.5. At reflectivity 1 the ratio would be 0, so that case is left out.
    if (material.reflectivity < 1.0f && translucent) {
        const float root = std::sqrt(material.reflectivity);
        technique.setFloat("refractionId", (1 - root) / (1 + root));
    }
    // Binds the textures that stay the same between draws; a shared reflection is left for draw to
    // bind.
    bindSlotTextures(technique, secondPass, material, dynamic, false);
}

// With perDraw, only what changes between draws is bound again: the textures whose image has
// several frames, and the scene's shared reflection, which is drawn anew each frame.
void GeoSrv::bindSlotTextures(ITech& technique, ITech* secondPass, const GeoMaterial& material,
                              bool dynamic, bool perDraw) const {
    using Slot = GeoMaterial::Slot;
    const int32_t caps = render_.getCapsLevel();
    const auto bind = [perDraw](ITech& on, const char* name, const Base::RCRef<ResImage>& image) {
        if (!perDraw || animated(image)) on.setTexture(name, textureOf(image));
    };
    if (const TextureHandle* base = handleOf(material, Slot::base)) {
        bind(technique, "tBase", base->main);
        // The reflection pass needs the base texture too when the material uses alpha, as its
        // transparency comes from there.
        if (caps == 0 && secondPass && GeoMaterialFlags::alphaMode(material.flags) != 0)
            bind(*secondPass, "tBase", base->main);
    }
    if (const TextureHandle* add = handleOf(material, Slot::additive))
        bind(technique, "tAdd", add->main);
    if (const TextureHandle* bump = handleOf(material, Slot::bump))
        bind(technique, "tBump", bump->main);
    if (const TextureHandle* specular = handleOf(material, Slot::specularMap))
        bind(caps == 0 && secondPass ? *secondPass : technique, "tSpec", specular->main);
    if (const TextureHandle* light = handleOf(material, Slot::lightMap)) {
        bind(technique, "tLightmap_rgb", light->main);
        if (caps == 2) bind(technique, "tLightmap_l16", light->luminance);
    }
    const TextureHandle* env = handleOf(material, Slot::reflection);
    // The shared target can be replaced at any time, so it is never bound at load, only just
    // before a draw.
    if (env && env->sharedKind) {
        if (perDraw)
            (caps == 0 && secondPass ? *secondPass : technique)
                .setTexture("tEnvMap_rgb", sharedReflection(*env));
    } else if (env && !dynamic) {
        // The mesh's own reflection images are used only with vertex colours. Shader model 2 takes
        // colour and luminance apart, the fixed-function level takes one image in its second pass,
        // and the level between binds none.
        if (caps == 0 && secondPass) bind(*secondPass, "tEnvMap_rgb", env->main);
        if (caps == 2) {
            bind(technique, "tEnvMap_rgb", env->main);
            bind(technique, "tEnvMap_l16", env->luminance);
        }
    }
}

// Draws a run of triangles of the selected material for the pass that is under way. drawCount
// counts the calls, even those that find no technique; triangleCount counts only what was drawn.
void GeoSrv::draw(const GeoPart& part, int32_t baseVertex, int32_t vertexCount,
                  int32_t firstTriangle, int32_t triangleCount) {
    GeoDrawState& state = GeoDrawState::instance();
    if (currentIndexBuffer_) currentIndexBuffer_->bind();
    ++state.drawCount;
    if (currentMaterial_ < 0 || size_t(currentMaterial_) >= materialTechs_.size()) return;
    const MaterialTechs& techs = materialTechs_[size_t(currentMaterial_)];
    // Later tests win: a light pass goes before shadow casting, and casting before receiving.
    // Light passes map by position, 1 to MaterialPass::direct and 2 to the next, so both
    // enumerations must keep the same order.
    MaterialPass pass = MaterialPass::base;
    if (state.shadowTexture) pass = MaterialPass::receiver;
    if (state.shadowCasting) pass = MaterialPass::caster;
    if (state.lightPass >= GeoDrawState::direct && state.lightPass <= GeoDrawState::environment)
        pass = MaterialPass(int32_t(MaterialPass::direct) + state.lightPass - 1);
    Tech* technique = techs[size_t(pass)].get();
    if (!technique) return;
    if (pass == MaterialPass::receiver) technique->setTexture("tShadow", state.shadowTexture.get());

    const int32_t caps = render_.getCapsLevel();
    if ((part.flags & GeoPartFlags::skinned) && caps > 0 && !state.jointPalette.empty()) {
        // Vertices name joints by the part's 32 local slots, so the palette is gathered per part:
        // if joints[2] is 17, slot 2 gets palette matrix 17, transposed. A slot whose joint lies
        // outside the palette keeps the default matrix.
        std::array<Matrix4, Agm::jointSlots> joints{};
        for (size_t j = 0; j < joints.size(); ++j) {
            const int32_t joint = part.joints[j];
            if (joint >= 0 && size_t(joint) < state.jointPalette.size())
                joints[j] = transposed(state.jointPalette[size_t(joint)]);
        }
        technique->setData("joint", joints.data(), uint32_t(sizeof joints));
    }
    if (currentMaterialRecord_) {
        bindSlotTextures(*technique, techs[size_t(MaterialPass::secondPass)].get(),
                         *currentMaterialRecord_, !hasVertexColours_, true);
        // Without vertex colours the fixed-function level has no stored lighting for the mesh, so
        // its colour is worked out again for each draw.
        if (caps == 0 && !hasVertexColours_)
            setFixedFunctionColour(*technique, *currentMaterialRecord_);
    }

    // Textures, joints and colours have to be set by now. The cull technique is applied
    // afterwards, so its setting is the one in force for the draw.
    technique->apply(0, false);
    Tech* cull = cullTechs_[0].get();
    if ((part.flags & GeoPartFlags::singleSided) && cullMode_ != cullNone)
        cull = cullTechs_[cullMode_ == cullCounterClockwise ? 2 : 1].get();
    if (cull) cull->apply(0, false);
    if (caps < 2 && currentMaterialRecord_) setDeviceMaterial(*currentMaterialRecord_);
    // The start is counted in indices, three to a triangle: first triangle 100 starts at index
    // 300.
    render_.drawIndexed(0, baseVertex, uint32_t(3 * firstTriangle), uint32_t(triangleCount),
                        uint32_t(vertexCount));
    state.triangleCount += triangleCount;
    // Null above the fixed-function level, where no second pass is fetched. It draws the same
    // triangles again with the same culling, over the surface just drawn.
    Tech* second = techs[size_t(MaterialPass::secondPass)].get();
    if (drawsWholeSurface(pass) && second && currentMaterialRecord_ &&
        hasReflectionPass(*currentMaterialRecord_))
        drawReflectionPass(*second, cull, *currentMaterialRecord_, baseVertex, vertexCount,
                           firstTriangle, triangleCount);
}
