/*
 * Writes a mesh description out as AGM bytes, reads it back through RGEO and compares the two,
 * then gives RGEO damaged bytes and expects a refusal. richMesh supplies the shared description,
 * and the tests repeat its numbers as literals, so a change there must be carried into the
 * expected counts, ranges and messages below. Sections works out byte offsets from a sound file's
 * header, so that a test can overwrite one field with putWord. A recording service notes the calls
 * RGEO makes for textures and buffers, which lets the tests check creation, release order and that
 * a refused file creates nothing.
 */
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "render/GeometryTestSupport.h"
#include "render/MemoryGeoService.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

namespace {

using Formats::AgmMeshDesc;
using Formats::Bytes;

// The attributes take 20 words a vertex after the position: 3 weights, 1 blend index, 3 normal, 1
// first colour, 4 second colour, 4 for the two texture pairs and 4 tangent. richMesh passes its
// values in this order, so a changed flag needs a matching change there.
constexpr uint32_t richFormat = GeoFormat::position | GeoFormat::weights(3) |
                                GeoFormat::blendIndex | GeoFormat::normal |
                                GeoFormat::firstColour(1) | GeoFormat::secondColour(2) |
                                GeoFormat::uvPairs(2) | GeoFormat::tangent;
constexpr uint32_t plainFormat = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);

// Gives each float its own offset from the seed, so that two members swapped between writer and
// reader would differ in the comparison. The eight references go to the slots in order, with -1
// for a slot that has no texture.
GeoMaterial materialValues(float seed, std::array<int32_t, 8> references) {
    GeoMaterial m;
    m.flags = 2 << 1 | 32;
    m.diffuse = {seed, seed + 0.01f, seed + 0.02f};
    m.diffuseFactor = seed + 0.03f;
    m.specular = {seed + 0.04f, seed + 0.05f, seed + 0.06f};
    m.specularFactor = seed + 0.07f;
    m.specularPower = seed + 8;
    m.reflectivity = seed + 0.09f;
    m.opacity = seed + 0.1f;
    m.unused = {seed + 0.11f, seed + 0.12f};
    m.emissionColour = {seed + 0.13f, seed + 0.14f, seed + 0.15f};
    m.emission = seed + 0.16f;
    m.emissionCosPower = seed + 0.17f;
    m.bumpScale = seed + 0.18f;
    for (size_t i = 0; i < references.size(); ++i) m.slots[i].reference = references[i];
    m.firstKey = int32_t(seed * 100);
    return m;
}

