/*
 * Loads a mesh from a service's byte stream, proves its indices and ranges consistent, turns it
 * into vertex, texture and index resources of that service, and then answers lookups on it. The
 * constructor does all of this in order: read the sections, cross-check them, create the
 * resources; releaseResources undoes the last step. The lookups after loading index the arrays on
 * the strength of those checks, or test a caller's index with checkedAt. Materials and parts can
 * be replaced later without being checked again, so code that follows their indices after loading
 * has to test them itself.
 */
#include "render/RGEO.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "render/IGEO_SERVICE.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Base::formatString;
using Base::Errors::Simple;

// The service's bytes as a stream, so that every count is checked against what is left.
class ServiceStream : public aistream {
public:
    // Keeps only a reference, so the stream must not outlive the service; it is used as a local of
    // the constructor.
    explicit ServiceStream(IGEO_SERVICE& service) : service_(service) {}
    int32_t read(void* buffer, int32_t count) override {
        const int32_t delivered = service_.read(buffer, count);
        position_ += delivered;
        return delivered;
    }
    int32_t tell() const override { return position_; }
    // What was read plus what is left: after 40 of 100 bytes this is 40 + 60, still 100. When
    // tell() equals size(), nothing is left.
    int32_t size() const override { return position_ + service_.bytesLeft(); }
    // Reading only moves forward, so the sections have to be taken in file order and a seek has no
    // effect.
    void seek(int32_t) override {}

private:
    IGEO_SERVICE& service_;
    int32_t position_ = 0;
};

// A count of the header as a size, refused before anything is allocated for it when the items
// cannot all follow in the file.
size_t checkedCount(const aistream& in, uint32_t count, int32_t itemBytes, const char* what) {
    // Larger counts would turn negative in the conversion to int32_t below and slip past a signed
    // comparison.
    if (count > uint32_t(std::numeric_limits<int32_t>::max()))
        throw Simple(formatString("%u %s", count, what));
    checkCountFits(in, int32_t(count), itemBytes, what);
    return count;
}

// One infinite or NaN component is enough to fail.
bool isFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T>
const T& checkedAt(const std::vector<T>& items, int32_t index, const char* what) {
    // The sign is tested first, because a negative index converted to size_t would become a huge
    // number. The returned reference points into the vector.
    if (index < 0 || size_t(index) >= items.size())
        throw Simple(formatString("No %s %d of %zu", what, index, items.size()));
    return items[size_t(index)];
}

bool inRange(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

}  // namespace

// The service is kept by pointer for the later releases, so it has to outlive the mesh.
RGEO::RGEO(IGEO_SERVICE& service, double noHit) : service_(&service), noHit_(noHit) {
    ServiceStream in(service);
    read(in);
    // A constructor that throws never gets its destructor run, so resources made before the
    // failure have to be released here. A failure in read() needs no such care, as nothing has
    // been created by then.
    try {
        createResources();
    } catch (...) {
        releaseResources();
        throw;
    }
}

RGEO::~RGEO() { releaseResources(); }

// The calls follow the order of the sections in the file and cannot be swapped. Checks that need
// several sections wait until all of them are in.
void RGEO::read(aistream& in) {
    readHeader(in);
    readNames(in);
    readTextureRefs(in);
    readMaterials(in);
    readParts(in);
    const size_t triangleCount =
        checkedCount(in, header_.triangleCount, Agm::triangleBytes, "triangles");
    // Triangles stay packed as in the file, three 24-bit corners in 9 bytes each, and corners()
    // unpacks them on demand.
    triangles_.resize(triangleCount * Agm::triangleBytes);
    readBytes(in, triangles_.data(), int32_t(triangles_.size()), "the triangles");
    readStreams(in);
    readDrawTree(in);
    if (header_.flags & Agm::hasQueryTree) queryTree_.read(in, header_.triangleCount);
    // The sections must use up the file exactly, so a count that is too small shows up here as
    // leftover bytes.
    if (in.tell() != in.size())
        throw Simple(formatString("%d bytes follow the last section", in.size() - in.tell()));

    // Has to come before checkParts and the bounds of the query tree; the latter and
    // triangleCorners use corners as indices into positions_.
    for (uint32_t t = 0; t < header_.triangleCount; ++t)
        for (int32_t corner : corners(int32_t(t)))
            if (uint32_t(corner) >= header_.vertexCount)
                throw Simple(formatString("Triangle %u has vertex %d of %u", t, corner,
                                          header_.vertexCount));
    checkParts();
    checkDrawTree();
    // One entry per triangle is set aside only when there is a query tree.
    stamps_.assign(queryTree_.empty() ? 0 : triangleCount, 0);
    queryTree_.bound(triangles_, positions_);
}

