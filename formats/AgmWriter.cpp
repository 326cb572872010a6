/*
 * Turns a mesh description into the bytes of a model file in two phases. The first gathers: names
 * go into one shared table, the streams' vertices into one global numbering, parts are split to
 * fit 16-bit indices, and bounds and the optional query tree are worked out. The second writes the
 * header and then the blocks it counts. The order matters because the header holds totals known
 * only after gathering, and because the checks on the description then throw before a byte is
 * written.
 */
#include "formats/AgmWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"
#include "formats/QueryTreeBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace Formats {

namespace {

using Base::formatString;
using Base::Errors::Simple;

// A 16-bit index counts from 0 to 65535, so a part's highest and lowest vertex may differ by 65535
// at most.
constexpr uint32_t maxPartVertices = 65536;

// Gives each distinct name one index, in order of first use. Adding "a", "b", "a" returns 0, 1, 0
// and leaves two names. An index stays valid as more names come in, since names_ only grows at its
// end.
class NameTable {
public:
    int32_t add(const std::string& name) {
        // The size serves as the new index only when the name is inserted; for a known name
        // emplace changes nothing and found points to the earlier entry.
        auto [found, added] = indices_.emplace(name, int32_t(names_.size()));
        if (added) names_.push_back(name);
        return found->second;
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::map<std::string, int32_t> indices_;
    std::vector<std::string> names_;
};

// An axis-aligned box grown point by point. It starts inside out, so the first point replaces both
// corners. The empty flag keeps those starting limits out of the results: with no point, centre
// and size give a default vector rather than an overflowing difference.
struct Bounds {
    Vector3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Vector3 high{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max()};
    bool empty = true;