// Every section filled: three textures, two materials, a skinned stream with every attribute and
// a plain one, three parts (one drawn through the draw tree), a draw tree and the query tree.
AgmMeshDesc richMesh() {
    AgmMeshDesc mesh;
    mesh.textures = {{"bricks", 0}, {"light", 3}, {"sky", 7}};
    // Stone uses textures 0, 1 and 2 in slots 0, 2 and 6 and has an empty technique; glass has a
    // technique and no textures.
    mesh.materials = {{"stone", "", materialValues(0.2f, {0, -1, 1, -1, -1, -1, 2, -1})},
                      {"glass", "glassMtl", materialValues(0.5f, {-1, -1, -1, -1, -1, -1, -1, -1})}};
    Formats::AgmStreamDesc skinned;
    skinned.format = richFormat;
    for (int i = 0; i < 6; ++i) {
        const float f = float(i);
        // Blend indices and the packed colour are integers, and bit_cast keeps their bits
        // unchanged in the float list. A numeric conversion would alter them.
        skinned.addVertex({f, f * f / 4, 1 - f},
                          {0.5f, 0.25f, 0.125f, std::bit_cast<float>(0x00010200u + uint32_t(i % 2)),
                           0, 1, 0, std::bit_cast<float>(0xff102030u + uint32_t(i)), 1, 0.5f, 0.25f,
                           f / 10, f, -f, f + 1, -f - 1, 1, 0, 0, 1});
    }
    Formats::AgmStreamDesc plain;
    plain.format = plainFormat;
    // Makes the corners (0, 5, 0), (4, 5, 0), (0, 5, 4) and (4, 5, 4), a level square at height 5
    // that the ray casts below rely on. Its z = 4 balances z = -4 in the skinned stream, which
    // puts the box centre at z = 0.
    for (int i = 0; i < 4; ++i)
        plain.addVertex({float(i % 2) * 4, 5, float(i / 2) * 4}, {0, 1, 0, float(i), float(i) / 2});
    mesh.streams = {skinned, plain};

    Formats::AgmPartDesc first;
    first.values.flags = GeoPartFlags::drawn | GeoPartFlags::skinned;
    first.values.material = 0;
    first.values.firstKey = 11;
    first.values.secondKey = 12;
    first.values.stream = 0;
    for (int16_t j = 0; j < 32; ++j) first.values.joints[size_t(j)] = int16_t(31 - j);
    // Vertex 0 is not used, so the part's vertices start at 1 and number 5. Its base vertex
    // therefore differs from the start of its stream.
    first.triangles = {{1, 2, 3}, {3, 4, 5}};
    Formats::AgmPartDesc second;
    second.values.flags = GeoPartFlags::drawn | GeoPartFlags::singleSided;
    second.values.material = 1;
    second.values.firstKey = 21;
    second.values.secondKey = 22;
    second.values.stream = 1;
    second.triangles = {{0, 2, 3}, {0, 3, 1}};
    // Copied from second, so it shares material 1, stream 1 and second key 22. A search for key 22
    // from the start has two candidates and must return the lower index, 1.
    Formats::AgmPartDesc sorted = second;
    sorted.values.flags = GeoPartFlags::drawn | GeoPartFlags::drawTree;
    sorted.values.firstKey = 31;
    sorted.triangles = {{0, 1, 2}};
    mesh.parts = {first, second, sorted};
    // A node holds a plane, two child indices, a triangle count and the first triangle. The root
    // draws triangle 4, the sorted part's only one, and leads to nodes 1 and 2; node 1 draws
    // triangles 2 and 3 of the second part. The reader insists that a child comes after its parent
    // and that a range stays inside one part.
    mesh.drawTree = {{{{0, 1, 0}, 2}, 1, 2, 1, 4}, {{{1, 0, 0}, 0}, -1, -1, 2, 2}, {}};
    return mesh;
}

// Where each section of a file begins, from its header.
struct Sections {
    // Goes through the sections in file order, adding record size times count to reach the next
    // one. The counts are used as they stand, so the file must be a sound one.
    explicit Sections(const Bytes& file) {
        auto word = [&file](size_t offset) { return Agm::loadUInt32(file.data() + offset); };
        names = Agm::headerBytes + word(68);
        textures = names + 4 * word(0);
        materials = textures + Agm::textureRefBytes * word(4);
        parts = materials + Agm::materialBytes * word(8);
        triangles = parts + Agm::partBytes * word(12);
        streams = triangles + Agm::triangleBytes * word(16);
        positions = streams + Agm::streamBytes * word(24);
        data = positions + Agm::positionBytes * word(20);
        drawTree = data;
        // Vertex data has no fixed record size, so the draw tree's start comes from adding up the
        // byte length that each stream record keeps at offset 12.
        for (uint32_t s = 0; s < word(24); ++s) drawTree += word(streams + Agm::streamBytes * s + 12);
        queryTree = drawTree + Agm::drawNodeBytes * word(64);
    }
    size_t names, textures, materials, parts, triangles, streams, positions, data, drawTree,
        queryTree;
};

// Overwrites four bytes in place and leaves the file's length alone. memcpy serves because an
// offset need not be aligned for a uint32_t; offset + 4 must not pass the end.
void putWord(Bytes& file, size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); }

}  // namespace