// Stores the counts as they come; each is tested by checkedCount when its own section is read,
// before memory is taken for it.
void RGEO::readHeader(aistream& in) {
    AgmHeader& h = header_;
    checkCountFits(in, 1, Agm::headerBytes, "headers");
    h.nameCount = readUInt32(in);
    h.textureCount = readUInt32(in);
    h.materialCount = readUInt32(in);
    h.partCount = readUInt32(in);
    h.triangleCount = readUInt32(in);
    h.vertexCount = readUInt32(in);
    h.streamCount = readUInt32(in);
    h.centre = readVector3(in);
    h.size = readVector3(in);
    h.radius = readFloat(in);
    readBytes(in, h.version.data(), 4, "the version");
    h.flags = readUInt32(in);
    h.drawNodeCount = readUInt32(in);
    h.stringBytes = readUInt32(in);
    // Another version's sections would be read as garbage.
    if (std::memcmp(h.version.data(), Agm::version, 4) != 0) throw Simple("invalid version");
    if (h.vertexCount > Agm::maxVertices)
        throw Simple(formatString("%u vertices, more than 24-bit indices reach", h.vertexCount));
}

void RGEO::readNames(aistream& in) {
    std::vector<char> strings(checkedCount(in, header_.stringBytes, 1, "string bytes"));
    readBytes(in, strings.data(), int32_t(strings.size()), "the string table");
    names_.resize(checkedCount(in, header_.nameCount, 4, "names"));
    for (size_t i = 0; i < names_.size(); ++i) {
        const uint32_t offset = readUInt32(in);
        // The offset is cut to the table's length so that the iterator stays within it even for a
        // bad offset, which the test below then refuses. In a table "ab", zero, "c", offset 0
        // gives "ab", 1 gives "b" and 2 an empty name; 3 is refused for want of a closing zero and
        // 9 for lying outside.
        const auto begin = strings.begin() + std::min<size_t>(offset, strings.size());
        const auto end = std::find(begin, strings.end(), '\0');
        if (offset >= strings.size() || end == strings.end())
            throw Simple(formatString("Name %zu at byte %u is not a string of the table", i, offset));
        names_[i].assign(begin, end);
    }
}

// Only the name is checked, as it is used as an index into names_ when the texture is made; the
// kind is passed to the service as read.
void RGEO::readTextureRefs(aistream& in) {
    textureRefs_.resize(checkedCount(in, header_.textureCount, Agm::textureRefBytes,
                                     "texture references"));
    for (size_t i = 0; i < textureRefs_.size(); ++i) {
        GeoTextureRef& ref = textureRefs_[i];
        ref.name = readInt32(in);
        readUInt32(in);  // the handle, filled when the texture is made
        ref.kind = readInt32(in);
        if (!inRange(ref.name, names_.size()))
            throw Simple(formatString("Texture reference %zu has name %d", i, ref.name));
    }
}

void RGEO::readMaterials(aistream& in) {
    materials_.resize(checkedCount(in, header_.materialCount, Agm::materialBytes, "materials"));
    // Reads a whole array of floats whatever its length, so the fields below follow the file's
    // layout and must stay in this order.
    auto readFloats = [&in](auto& values) {
        for (float& value : values) value = readFloat(in);
    };
    for (size_t i = 0; i < materials_.size(); ++i) {
        GeoMaterial& m = materials_[i];
        m.flags = readUInt32(in);
        readFloats(m.diffuse);
        m.diffuseFactor = readFloat(in);
        readFloats(m.specular);
        m.specularFactor = readFloat(in);
        m.specularPower = readFloat(in);
        m.reflectivity = readFloat(in);
        m.opacity = readFloat(in);
        readFloats(m.unused);
        readFloats(m.emissionColour);
        m.emission = readFloat(in);
        m.emissionCosPower = readFloat(in);
        m.bumpScale = readFloat(in);
        for (GeoMaterial::TextureSlot& slot : m.slots) {
            slot.reference = readInt32(in);
            for (int word = 0; word < 3; ++word) readUInt32(in);  // filled at load, one unused
            // -1 stands for a slot without a texture; any other value has to be an existing
            // reference, since createResources indexes with it.
            if (slot.reference < -1 || slot.reference >= int32_t(textureRefs_.size()))
                throw Simple(formatString("Material %zu has texture reference %d", i,
                                          slot.reference));
        }
        m.firstKey = readInt32(in);
        m.secondKey = readInt32(in);
        m.technique = readInt32(in);
        // These two index the string table or are -1 for none. firstKey is a plain key for
        // findMaterial and may hold any value.
        for (int32_t name : {m.secondKey, m.technique})
            if (name < -1 || name >= int32_t(names_.size()))
                throw Simple(formatString("Material %zu has name %d", i, name));
    }
}

