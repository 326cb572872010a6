#pragma once

#include "core/base/Matrix4.h"
#include "core/base/RCObject.h"
#include "core/res/ResourceTypes.h"
#include "render/IGEO_SERVICE.h"
#include "render/MaterialDefines.h"
#include "render/VertexColours.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

class IGEO;
class IRender;
class IResTexture;
class ITech;
class ResIndex;
class ResVertex;
class Tech;
class aistream;

namespace Platform {
class VertexDeclaration;
}

// The techniques one material is drawn with, indexed by MaterialPass; null where the pack has no
// such variant (its draws are skipped).
using MaterialTechs = std::array<Base::RCRef<Tech>, materialPassCount>;

// What one draw of the mesh code depends on beyond the mesh: set by the drawing node around its
// draws, on the main thread.
struct GeoDrawState {
    enum LightPass { none, direct, point, spot, environment };

    int32_t lightPass = none;
    bool shadowCasting = false;
    Base::RCRef<IResTexture> shadowTexture;  // "tShadow" of the current shadow pass
    std::span<const Matrix4> jointPalette;
    int32_t drawCount = 0;
    int32_t triangleCount = 0;

    static GeoDrawState& instance();
};

// The render service of one loaded mesh: device buffers and images for the geometry, and the
// techniques and constants of its materials. Several instances of one mesh share its geometry and
// its device buffers; each has its own techniques.
class GeoSrv : public IGEO_SERVICE {
public:
    // Cull modes set by the drawing node.
    enum CullMode { cullNone = 0, cullCounterClockwise = 1, cullClockwise = 2 };

    // Without deviceBuffers the geometry gets no vertex or index buffers (no render device:
    // a mesh read for its shape only).
    GeoSrv(IRender& render, aistream* file, bool deviceBuffers = true);
    ~GeoSrv() override;
    GeoSrv(const GeoSrv&) = delete;
    GeoSrv& operator=(const GeoSrv&) = delete;

    // The mesh file is read: nothing more comes from it.
    void detachFile() { file_ = nullptr; }

    int32_t read(void* buffer, int32_t bytes) override;
    int32_t bytesLeft() const override;
    GeoTextureHandle createTexture(const std::string& name, int32_t kind) override;
    void releaseTexture(GeoTextureHandle texture) override;
    void setMaterial(int32_t index, const GeoMaterial& material) override;
    int32_t createVertexBuffer(uint32_t format, const Vector3* positions, const uint8_t* data,
                               int32_t count) override;
    void releaseVertexBuffer(int32_t stream) override;
    uint8_t* lockVertexBuffer(int32_t stream) override;
    // In the device's layout (createVertexBuffer): blend data dropped at the fixed-function level,
    // no colours, the tangent only at shader model 2.
    VertexRange lockVertexRange(int32_t stream, int32_t firstVertex, int32_t count) override;
    void unlockVertexBuffer(int32_t stream) override;
    GeoIndexBuffer createIndexBuffer(int32_t count) override;
    uint16_t* lockIndexBuffer(GeoIndexBuffer buffer) override;
    void unlockIndexBuffer(GeoIndexBuffer buffer) override;
    void releaseIndexBuffer(GeoIndexBuffer buffer) override;
    void setIndexBuffer(GeoIndexBuffer buffer) override;
    // The one index buffer that the projected draws of the mesh's instances refill: at least
    // count indices, grown when a draw needs more. Null without device buffers.
    GeoIndexBuffer dynamicIndexBuffer(int32_t count);
    void setVertexBuffer(int32_t stream) override;
    void draw(const GeoPart& part, int32_t baseVertex, int32_t vertexCount, int32_t firstTriangle,
              int32_t triangleCount) override;

    // The device vertex format of a stream of that file format at that caps level.
    static uint32_t deviceFormat(uint32_t fileFormat, int32_t capsLevel);

    // Fetches every material's techniques and binds their constants, then the cull techniques.
    // An alwaysOpaque mesh is drawn with the opaque elements whatever its materials.
    void createTechniques(const IGEO& geometry, bool alwaysOpaque = false);
    const std::vector<MaterialTechs>& materialTechs() const { return materialTechs_; }