TEST(GeometryFile, ReadsEverySectionTheWriterWrote) {
    const AgmMeshDesc desc = richMesh();
    LoadedMesh mesh(desc);
    const RGEO& geo = mesh.geometry;

    const AgmHeader& header = geo.header();
    EXPECT_EQ(header.textureCount, 3u);
    EXPECT_EQ(header.materialCount, 2u);
    EXPECT_EQ(header.partCount, 3u);
    EXPECT_EQ(header.triangleCount, 5u);
    EXPECT_EQ(header.vertexCount, 10u);
    EXPECT_EQ(header.streamCount, 2u);
    EXPECT_EQ(header.drawNodeCount, 3u);
    EXPECT_EQ(std::string(header.version.data(), 4), "31.2");
    EXPECT_EQ(header.flags, Agm::hasQueryTree);
    EXPECT_FLOAT_EQ(header.size.x, 5);
    EXPECT_FLOAT_EQ(header.size.y, 6.25f);
    EXPECT_FLOAT_EQ(header.centre.z, 0);
    for (uint32_t v = 0; v < header.vertexCount; ++v)
        EXPECT_LE((geo.position(int32_t(v)) - header.centre).length(), header.radius);

    // Names: the texture names, then each material's name and technique.
    for (const char* name : {"bricks", "light", "sky", "stone", "", "glass", "glassMtl"})
        EXPECT_EQ(geo.name(geo.findName(name)), name);
    EXPECT_EQ(geo.findName("none"), -1);

    EXPECT_EQ(mesh.service.callsOf("createTexture"),
              (std::vector<std::string>{"createTexture bricks 0", "createTexture light 3",
                                        "createTexture sky 7"}));
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(geo.name(geo.textureName(r)), desc.textures[size_t(r)].name);
        EXPECT_EQ(geo.textureHandle(r), &mesh.service.textures[size_t(r)]);
        EXPECT_EQ(geo.findTextureRef(0, geo.textureName(r)), r);
    }

    for (int32_t i = 0; i < 2; ++i) {
        const GeoMaterial& read = geo.material(i);
        const GeoMaterial& written = desc.materials[size_t(i)].values;
        EXPECT_EQ(read.flags, written.flags);
        EXPECT_EQ(read.diffuse, written.diffuse);
        EXPECT_EQ(read.diffuseFactor, written.diffuseFactor);
        EXPECT_EQ(read.specular, written.specular);
        EXPECT_EQ(read.specularFactor, written.specularFactor);
        EXPECT_EQ(read.specularPower, written.specularPower);
        EXPECT_EQ(read.reflectivity, written.reflectivity);
        EXPECT_EQ(read.opacity, written.opacity);
        EXPECT_EQ(read.unused, written.unused);
        EXPECT_EQ(read.emissionColour, written.emissionColour);
        EXPECT_EQ(read.emission, written.emission);
        EXPECT_EQ(read.emissionCosPower, written.emissionCosPower);
        EXPECT_EQ(read.bumpScale, written.bumpScale);
        EXPECT_EQ(read.firstKey, written.firstKey);
        EXPECT_EQ(geo.name(read.secondKey), desc.materials[size_t(i)].name);
        EXPECT_EQ(geo.name(read.technique), desc.materials[size_t(i)].technique);
        for (size_t s = 0; s < 8; ++s) {
            const int32_t reference = written.slots[s].reference;
            EXPECT_EQ(read.slots[s].reference, reference);
            // An empty slot must come back with a null handle and kind 0. A filled one takes both
            // from the texture it refers to: stone's slot 2 refers to texture 1, so it gets the
            // handle of "light" and kind 3.
            EXPECT_EQ(read.slots[s].handle, reference < 0 ? nullptr : geo.textureHandle(reference));
            EXPECT_EQ(read.slots[s].kind, reference < 0 ? 0 : desc.textures[size_t(reference)].kind);
        }
    }
    // The last argument picks the key: true compares the first key, here 0.5 * 100 = 50, and false
    // the name index. The first argument is where the search starts, so stone, which is material
    // 0, is not found from 1.
    EXPECT_EQ(geo.findMaterial(0, 50, true), 1);
    EXPECT_EQ(geo.findMaterial(0, geo.findName("stone"), false), 0);
    EXPECT_EQ(geo.findMaterial(1, geo.findName("stone"), false), -1);

    // First triangle, triangle count, base vertex and vertex count of each part. The third part
    // uses only vertices 0 to 2, hence count 3 although its stream holds 4.
    const std::array<std::array<int32_t, 4>, 3> ranges = {{{0, 2, 1, 5}, {2, 2, 0, 4}, {4, 1, 0, 3}}};
    for (int32_t p = 0; p < 3; ++p) {
        const GeoPart& read = geo.part(p);
        const GeoPart& written = desc.parts[size_t(p)].values;
        SCOPED_TRACE(p);
        EXPECT_EQ(read.flags, written.flags);
        EXPECT_EQ(read.material, written.material);
        EXPECT_EQ(read.firstKey, written.firstKey);
        EXPECT_EQ(read.secondKey, written.secondKey);
        EXPECT_EQ(read.stream, written.stream);
        EXPECT_EQ(read.joints, written.joints);
        EXPECT_EQ((std::array<int32_t, 4>{read.firstTriangle, read.triangleCount, read.baseVertex,
                                          read.vertexCount}),
                  ranges[size_t(p)]);
        for (int32_t t = read.firstTriangle; t < read.firstTriangle + read.triangleCount; ++t) {
            std::array<int32_t, 3> corners;
            EXPECT_EQ(geo.triangle(t, corners), p);
            for (int32_t corner : corners)
                EXPECT_LE((geo.position(corner) - read.centre).length(), read.radius);
        }
    }
    EXPECT_EQ(geo.findPart(0, 22, false), 1);
    EXPECT_EQ(geo.findPart(2, 21, true), -1);

    std::array<int32_t, 3> corners;
    geo.triangle(3, corners);
    // Triangle 3 is the second part's {0, 3, 1}, with 6 added to each corner for the vertices of
    // stream 0.
    EXPECT_EQ(corners, (std::array<int32_t, 3>{6, 9, 7})) << "global indices: stream 1 starts at 6";
    for (int32_t s = 0; s < 2; ++s) {
        const Formats::AgmStreamDesc& stream = desc.streams[size_t(s)];
        const size_t stride = size_t(GeoVertexLayout(stream.format).stride);
        for (size_t v = 0; v < stream.positions.size(); ++v) {
            const int32_t global = int32_t(v) + (s == 0 ? 0 : 6);
            uint32_t format = 0;
            const uint8_t* data = geo.vertexData(global, format);
            EXPECT_EQ(format, stream.format);
            EXPECT_EQ(std::memcmp(data, stream.data.data() + v * stride, stride), 0);
            EXPECT_EQ(geo.position(global).y, stream.positions[v].y);
        }
    }
    EXPECT_EQ(mesh.service.callsOf("createVertexBuffer"),
              (std::vector<std::string>{"createVertexBuffer " + std::to_string(richFormat) + " 6",
                                        "createVertexBuffer " + std::to_string(plainFormat) + " 4"}));
    EXPECT_EQ(geo.streamHandle(1), 1);
    // Indices relative to each part's first vertex in its stream.
    ASSERT_EQ(mesh.service.indexBuffers.size(), 1u);
    EXPECT_EQ(geo.indexBuffer(), &mesh.service.indexBuffers[0]);
    EXPECT_EQ(mesh.service.indexBuffers[0],
              (std::vector<uint16_t>{0, 1, 2, 2, 3, 4, 0, 2, 3, 0, 3, 1, 0, 1, 2}));

    GeoRayHit none;
    EXPECT_FALSE(geo.rayTriangle(none)) << "no cast yet";
    EXPECT_TRUE(mesh.geometry.walkTree({}, true)) << "a query tree was read";
}