// Nothing is judged here: the triangles and streams that a part refers to come later in the file,
// and checkParts tests them together.
void RGEO::readParts(aistream& in) {
    parts_.resize(checkedCount(in, header_.partCount, Agm::partBytes, "parts"));
    for (GeoPart& part : parts_) {
        part.flags = readUInt32(in);
        part.centre = readVector3(in);
        part.radius = readFloat(in);
        part.material = readInt32(in);
        part.firstKey = readInt32(in);
        part.secondKey = readInt32(in);
        part.firstTriangle = readInt32(in);
        part.triangleCount = readInt32(in);
        part.stream = readInt32(in);
        part.baseVertex = readInt32(in);
        part.vertexCount = readInt32(in);
        for (int16_t& joint : part.joints) {
            uint8_t bytes[2];
            readBytes(in, bytes, 2, "a joint");
            // The low byte comes first, whatever the machine's own byte order: 0x34 0x12 gives
            // 0x1234, and 0xfe 0xff gives -2 after the conversion to a signed value.
            joint = int16_t(bytes[0] | bytes[1] << 8);
        }
    }
}

// The section has three stretches: all stream headers, the positions of every vertex of the mesh,
// then the remaining vertex data of each stream in turn. Hence the two loops over the streams.
void RGEO::readStreams(aistream& in) {
    streams_.resize(checkedCount(in, header_.streamCount, Agm::streamBytes, "vertex streams"));
    for (size_t i = 0; i < streams_.size(); ++i) {
        GeoStream& s = streams_[i];
        s.format = readUInt32(in);
        s.vertexCount = readUInt32(in);
        s.stride = readUInt32(in);
        s.dataSize = readUInt32(in);
        s.firstVertex = readUInt32(in);
        readUInt32(in);  // the data address and the handle, filled at load
        readUInt32(in);
        if (!GeoVertexLayout::isValid(s.format))
            throw Simple(formatString("Vertex stream %zu has format 0x%x", i, s.format));
        // Subtracting instead of adding keeps large values from wrapping around. With 100 vertices
        // in the mesh, a stream of 20 from vertex 90 fails because 20 is more than the 10 left.
        if (s.firstVertex > header_.vertexCount ||
            s.vertexCount > header_.vertexCount - s.firstVertex)
            throw Simple(formatString("Vertex stream %zu holds vertices %u to %u of %u", i,
                                      s.firstVertex, s.firstVertex + s.vertexCount,
                                      header_.vertexCount));
        // The stride must be the one that the format implies, and the product is taken in 64 bits
        // so it cannot wrap into a match. vertexData later relies on both to stay within the data.
        if (s.stride != uint32_t(GeoVertexLayout(s.format).stride) ||
            uint64_t(s.stride) * s.vertexCount != s.dataSize)
            throw Simple(formatString(
                "Vertex stream %zu of format 0x%x has stride %u and %u bytes for %u vertices", i,
                s.format, s.stride, s.dataSize, s.vertexCount));
    }
    positions_.resize(checkedCount(in, header_.vertexCount, Agm::positionBytes, "positions"));
    for (Vector3& position : positions_) position = readVector3(in);
    for (GeoStream& s : streams_) {
        s.data.resize(checkedCount(in, s.dataSize, 1, "stream bytes"));
        readBytes(in, s.data.data(), int32_t(s.data.size()), "a vertex stream");
    }
}

// Children and triangle ranges are taken as read; checkDrawTree tests them once the parts are
// known.
void RGEO::readDrawTree(aistream& in) {
    drawTree_.resize(checkedCount(in, header_.drawNodeCount, Agm::drawNodeBytes, "draw-tree nodes"));
    for (DrawTreeNode& node : drawTree_) {
        node.plane.normal = readVector3(in);
        node.plane.d = readFloat(in);
        node.positive = readInt32(in);
        node.negative = readInt32(in);
        node.triangleCount = readInt32(in);
        node.firstTriangle = readInt32(in);
    }
}