    void add(const Vector3& p) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        empty = false;
    }
    Vector3 centre() const { return empty ? Vector3{} : (low + high) * 0.5f; }
    Vector3 size() const { return empty ? Vector3{} : high - low; }
};

// A radius that holds every point however it rounds.
float enclosingRadius(const Vector3& centre, const std::vector<Vector3>& points) {
    // Distances are summed in double, but narrowing the largest to float may round it down and
    // leave a point outside. The step to the next float up makes good for that; even points lying
    // exactly on the centre therefore get a tiny radius above 0.
    double largest = 0;
    for (const Vector3& p : points) {
        const double dx = double(p.x) - centre.x, dy = double(p.y) - centre.y,
                     dz = double(p.z) - centre.z;
        largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return std::nextafter(float(largest), std::numeric_limits<float>::max());
}

// Parts as written: each within 16-bit indices of its own first vertex.
struct WrittenPart {
    GeoPart values;
    std::vector<std::array<uint32_t, 3>> triangles;  // stream indices
};

// Splits greedily in triangle order and never reorders, so triangle ranges counted over the
// description still fit the written list. Each description starts a part of its own, and all the
// pieces cut from it share its flags, material, keys and joints.
std::vector<WrittenPart> splitParts(const AgmMeshDesc& mesh, NameTable& names) {
    std::vector<WrittenPart> parts;
    for (const AgmPartDesc& desc : mesh.parts) {
        GeoPart values = desc.values;
        // An empty name leaves the key that came with the values.
        if (!desc.firstName.empty()) values.firstKey = names.add(desc.firstName);
        if (!desc.secondName.empty()) values.secondKey = names.add(desc.secondName);
        // Checked before the stream is indexed here; writeAgm later looks up the stream's first
        // vertex on the strength of this test.
        if (desc.values.stream < 0 || size_t(desc.values.stream) >= mesh.streams.size())
            throw Simple(formatString("A part names vertex stream %d", desc.values.stream));
        const size_t vertexCount = mesh.streams[size_t(desc.values.stream)].positions.size();
        uint32_t low = 0, high = 0;
        bool open = false;
        for (const auto& triangle : desc.triangles) {
            const auto [least, most] = std::minmax({triangle[0], triangle[1], triangle[2]});
            if (most >= vertexCount)
                throw Simple(formatString("A part names vertex %u of %zu", most, vertexCount));
            // Such a triangle would not fit even in a part of its own, so splitting cannot help.
            if (most - least >= maxPartVertices)
                throw Simple("A triangle spans more vertices than 16-bit indices reach");
            // The range is tested as it would be with this triangle added. A part covering
            // vertices 0 to 60000 still takes a triangle reaching 65535; one reaching 65536 closes
            // it and opens a new part.
            if (open && std::max(high, most) - std::min(low, least) >= maxPartVertices) open = false;
            if (!open) {
                parts.push_back({values, {}});
                low = least;
                high = most;
                open = true;
            }
            low = std::min(low, least);
            high = std::max(high, most);
            WrittenPart& part = parts.back();
            part.triangles.push_back(triangle);
            // The base may sink as triangles join, which is harmless because the triangles keep
            // their stream indices. Vertices 10, 11, 12 give base 10 and count 3; adding 4, 5, 10
            // makes that base 4 and count 9, unused vertices between them included.
            part.values.baseVertex = int32_t(low);
            part.values.vertexCount = int32_t(high - low + 1);
        }
        // The loop opens no part without a triangle, so an empty description gets its record here,
        // with an empty vertex range.
        if (desc.triangles.empty()) {
            parts.push_back({values, {}});
            parts.back().values.baseVertex = 0;
            parts.back().values.vertexCount = 0;
        }
    }
    return parts;
}

void writeFloats(aostream& out, std::initializer_list<float> values) {
    for (float value : values) writeFloat(out, value);
}

void writeMaterial(aostream& out, const GeoMaterial& m) {
    writeUInt32(out, m.flags);
    writeFloats(out, {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuseFactor});
    writeFloats(out, {m.specular[0], m.specular[1], m.specular[2], m.specularFactor,
                      m.specularPower, m.reflectivity, m.opacity, m.unused[0], m.unused[1]});
    writeFloats(out, {m.emissionColour[0], m.emissionColour[1], m.emissionColour[2], m.emission,
                      m.emissionCosPower, m.bumpScale});
    for (const GeoMaterial::TextureSlot& slot : m.slots) {
        writeInt32(out, slot.reference);
        for (int word = 0; word < 3; ++word) writeUInt32(out, 0);  // filled at load
    }
    writeInt32(out, m.firstKey);
    writeInt32(out, m.secondKey);
    writeInt32(out, m.technique);
}

void writePart(aostream& out, const GeoPart& p) {
    writeUInt32(out, p.flags);
    writeVector3(out, p.centre);
    writeFloat(out, p.radius);
    for (int32_t value : {p.material, p.firstKey, p.secondKey, p.firstTriangle, p.triangleCount,
                          p.stream, p.baseVertex, p.vertexCount})
        writeInt32(out, value);
    for (int16_t joint : p.joints) {
        const uint8_t bytes[2] = {uint8_t(uint16_t(joint)), uint8_t(uint16_t(joint) >> 8)};
        writeBytes(out, bytes, 2, "a joint");
    }
}

}  // namespace

// Stores each word low byte first: 1.0f, with the bits 0x3f800000, becomes 00 00 80 3f. The words
// of a vertex must fill the stride of the stream's format, or writeAgm rejects the stream.
void AgmStreamDesc::addVertex(const Vector3& position, std::initializer_list<float> words) {
    positions.push_back(position);
    for (float word : words) {
        const uint32_t bits = std::bit_cast<uint32_t>(word);
        for (int i = 0; i < 4; ++i) data.push_back(uint8_t(bits >> (8 * i)));
    }
}

void writeAgm(aostream& out, const AgmMeshDesc& mesh) {
    // Textures, materials and parts draw on this one table, so a name they share is stored once.
    // All of them must have added their names before the string block is built.
    NameTable names;
    std::vector<GeoTextureRef> textures;
    for (const AgmTextureDesc& texture : mesh.textures)
        textures.push_back({names.add(texture.name), nullptr, texture.kind});
    std::vector<GeoMaterial> materials;
    for (const AgmMaterialDesc& desc : mesh.materials) {
        GeoMaterial material = desc.values;
        material.secondKey = names.add(desc.name);
        material.technique = names.add(desc.technique);
        materials.push_back(material);
    }

    // Global vertex indices run through the streams in order.
    std::vector<uint32_t> firstVertex;
    std::vector<Vector3> positions;
    Bounds bounds;
    for (const AgmStreamDesc& stream : mesh.streams) {
        const uint32_t stride = uint32_t(GeoVertexLayout(stream.format).stride);
        if (!GeoVertexLayout::isValid(stream.format) ||
            stream.data.size() != size_t(stride) * stream.positions.size())
            throw Simple(formatString("A stream of format 0x%x has %zu bytes for %zu vertices",
                                      stream.format, stream.data.size(), stream.positions.size()));
        // Taken before the stream's own positions are appended: streams of 100 and 50 vertices
        // start at 0 and 100, and vertex 7 of the second is global vertex 107.
        firstVertex.push_back(uint32_t(positions.size()));
        positions.insert(positions.end(), stream.positions.begin(), stream.positions.end());
        for (const Vector3& p : stream.positions) bounds.add(p);
    }
    if (positions.size() > Agm::maxVertices)
        throw Simple(formatString("%zu vertices, more than 24-bit indices reach", positions.size()));

    std::vector<WrittenPart> parts = splitParts(mesh, names);
    std::vector<std::array<uint32_t, 3>> triangles;
    for (WrittenPart& part : parts) {
        GeoPart& values = part.values;
        // The running total before this part's triangles are appended, so parts of 10 and 4
        // triangles start at 0 and 10.
        values.firstTriangle = int32_t(triangles.size());
        values.triangleCount = int32_t(part.triangles.size());
        const uint32_t first = firstVertex[size_t(values.stream)];
        Bounds partBounds;
        // Vertices shared by triangles are listed repeatedly, which changes neither the box nor
        // the largest distance.
        std::vector<Vector3> used;
        for (const auto& triangle : part.triangles) {
            triangles.push_back({first + triangle[0], first + triangle[1], first + triangle[2]});
            for (uint32_t vertex : triangle) {
                used.push_back(positions[first + vertex]);
                partBounds.add(used.back());
            }
        }
        values.centre = partBounds.centre();
        values.radius = used.empty() ? 0 : enclosingRadius(values.centre, used);
    }
    if (triangles.size() >= Agm::maxVertices)
        throw Simple(formatString("%zu triangles, more than 24-bit indices reach", triangles.size()));
    // Built from the global positions and indices. An empty result, wanted or not, clears the
    // header flag and leaves out the closing block, so the two always agree.
    const Bytes tree = mesh.queryTree ? buildQueryTree(positions, triangles) : Bytes{};

    std::string strings;
    // Offsets follow the table's order, so the offset at position i belongs to name index i.
    std::vector<uint32_t> offsets;
    for (const std::string& name : names.names()) {
        offsets.push_back(uint32_t(strings.size()));
        strings += name;
        strings += '\0';
    }

    writeUInt32(out, uint32_t(names.names().size()));
    writeUInt32(out, uint32_t(textures.size()));
    writeUInt32(out, uint32_t(materials.size()));
    writeUInt32(out, uint32_t(parts.size()));
    writeUInt32(out, uint32_t(triangles.size()));
    writeUInt32(out, uint32_t(positions.size()));
    writeUInt32(out, uint32_t(mesh.streams.size()));
    writeVector3(out, bounds.centre());
    writeVector3(out, bounds.size());
    // Measured over the vertices of every stream, including those no triangle uses.
    writeFloat(out, positions.empty() ? 0 : enclosingRadius(bounds.centre(), positions));
    writeBytes(out, Agm::version, 4, "the version");
    writeUInt32(out, tree.empty() ? 0 : Agm::hasQueryTree);
    writeUInt32(out, uint32_t(mesh.drawTree.size()));
    writeUInt32(out, uint32_t(strings.size()));

    writeBytes(out, strings.data(), int32_t(strings.size()), "the string table");
    for (uint32_t offset : offsets) writeUInt32(out, offset);
    for (const GeoTextureRef& texture : textures) {
        writeInt32(out, texture.name);
        writeUInt32(out, 0);  // the handle, filled at load
        writeInt32(out, texture.kind);
    }
    for (const GeoMaterial& material : materials) writeMaterial(out, material);
    for (const WrittenPart& part : parts) writePart(out, part.values);
    // Global indices as three bytes each, low byte first: 0x012345 becomes 45 23 01, and a
    // triangle takes nine bytes.
    for (const auto& triangle : triangles)
        for (uint32_t vertex : triangle) {
            const uint8_t bytes[3] = {uint8_t(vertex), uint8_t(vertex >> 8), uint8_t(vertex >> 16)};
            writeBytes(out, bytes, 3, "a triangle");
        }
    for (size_t s = 0; s < mesh.streams.size(); ++s) {
        const AgmStreamDesc& stream = mesh.streams[s];
        const uint32_t stride = uint32_t(GeoVertexLayout(stream.format).stride);
        for (uint32_t value : {stream.format, uint32_t(stream.positions.size()), stride,
                               uint32_t(stream.data.size()), firstVertex[s], 0u, 0u})
            writeUInt32(out, value);
    }
    // Positions of all streams form one block in global order; the data blocks follow in the same
    // stream order as the records above.
    for (const Vector3& position : positions) writeVector3(out, position);
    for (const AgmStreamDesc& stream : mesh.streams)
        writeBytes(out, stream.data.data(), int32_t(stream.data.size()), "a vertex stream");
    for (const DrawTreeNode& node : mesh.drawTree) {
        writeVector3(out, node.plane.normal);
        writeFloat(out, node.plane.d);
        for (int32_t value : {node.positive, node.negative, node.triangleCount, node.firstTriangle})
            writeInt32(out, value);
    }
    if (!tree.empty()) {
        // The length is given in units of queryUnitBytes, not in bytes.
        writeUInt32(out, uint32_t(tree.size() / Agm::queryUnitBytes));
        writeBytes(out, tree.data(), int32_t(tree.size()), "the query tree");
    }
}

Bytes agmBytes(const AgmMeshDesc& mesh) {
    Bytes bytes;
    BytesOut out(bytes);
    writeAgm(out, mesh);
    return bytes;
}

}  // namespace Formats