TEST(GeometryFile, ReleasesWhatItMadeThroughItsService) {
    RecordingGeoService service(Formats::agmBytes(richMesh()));
    { RGEO geometry(service, 2.0); }
    // The inner scope ends the geometry's life while the service still exists, since the geometry
    // calls the service as it is destroyed. Vertex buffers go first, then textures, then the index
    // buffer.
    EXPECT_EQ(service.callsOf("release"),
              (std::vector<std::string>{"releaseVertexBuffer 0", "releaseVertexBuffer 1",
                                        "releaseTexture bricks", "releaseTexture light",
                                        "releaseTexture sky", "releaseIndexBuffer"}));
}

TEST(GeometryFile, WithoutAQueryTreeCastsAndQueriesFindNothing) {
    AgmMeshDesc desc = richMesh();
    desc.queryTree = false;
    LoadedMesh mesh(desc);
    EXPECT_EQ(mesh.geometry.header().flags, 0u);
    // This ray crosses the square at height 5 and would hit at 0.25 with a tree. The answer for a
    // miss is 2.0, outside the range 0 to 1 of real hits.
    EXPECT_EQ(mesh.geometry.rayCast(GeoPoint{2, 10, 2}, GeoPoint{2, -10, 2}), 2.0);
    EXPECT_FALSE(mesh.geometry.queryTriangles({2, 5, 2}, 10, {}, {}, {}, {}, false));
    EXPECT_FALSE(mesh.geometry.walkTree([](const GeoPlane&, int32_t) { return 3u; }, true));
    GeoRayHit hit;
    EXPECT_FALSE(mesh.geometry.rayTriangle(hit));
    EXPECT_EQ(hit.part, -1);
    EXPECT_EQ(hit.u, -1.0f);
}