// Every part draws a range of the triangles from its stream, and every corner of its triangles
// lies among the part's vertices, so that its 16-bit indices are exact.
void RGEO::checkParts() {
    // -1 marks a triangle that no part draws. Such triangles are allowed, and triangle() reports
    // -1 for them.
    triangleParts_.assign(header_.triangleCount, -1);
    for (size_t p = 0; p < parts_.size(); ++p) {
        const GeoPart& part = parts_[p];
        if (!inRange(part.material, materials_.size()))
            throw Simple(formatString("Part %zu has material %d", p, part.material));
        if (!inRange(part.stream, streams_.size()))
            throw Simple(formatString("Part %zu has vertex stream %d", p, part.stream));
        const GeoStream& stream = streams_[size_t(part.stream)];
        // The sum is taken in 64 bits because two large int32_t values could overflow. Passing
        // this also keeps the loop bound below within int32_t.
        if (part.firstTriangle < 0 || part.triangleCount < 0 ||
            int64_t(part.firstTriangle) + part.triangleCount > int64_t(header_.triangleCount))
            throw Simple(formatString("Part %zu draws triangles %d to %lld of %u", p,
                                      part.firstTriangle,
                                      (long long)part.firstTriangle + part.triangleCount,
                                      header_.triangleCount));
        // A part may have up to 65536 vertices, which gives indices 0 to 65535, all that 16 bits
        // can hold. baseVertex counts from the start of the stream, not of the mesh.
        if (part.baseVertex < 0 || part.vertexCount < 0 || part.vertexCount > 65536 ||
            int64_t(part.baseVertex) + part.vertexCount > int64_t(stream.vertexCount))
            throw Simple(formatString("Part %zu draws %d vertices from %d of a stream of %u", p,
                                      part.vertexCount, part.baseVertex, stream.vertexCount));
        if (!isFinite(part.centre) || !std::isfinite(part.radius))
            throw Simple(formatString("Part %zu has no finite bounding sphere", p));
        // Corners count over the whole mesh, so the part's first vertex is converted to that
        // numbering. A stream from vertex 1000 with a base of 20 and 50 vertices allows corners
        // 1020 to 1069.
        const int64_t first = int64_t(stream.firstVertex) + part.baseVertex;
        for (int32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
            // One part per triangle also keeps these checks within one pass over the triangles.
            if (triangleParts_[size_t(t)] >= 0)
                throw Simple(formatString("Triangle %d belongs to parts %d and %zu", t,
                                          triangleParts_[size_t(t)], p));
            triangleParts_[size_t(t)] = int32_t(p);
            for (int32_t corner : corners(t))
                if (corner < first || corner >= first + part.vertexCount)
                    throw Simple(formatString(
                        "Part %zu: triangle %d has vertex %d outside its vertices %lld to %lld",
                        p, t, corner, (long long)first, (long long)first + part.vertexCount));
        }
    }
}

// Children come after their parent and have one parent, so a walk cannot loop or meet a node
// twice; a node's range lies in one part.
void RGEO::checkDrawTree() const {
    // Depends on triangleParts_, so checkParts has to run first. Nodes that no other node names as
    // a child are accepted.
    const int32_t count = int32_t(drawTree_.size());
    std::vector<uint8_t> isChild(drawTree_.size(), 0);
    for (int32_t i = 0; i < count; ++i) {
        const DrawTreeNode& node = drawTree_[size_t(i)];
        for (int32_t child : {node.positive, node.negative}) {
            if (child == -1) continue;
            // The test against i refuses the node itself, earlier nodes and negative values other
            // than -1. The increment yields the old mark, so the first parent passes and a second
            // one throws.
            if (child <= i || child >= count || isChild[size_t(child)]++)
                throw Simple(formatString("Draw-tree node %d has child %d", i, child));
        }
        // A node without triangles is never asked for its firstTriangle, which may then hold
        // anything.
        if (node.triangleCount == 0) continue;
        const int32_t part = inRange(node.firstTriangle, triangleParts_.size())
                                 ? triangleParts_[size_t(node.firstTriangle)]
                                 : -1;
        // The first triangle belongs to the part by definition, so only the end of the range needs
        // comparing. part < 0 is tested first because the last condition indexes parts_ with it.
        if (part < 0 || node.triangleCount < 0 ||
            int64_t(node.firstTriangle) + node.triangleCount >
                int64_t(parts_[size_t(part)].firstTriangle) + parts_[size_t(part)].triangleCount)
            throw Simple(formatString("Draw-tree node %d draws triangles %d to %lld outside a part",
                                      i, node.firstTriangle,
                                      (long long)node.firstTriangle + node.triangleCount));
    }
}