    // The instance's baked colours, one per vertex of the streams made so far, stream after
    // stream; drawn from device stream 1. Materials then take the "DYNAMIC" "NO" techniques:
    // set the colours before createTechniques.
    void setVertexColours(const VertexColourTable& colours);
    bool hasVertexColours() const { return hasVertexColours_; }
    // The colour buffer of a stream; null without colours or device buffers.
    ResVertex* colourBuffer(int32_t stream) const;
    // The vertices of the streams made so far.
    int32_t vertexCount() const;

    int32_t reflectionKind() const { return reflectionKind_; }
    bool isTransparent() const { return transparent_; }
    void setCullMode(int32_t mode) { cullMode_ = mode; }
    int32_t cullMode() const { return cullMode_; }

    // The textures folder of the loads in progress (meshes are loaded one at a time).
    static void setFolders(const std::string& textures, const std::string& instance);

    // The service shares the device buffers of this one.
    std::shared_ptr<GeoSrv> share() const;

private:
    struct Stream {
        std::unique_ptr<ResVertex> vertices;
        uint32_t deviceFormat = 0;
        int32_t vertexCount = 0;
    };
    // One instance's colour buffer for a stream, with the declaration that reads the stream's
    // own vertices from device stream 0 and the colours from stream 1.
    struct ColourStream {
        std::unique_ptr<ResVertex> colours;
        std::unique_ptr<Platform::VertexDeclaration> declaration;
    };
    // What the instances of one mesh share.
    struct Shared {
        std::vector<Stream> streams;
        std::vector<std::unique_ptr<ResIndex>> indexBuffers;
        std::unique_ptr<ResIndex> dynamicIndices;
    };

    void bindMaterialConstants(ITech& technique, ITech* secondPass, const GeoMaterial& material,
                               bool dynamic) const;
    void bindSlotTextures(ITech& technique, ITech* secondPass, const GeoMaterial& material,
                          bool dynamic, bool perDraw) const;
    // The device material of the levels below shader model 2, whose device lights the meshes,
    // and the fixed-function level's second pass.
    void setDeviceMaterial(const GeoMaterial& material) const;
    // The fixed-function level's "opacDiffColor" of one draw of a mesh without vertex colours.
    void setFixedFunctionColour(ITech& technique, const GeoMaterial& material) const;
    bool hasReflectionPass(const GeoMaterial& material) const;
    void drawReflectionPass(Tech& secondPass, Tech* cull, const GeoMaterial& material,
                            int32_t baseVertex, int32_t vertexCount, int32_t firstTriangle,
                            int32_t triangleCount);

    IRender& render_;
    aistream* file_;
    bool deviceBuffers_;
    int32_t reflectionKind_ = 0;
    bool transparent_ = false;
    std::vector<MaterialTechs> materialTechs_;
    Base::RCRef<Tech> cullTechs_[3];  // none, clockwise, counter-clockwise
    int32_t cullMode_ = cullNone;
    std::shared_ptr<Shared> shared_;
    ResIndex* currentIndexBuffer_ = nullptr;
    int32_t currentMaterial_ = -1;
    const GeoMaterial* currentMaterialRecord_ = nullptr;
    bool hasVertexColours_ = false;
    // Shared with the instances made by share(), until they set their own.
    std::shared_ptr<const std::vector<ColourStream>> colourStreams_;
};

// Meshes are loaded through this on behalf of the geometry resources.
class GeoLoader {
public:
    static GeoLoader& instance();

    // Loads the mesh named name (".agm" under the resource path) with its textures from the
    // textures folder; with a source, shares its geometry. With an instance, the instance's vertex
    // colours are the image "<mesh's folder><instance>\<colour name>_vrtdiff" ("...\HDR\<colour
    // name>_vrtdiff" at shader model 2); without the image the mesh draws without them. service
    // receives the new service. Throws Base::Errors::Simple naming the mesh when it cannot be
    // read or its colours do not fit it.
    std::shared_ptr<IGEO> loadMesh(const std::string& texturesFolder, const std::string& instance,
                                   const std::string& name, const std::string& colourName,
                                   const ResGeo* source, std::shared_ptr<GeoSrv>& service);
};