TEST(GeometryFile, WriterSplitsPartsToStayWithin16BitIndices) {
    AgmMeshDesc desc;
    desc.materials.push_back({"big", "", {}});
    Formats::AgmStreamDesc stream;
    for (uint32_t v = 0; v < 70000; ++v) stream.positions.push_back({float(v % 7), float(v % 5), 0});
    desc.streams.push_back(stream);
    Formats::AgmPartDesc part;
    // The first two triangles span vertices 0 to 40002 and fit one part. Taking in 69999 would
    // make a span of 70000, more than 16 bits can index, so the third starts a new part. The
    // fourth lowers that part's base to 65000, and 69997 is then stored as 4997.
    part.triangles = {{0, 1, 2}, {40000, 40001, 40002}, {69997, 69998, 69999}, {65000, 65001, 65002}};
    desc.parts.push_back(part);
    desc.queryTree = false;
    LoadedMesh mesh(desc);

    ASSERT_EQ(mesh.geometry.header().partCount, 2u);
    EXPECT_EQ(mesh.geometry.part(0).baseVertex, 0);
    EXPECT_EQ(mesh.geometry.part(0).vertexCount, 40003);
    EXPECT_EQ(mesh.geometry.part(1).baseVertex, 65000);
    EXPECT_EQ(mesh.geometry.part(1).firstTriangle, 2);
    EXPECT_EQ(mesh.service.indexBuffers[0],
              (std::vector<uint16_t>{0, 1, 2, 40000, 40001, 40002, 4997, 4998, 4999, 0, 1, 2}));
}