// May throw halfway; each handle is stored as soon as it is made, so releaseResources can tell
// what exists.
void RGEO::createResources() {
    for (GeoStream& stream : streams_)
        stream.handle = service_->createVertexBuffer(
            stream.format, positions_.data() + stream.firstVertex, stream.data.data(),
            int32_t(stream.vertexCount));
    for (GeoTextureRef& ref : textureRefs_) {
        ref.handle = service_->createTexture(names_[size_t(ref.name)], ref.kind);
        // Counted only after the service has returned, so that a failure leaves the number of
        // textures really made.
        ++texturesCreated_;
    }
    // Slots get copies of the handle, and several may share one texture. The reference remains the
    // owner: releaseResources goes through textureRefs_ and leaves the slots alone.
    for (GeoMaterial& material : materials_)
        for (GeoMaterial::TextureSlot& slot : material.slots)
            if (slot.reference >= 0) {
                slot.handle = textureRefs_[size_t(slot.reference)].handle;
                slot.kind = textureRefs_[size_t(slot.reference)].kind;
            }
    // A mesh without triangles gets no index buffer.
    if (header_.triangleCount == 0) return;
    indexBuffer_ = service_->createIndexBuffer(int32_t(3 * header_.triangleCount));
    uint16_t* indices = service_->lockIndexBuffer(indexBuffer_);
    if (!indices) return;
    for (const GeoPart& part : parts_) {
        // Corners become relative to the part's first vertex, which is what lets them fit in 16
        // bits: with a base of 1020, corner 1025 is written as 5. The conversion loses nothing
        // because checkParts has bounded every corner. Indices keep the triangle's place in the
        // mesh, so triangle t starts at 3 * t.
        const uint32_t base = streams_[size_t(part.stream)].firstVertex + uint32_t(part.baseVertex);
        for (int32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
            const std::array<int32_t, 3> c = corners(t);
            for (int k = 0; k < 3; ++k) indices[3 * t + k] = uint16_t(uint32_t(c[k]) - base);
        }
    }
    service_->unlockIndexBuffer(indexBuffer_);
}

// Serves both the destructor and a constructor that failed partway. Handles are reset as they are
// released, so a second call finds nothing left to do.
void RGEO::releaseResources() {
    if (!service_) return;
    for (GeoStream& stream : streams_)
        if (stream.handle >= 0) service_->releaseVertexBuffer(std::exchange(stream.handle, -1));
    // Textures are made in the order of the references, so the first texturesCreated_ of them are
    // exactly those to release.
    for (int32_t i = 0; i < texturesCreated_; ++i)
        service_->releaseTexture(textureRefs_[size_t(i)].handle);
    texturesCreated_ = 0;
    if (indexBuffer_) service_->releaseIndexBuffer(std::exchange(indexBuffer_, nullptr));
}

int32_t RGEO::streamHandle(int32_t stream) const {
    return checkedAt(streams_, stream, "vertex stream").handle;
}

// Searches from the front and returns the first match, so of two equal names the later one is
// never found; -1 means no such name.
int32_t RGEO::findName(std::string_view text) const {
    auto found = std::find(names_.begin(), names_.end(), text);
    return found == names_.end() ? -1 : int32_t(found - names_.begin());
}

const std::string& RGEO::name(int32_t index) const { return checkedAt(names_, index, "name"); }

// To go through all matches, call again with the last result plus one; a negative start counts as
// 0 and a start past the end gives -1. firstKey chooses which of the two keys is compared.
int32_t RGEO::findMaterial(int32_t start, int32_t key, bool firstKey) const {
    for (int32_t i = std::max(start, 0); i < int32_t(materials_.size()); ++i) {
        const GeoMaterial& m = materials_[size_t(i)];
        if ((firstKey ? m.firstKey : m.secondKey) == key) return i;
    }
    return -1;
}

const GeoMaterial& RGEO::material(int32_t index) const {
    return checkedAt(materials_, index, "material");
}

