#pragma once

#include "physics/LevelGeometry.h"
#include "render/IGEO.h"
#include "render/QueryTree.h"

#include <cstdint>
#include <string>
#include <vector>

class aistream;

// An ".agm" mesh read into memory through its service. The file is read and checked whole before
// anything is created through the service, so a refused file leaves nothing behind. Queries keep
// their stamps and clip buffers per mesh: meshes loaded on the loader thread never share them
// with queries on the main thread.
class RGEO : public IGEO, public LevelGeometry {
public:
    // Reads the mesh, then creates its vertex buffers, textures and index buffer through the
    // service. noHit is what a cast that hits nothing returns. Throws Base::Errors::Simple, saying
    // what is wrong, for a file of another version or one whose counts, indices or ranges do not
    // hold.
    RGEO(IGEO_SERVICE& service, double noHit);
    ~RGEO() override;
    RGEO(const RGEO&) = delete;
    RGEO& operator=(const RGEO&) = delete;

    int32_t streamHandle(int32_t stream) const override;
    GeoIndexBuffer indexBuffer() const override { return indexBuffer_; }
    int32_t findName(std::string_view text) const override;
    const std::string& name(int32_t index) const override;
    const AgmHeader& header() const override { return header_; }
    int32_t findMaterial(int32_t start, int32_t key, bool firstKey) const override;
    const GeoMaterial& material(int32_t index) const override;
    void setMaterial(int32_t index, const GeoMaterial& material) override;
    int32_t findTextureRef(int32_t start, int32_t name) const override;
    GeoTextureHandle textureHandle(int32_t reference) const override;
    int32_t textureName(int32_t reference) const override;
    int32_t findPart(int32_t start, int32_t key, bool firstKey) const override;
    const GeoPart& part(int32_t index) const override;
    void setPart(int32_t index, const GeoPart& part) override;
    uint32_t editCount() const override { return edits_; }

    void drawParts(std::span<const GeoPlane> planes, std::span<const Matrix4> palette,
                   const Vector3& eye) override;
    void drawRange(GeoIndexBuffer indices, int32_t material, uint32_t flags, int32_t baseVertex,
                   int32_t vertexCount, int32_t stream, int32_t firstTriangle,
                   int32_t triangleCount) override;
    void trianglesToIndices(int32_t stream, int32_t base, std::span<const int32_t> triangles,
                            std::span<uint16_t> out) const override;

    double rayCast(const GeoPoint& from, const GeoPoint& to) const override;
    bool queryTriangles(const Vector3& centre, float radius, std::span<const GeoPlane> planes,
                        const GeoColourTable& colours, std::span<const uint32_t> formats,
                        const GeoTriangleCallback& callback, bool withAttributes) override;
    bool rayTriangle(GeoRayHit& hit) const override;
    int32_t triangle(int32_t index, std::array<int32_t, 3>& corners) const override;
    const Vector3& position(int32_t vertex) const override;
    const uint8_t* vertexData(int32_t vertex, uint32_t& format) const override;
    bool walkTree(const GeoTreeVisitor& visitor, bool newQuery) override;
    // Answers IGEO and LevelGeometry alike.
    int32_t nodeTriangles(int32_t node, std::vector<int32_t>& out) override;

    IGEO_SERVICE* service() const override { return service_; }
    void setService(IGEO_SERVICE* service) override { service_ = service; }

    // What collision asks of a level's mesh, beside the node triangles above.
    void getBounds(Vector3& centre, Vector3& size) const override;
    float rayCast(const Vector3& from, const Vector3& to) const override;
    bool walkTree(TreeVisitor visitor, void* context, bool newQuery) override;
    bool nodeTrianglesMeet(int32_t node, const Vector3& low, const Vector3& high) const override;
    int32_t triangleCorners(int32_t triangle, Vector3 corners[3]) const override;
    const std::string& partMaterialName(int32_t part) const override;

private:
    // Loading (RGEO.cpp).
    void read(aistream& in);
    void readHeader(aistream& in);
    void readNames(aistream& in);
    void readTextureRefs(aistream& in);
    void readMaterials(aistream& in);
    void readParts(aistream& in);
    void readStreams(aistream& in);
    void readDrawTree(aistream& in);
    void checkParts();
    void checkDrawTree() const;
    void createResources();
    void releaseResources();

    // Drawing (RGEODraw.cpp).
    void drawTree(const Vector3& eye);
    void usePart(int32_t part);
    void skin(const GeoPart& part, std::span<const Matrix4> palette);

    // Queries (RGEOQueries.cpp).
    std::array<int32_t, 3> corners(int32_t triangle) const {
        const uint8_t* bytes = triangles_.data() + size_t(triangle) * Agm::triangleBytes;
        return {int32_t(Agm::loadUInt24(bytes)), int32_t(Agm::loadUInt24(bytes + 3)),
                int32_t(Agm::loadUInt24(bytes + 6))};
    }
    bool hitNodeTriangles(int32_t unit, double t, int32_t& hit) const;
    // The walk of both walkTree forms: false without a tree; then visit(plane, node) answers
    // the children to walk.
    bool beginWalk(bool newQuery);
    template <class Visit>
    void walk(const Visit& visit);
    void advanceStamp();
    bool meetsSphere(int32_t triangle, const Vector3& centre, float radius) const;
    // The triangle clipped by the planes; false when fewer than three corners remain.
    bool clip(int32_t triangle, std::span<const GeoPlane> planes);
    uint32_t attributeRecords(int32_t triangle, const GeoColourTable& colours,
                              std::span<const uint32_t> formats);
    // The stream that holds a global vertex, -1 none.
    int32_t streamOf(int32_t vertex) const;

    IGEO_SERVICE* service_;
    double noHit_;

    AgmHeader header_;
    std::vector<std::string> names_;
    std::vector<GeoTextureRef> textureRefs_;
    std::vector<GeoMaterial> materials_;
    std::vector<GeoPart> parts_;
    uint32_t edits_ = 0;
    std::vector<uint8_t> triangles_;  // 9 bytes each: three 24-bit vertex indices
    std::vector<int32_t> triangleParts_;
    std::vector<GeoStream> streams_;
    std::vector<Vector3> positions_;
    std::vector<DrawTreeNode> drawTree_;
    QueryTree queryTree_;
    GeoIndexBuffer indexBuffer_ = nullptr;
    int32_t texturesCreated_ = 0;

    // A cell of a cast still to walk: the node, the segment's interval in it and, when the node's
    // parent holds triangles, that parent and the fraction where the segment crosses its plane.
    struct CastStep {
        int32_t unit;
        double t0, t1;
        int32_t planeUnit;
        double crossing;
    };

    // The last cast (its segment and fraction) and the triangle of the last cast or query.
    mutable GeoPoint castFrom_, castTo_;
    mutable double castFraction_ = 0;
    mutable int32_t lastHit_ = -1;

    // A triangle is handed out once per query: its stamp then equals the query's.
    std::vector<uint8_t> stamps_;
    uint8_t stamp_ = 0;

    // Scratch of the draws and queries, kept between calls.
    std::vector<int32_t> pending_;
    mutable std::vector<CastStep> castSteps_;
    int32_t currentPart_ = -1;
    std::array<std::vector<Vector3>, 2> clipped_;
    int32_t clippedIndex_ = 0;
    std::vector<float> records_;
    std::vector<Vector3> skinned_;
};