// Each case changes one thing of a sound file; reading must fail with a message that says what,
// and create nothing.
TEST(GeometryFile, RefusesCorruptFilesWithAClearError) {
    const Bytes good = Formats::agmBytes(richMesh());
    // Offsets are taken once, from the undamaged file, since a case may damage the very counts
    // they come from.
    const Sections at(good);
    // The query tree starts with a 4-byte count, which is why its node offsets begin with + 4. A
    // node's word at byte 12 has the axis in its top two bits, and setting both gives 3, which is
    // no axis. The node's triangle list follows at byte 16.
    struct Case {
        const char* what;
        // Numbers added to an offset are positions within a record: a part takes 116 bytes, a
        // stream 28 and a draw node 32. A triangle's corner takes three bytes, so byte 3 starts
        // the second corner.
        std::function<void(Bytes&)> corrupt;
        // A piece of the message, with the numbers the damage leads to. Moving stream 1's first
        // vertex from 6 to 7 gives vertices 7 to 11 of 10; a triangle count of 4 in part 1 gives
        // triangles 2 to 6 of 5.
        const char* expected;
    } cases[] = {
        {"another version", [](Bytes& f) { f[59] = '3'; }, "invalid version"},
        {"cut short", [](Bytes& f) { f.pop_back(); }, "Bad count of query-tree units"},
        {"a byte too many", [](Bytes& f) { f.push_back(0); }, "1 bytes follow the last section"},
        {"huge name count", [](Bytes& f) { putWord(f, 0, 0x40000000); }, "Bad count of names"},
        {"count above int32", [](Bytes& f) { putWord(f, 16, 0x90000000); }, "2415919104 triangles"},
        {"name past the table", [&](Bytes& f) { putWord(f, at.names + 4, 9999); },
         "Name 1 at byte 9999"},
        {"texture without name", [&](Bytes& f) { putWord(f, at.textures, 77); },
         "Texture reference 0 has name 77"},
        {"slot without texture",
         [&](Bytes& f) { putWord(f, at.materials + 80 + 16 * 3, 3); },
         "Material 0 has texture reference 3"},
        {"material name", [&](Bytes& f) { putWord(f, at.materials + 212, 7); },
         "Material 0 has name 7"},
        {"part material", [&](Bytes& f) { putWord(f, at.parts + 20, 2); },
         "Part 0 has material 2"},
        {"part stream", [&](Bytes& f) { putWord(f, at.parts + 40, uint32_t(-1)); },
         "Part 0 has vertex stream -1"},
        {"part triangles", [&](Bytes& f) { putWord(f, at.parts + 116 + 36, 4); },
         "Part 1 draws triangles 2 to 6 of 5"},
        {"part vertices", [&](Bytes& f) { putWord(f, at.parts + 48, 7); },
         "Part 0 draws 7 vertices from 1 of a stream of 6"},
        {"corner past the vertices", [&](Bytes& f) { f[at.triangles + 3] = 10; },
         "Triangle 0 has vertex 10 of 10"},
        {"corner outside its part", [&](Bytes& f) { f[at.triangles] = 7; },
         "Part 0: triangle 0 has vertex 7 outside its vertices 1 to 6"},
        {"parts sharing a triangle", [&](Bytes& f) { putWord(f, at.parts + 2 * 116 + 32, 3); },
         "Triangle 3 belongs to parts 1 and 2"},
        {"colour coding", [&](Bytes& f) { putWord(f, at.streams, richFormat | 0x60); },
         "Vertex stream 0 has format"},
        {"stream past the vertices", [&](Bytes& f) { putWord(f, at.streams + 28 + 16, 7); },
         "Vertex stream 1 holds vertices 7 to 11 of 10"},
        {"stream stride", [&](Bytes& f) { putWord(f, at.streams + 8, 4); }, "has stride 4"},
        {"draw child before its parent", [&](Bytes& f) { putWord(f, at.drawTree + 32 + 16, 0); },
         "Draw-tree node 1 has child 0"},
        {"draw child of two parents", [&](Bytes& f) { putWord(f, at.drawTree + 20, 1); },
         "Draw-tree node 0 has child 1"},
        {"draw range across parts", [&](Bytes& f) { putWord(f, at.drawTree + 24, 3); },
         "Draw-tree node 0 draws triangles 4 to 7 outside a part"},
        {"query tree without axis",
         [&](Bytes& f) { f[at.queryTree + 4 + 15] |= 0xc0; }, "query-tree node 0 has no axis"},
        {"query triangle past the last",
         [&](Bytes& f) { f[at.queryTree + 4 + 16] = 5; }, "lists triangle 5 of 5"},
        {"query child inside its parent",
         [&](Bytes& f) { putWord(f, at.queryTree + 4 + 12,
                                 (Agm::loadUInt32(&f[at.queryTree + 16]) & ~QueryTree::childMask) |
                                     QueryTree::hasNegative); },
         "query-tree node 0 has its child at unit 0"},
        {"query plane not finite",
         [&](Bytes& f) { putWord(f, at.queryTree + 4 + 8, 0x7fc00000); },
         "query-tree node 0 has no finite plane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.corrupt(file);
        RecordingGeoService service(file);
        try {
            RGEO geometry(service, 2.0);
            ADD_FAILURE() << "accepted";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(c.expected), std::string::npos) << error.message();
        }
        // Some cases damage only the last section, so the reader can pass this only by checking
        // the whole file before its first create call.
        EXPECT_EQ(service.calls, std::vector<std::string>{}) << "nothing is made of a refused file";
    }
}

TEST(GeometryFile, MemoryServiceNamesTheFileOfAnError) {
    Bytes file = Formats::agmBytes(richMesh());
    file[58] = '9';
    aimstream in(file.data(), int32_t(file.size()));
    try {
        readMemoryGeometry(in, "city\\north.agm");
        ADD_FAILURE() << "accepted";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_EQ(error.message(), "The mesh \"city\\north.agm\" is corrupt: invalid version");
    }
}

TEST(GeometryFile, MemoryServiceReadsTheMeshWithoutDeviceResources) {
    const Bytes file = Formats::agmBytes(richMesh());
    aimstream in(file.data(), int32_t(file.size()));
    std::shared_ptr<IGEO> geometry = readMemoryGeometry(in, "rich.agm");
    EXPECT_EQ(geometry->header().triangleCount, 5u);
    // With no device there is no index buffer or texture handle, yet the header and ray casts
    // still work. The ray below falls from height 10 to 0 and meets the square at 5, hence 0.5.
    EXPECT_EQ(geometry->indexBuffer(), nullptr);
    EXPECT_EQ(geometry->textureHandle(0), nullptr);
    EXPECT_NEAR(geometry->rayCast(GeoPoint{2, 10, 2}, GeoPoint{2, 0, 2}), 0.5, 1e-9);
    geometry->drawParts({}, {}, {});  // draws nothing, changes nothing
}