void RGEO::setMaterial(int32_t index, const GeoMaterial& material) {
    // Called for its exception only. The new material's own indices are not tested, and its slots
    // are taken with whatever handles they carry.
    checkedAt(materials_, index, "material");
    materials_[size_t(index)] = material;
    // Grows with each replaced material or part, so a changed value shows that one was
    // overwritten.
    ++edits_;
}

// Several references may share a name, so this resumes from start in the same way as findMaterial.
int32_t RGEO::findTextureRef(int32_t start, int32_t name) const {
    for (int32_t i = std::max(start, 0); i < int32_t(textureRefs_.size()); ++i)
        if (textureRefs_[size_t(i)].name == name) return i;
    return -1;
}

GeoTextureHandle RGEO::textureHandle(int32_t reference) const {
    return checkedAt(textureRefs_, reference, "texture reference").handle;
}

int32_t RGEO::textureName(int32_t reference) const {
    return checkedAt(textureRefs_, reference, "texture reference").name;
}

int32_t RGEO::findPart(int32_t start, int32_t key, bool firstKey) const {
    for (int32_t i = std::max(start, 0); i < int32_t(parts_.size()); ++i) {
        const GeoPart& p = parts_[size_t(i)];
        if ((firstKey ? p.firstKey : p.secondKey) == key) return i;
    }
    return -1;
}

const GeoPart& RGEO::part(int32_t index) const { return checkedAt(parts_, index, "part"); }

// Replaces the record alone: triangleParts_ and the index buffer keep what they got from the part
// as loaded, including its triangle range and base vertex.
void RGEO::setPart(int32_t index, const GeoPart& part) {
    checkedAt(parts_, index, "part");
    parts_[size_t(index)] = part;
    ++edits_;
}

int32_t RGEO::triangle(int32_t index, std::array<int32_t, 3>& vertices) const {
    // triangleParts_ has one entry per triangle, so its size serves as the triangle count for the
    // test.
    checkedAt(triangleParts_, index, "triangle");
    vertices = corners(index);
    return triangleParts_[size_t(index)];
}

int32_t RGEO::triangleCorners(int32_t index, Vector3 corners[3]) const {
    checkedAt(triangleParts_, index, "triangle");
    // Corners were checked against the vertex count when the mesh was read.
    const std::array<int32_t, 3> c = this->corners(index);
    for (size_t k = 0; k < 3; ++k) corners[k] = positions_[size_t(c[k])];
    return triangleParts_[size_t(index)];
}

const Vector3& RGEO::position(int32_t vertex) const {
    return checkedAt(positions_, vertex, "vertex");
}

// The result points into the stream's own array, so the mesh has to stay alive while it is used. A
// vertex outside every stream gives null and format 0.
const uint8_t* RGEO::vertexData(int32_t vertex, uint32_t& format) const {
    const int32_t index = streamOf(vertex);
    if (index < 0) {
        format = 0;
        return nullptr;
    }
    const GeoStream& stream = streams_[size_t(index)];
    format = stream.format;
    // Vertices are numbered over the mesh and data over the stream: vertex 1010 in a stream that
    // starts at 1000 with a stride of 24 lies at byte 240.
    return stream.data.data() + size_t(uint32_t(vertex) - stream.firstVertex) * stream.stride;
}

// Streams are not required to be disjoint or to cover the mesh, so the first one that holds the
// vertex wins and -1 is a normal answer. A negative vertex turns into a huge unsigned number,
// beyond the end of any stream.
int32_t RGEO::streamOf(int32_t vertex) const {
    for (size_t i = 0; i < streams_.size(); ++i) {
        const GeoStream& s = streams_[i];
        if (uint32_t(vertex) >= s.firstVertex && uint32_t(vertex) - s.firstVertex < s.vertexCount)
            return int32_t(i);
    }
    return -1;
}

// Returns the values stored in the header; they are not measured from the positions.
void RGEO::getBounds(Vector3& centre, Vector3& size) const {
    centre = header_.centre;
    size = header_.size;
}

const std::string& RGEO::partMaterialName(int32_t part) const {
    // Static because the function returns a reference, which must remain valid when there is no
    // name to refer to.
    static const std::string none;
    // Parts and materials may have been overwritten since loading.
    if (!inRange(part, parts_.size())) return none;
    const int32_t material = parts_[size_t(part)].material;
    if (!inRange(material, materials_.size())) return none;
    // A material's second key doubles as the index of its name, and -1 leads to the empty string.
    const int32_t name = materials_[size_t(material)].secondKey;
    return inRange(name, names_.size()) ? names_[size_t(name)] : none;
}
