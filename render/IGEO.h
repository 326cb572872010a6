#pragma once

#include "core/base/Matrix4.h"
#include "render/GeoRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IGEO_SERVICE;

// A point of a segment cast; casts run in double precision.
struct GeoPoint {
    double x = 0, y = 0, z = 0;
};

// Where the last segment cast hit: barycentric u and v along the triangle's edges from its
// first corner, its part, its index within the part and its corners; all -1 without a hit.
struct GeoRayHit {
    float u = -1, v = -1;
    int32_t part = -1;
    int32_t triangle = -1;
    std::array<int32_t, 3> vertices{-1, -1, -1};
};

// Vertex colours for attribute records: one packed word or four floats per global vertex, used
// as a stream's first colour field says.
struct GeoColourTable {
    std::span<const uint32_t> packed;
    std::span<const float> floats;
};

// Receives a triangle query's polygons (three floats per corner, format 1) or attribute records
// (three corners, the merged format); false ends the query.
using GeoTriangleCallback =
    std::function<bool(const float* vertices, int32_t count, uint32_t format)>;

// Visits a query-tree node with its plane and answers the children to walk: 1 the child on the
// non-negative side, 2 the other; the first is walked completely before the second.
using GeoTreeVisitor = std::function<uint32_t(const GeoPlane& plane, int32_t node)>;

// A loaded mesh: names, texture references, materials, parts, vertex streams, positions and
// triangles; its draws and the queries of collision, decals and lighting.
class IGEO {
public:
    static constexpr uint32_t visitNonNegative = 1;
    static constexpr uint32_t visitNegative = 2;

    virtual ~IGEO() = default;

    // The service's vertex buffer of a stream.
    virtual int32_t streamHandle(int32_t stream) const = 0;
    virtual GeoIndexBuffer indexBuffer() const = 0;
    // The index of the name equal to text, -1 none.
    virtual int32_t findName(std::string_view text) const = 0;
    virtual const std::string& name(int32_t index) const = 0;
    virtual const AgmHeader& header() const = 0;
    // Searches from start for a material whose first (firstKey) or second key is key; -1 none.
    virtual int32_t findMaterial(int32_t start, int32_t key, bool firstKey) const = 0;
    virtual const GeoMaterial& material(int32_t index) const = 0;
    virtual void setMaterial(int32_t index, const GeoMaterial& material) = 0;
    // Searches from start for a texture reference of that name index; -1 none.
    virtual int32_t findTextureRef(int32_t start, int32_t name) const = 0;
    virtual GeoTextureHandle textureHandle(int32_t reference) const = 0;
    virtual int32_t textureName(int32_t reference) const = 0;
    // Searches from start for a part whose first (firstKey) or second key is key; -1 none.
    virtual int32_t findPart(int32_t start, int32_t key, bool firstKey) const = 0;
    virtual const GeoPart& part(int32_t index) const = 0;
    virtual void setPart(int32_t index, const GeoPart& part) = 0;
    // How many times a material or a part was set: what was drawn of the mesh is drawn the same
    // while it stays.
    virtual uint32_t editCount() const = 0;

    // Draws the drawn parts whose spheres are not wholly behind a plane (skinned on the
    // processor when a palette is given), then the draw tree nearest the eye first.
    virtual void drawParts(std::span<const GeoPlane> planes, std::span<const Matrix4> palette,
                           const Vector3& eye) = 0;
    // Draws a triangle range as a part with that flag word.
    virtual void drawRange(GeoIndexBuffer indices, int32_t material, uint32_t flags,
                           int32_t baseVertex, int32_t vertexCount, int32_t stream,
                           int32_t firstTriangle, int32_t triangleCount) = 0;
    // Three 16-bit indices per listed triangle, relative to the stream's first vertex plus base.
    virtual void trianglesToIndices(int32_t stream, int32_t base,
                                    std::span<const int32_t> triangles,
                                    std::span<uint16_t> out) const = 0;

    // The fraction along the segment of the nearest triangle hit, or the no-hit value.
    virtual double rayCast(const GeoPoint& from, const GeoPoint& to) const = 0;
    // Gathers the triangles that meet the sphere and survive clipping by the planes (each keeps
    // its negative side); without a callback answers whether there is one.
    virtual bool queryTriangles(const Vector3& centre, float radius,
                                std::span<const GeoPlane> planes, const GeoColourTable& colours,
                                std::span<const uint32_t> formats,
                                const GeoTriangleCallback& callback, bool withAttributes) = 0;
    // The last hit of a cast or query; false without one.
    virtual bool rayTriangle(GeoRayHit& hit) const = 0;
    // A triangle's corners; returns the part that holds it, -1 none.
    virtual int32_t triangle(int32_t index, std::array<int32_t, 3>& corners) const = 0;
    virtual const Vector3& position(int32_t vertex) const = 0;
    // A vertex's data in its stream, with the stream's format.
    virtual const uint8_t* vertexData(int32_t vertex, uint32_t& format) const = 0;
    // Walks the query tree with the visitor; newQuery starts a new stamp first, so that
    // nodeTriangles hands out each triangle once. False without a tree.
    virtual bool walkTree(const GeoTreeVisitor& visitor, bool newQuery) = 0;
    // Appends the node's triangles not yet handed out in this query; returns how many.
    virtual int32_t nodeTriangles(int32_t node, std::vector<int32_t>& out) = 0;

    virtual IGEO_SERVICE* service() const = 0;
    virtual void setService(IGEO_SERVICE* service) = 0;
};
