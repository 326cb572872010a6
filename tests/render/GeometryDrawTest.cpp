/*
 * Checks how a loaded mesh draws itself, by the calls it makes on a recording service. A test
 * builds a mesh description, loads it as a LoadedMesh, draws, and compares the recorded strings in
 * order; where the whole sequence counts, the log is cleared just before the draw. A draw string
 * lists the flags, first vertex, vertex count, first triangle and triangle count. The skinning
 * test instead reads the vertex bytes that the draw wrote into the service's buffer.
 */
#include "core/base/Errors.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

using Strings = std::vector<std::string>;

// A unit square of two triangles at x offset, in its own part of the given flags and material.
void addSquare(Formats::AgmMeshDesc& mesh, float x, uint32_t flags, int32_t material) {
    // The mesh must already have its first stream; all squares share it.
    Formats::AgmStreamDesc& stream = mesh.streams[0];
    // Taken before the corners are added: the triangles index the whole stream, so the second
    // square uses vertices 4 to 7.
    const uint32_t first = uint32_t(stream.positions.size());
    for (const Vector3& corner : {Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 1}, Vector3{1, 0, 0}})
        stream.positions.push_back(corner + Vector3{x, 0, 0});
    Formats::AgmPartDesc part;
    part.values.flags = flags;
    part.values.material = material;
    part.triangles = {{first, first + 1, first + 2}, {first, first + 2, first + 3}};
    mesh.parts.push_back(part);
}

// Takes an x offset and flags per square. Square i gets vertices 4i to 4i + 3, triangles 2i and 2i
// + 1, and material 0 or 1 in turn, which is where the numbers in the expected draw strings come
// from.
Formats::AgmMeshDesc squares(const std::vector<std::pair<float, uint32_t>>& parts) {
    Formats::AgmMeshDesc mesh;
    mesh.materials = {{"a", "", {}}, {"b", "", {}}};
    mesh.streams.emplace_back();
    for (size_t i = 0; i < parts.size(); ++i)
        addSquare(mesh, parts[i].first, parts[i].second, int32_t(i % 2));
    return mesh;
}

// Keeps the calls whose names begin with "set" or "draw", in order, so that locks and other calls
// don't disturb the comparison.
Strings drawCalls(const RecordingGeoService& service) {
    Strings kept;
    for (const std::string& call : service.calls)
        if (call.rfind("set", 0) == 0 || call.rfind("draw", 0) == 0) kept.push_back(call);
    return kept;
}

constexpr uint32_t drawn = GeoPartFlags::drawn;

}  // namespace

TEST(GeometryDraw, PartsWhollyBehindAPlaneOrNotDrawnAreLeftOut) {
    LoadedMesh mesh(squares({{0, drawn}, {10, drawn | GeoPartFlags::singleSided}, {20, drawn},
                             {30, 0}, {40, drawn | GeoPartFlags::drawTree}}));
    mesh.service.calls.clear();
    // Keeps x <= 21: the third square's sphere straddles the plane.
    const GeoPlane keep{{-1, 0, 0}, -21};
    mesh.geometry.drawParts(std::span(&keep, 1), {}, {});
    EXPECT_EQ(drawCalls(mesh.service),
              (Strings{"setIndexBuffer", "setVertexBuffer 0", "setMaterial 0", "draw 1 0 4 0 2",
                       "setVertexBuffer 0", "setMaterial 1", "draw 17 4 4 2 2",
                       "setVertexBuffer 0", "setMaterial 0", "draw 1 8 4 4 2"}));

    mesh.service.calls.clear();
    // Keeps x >= 100, which no square reaches. The index buffer is still set, because that comes
    // before the parts are tested.
    const GeoPlane dropAll{{1, 0, 0}, 100};
    mesh.geometry.drawParts(std::span(&dropAll, 1), {}, {});
    EXPECT_EQ(drawCalls(mesh.service), Strings{"setIndexBuffer"});
}

// Three parts drawn through the tree: the root splits at x = 5 and holds the middle square; its
// non-negative child holds the square beyond, the other child the square before.
TEST(GeometryDraw, TheDrawTreeDrawsNearestTheEyeFirst) {
    const uint32_t sorted = drawn | GeoPartFlags::drawTree;
    Formats::AgmMeshDesc desc = squares({{0, sorted}, {5, sorted}, {10, sorted}});
    // A node holds its plane, the child on the non-negative side, the other child, then a triangle
    // count and the first triangle; -1 means no child. The root has triangles 2 and 3, child 1 has
    // 4 and 5, child 2 has 0 and 1.
    desc.drawTree = {{{{1, 0, 0}, 5}, 1, 2, 2, 2}, {{}, -1, -1, 2, 4}, {{}, -1, -1, 2, 0}};
    LoadedMesh mesh(desc);

    mesh.service.calls.clear();
    // The eye at x = 20 is on the non-negative side of x = 5, so the order is child 1, root, child
    // 2: first triangles 4, 2, 0.
    mesh.geometry.drawParts({}, {}, {20, 0, 0});
    EXPECT_EQ(drawCalls(mesh.service),
              (Strings{"setIndexBuffer", "setVertexBuffer 0", "setMaterial 0", "draw 33 8 4 4 2",
                       "setVertexBuffer 0", "setMaterial 1", "draw 33 4 4 2 2",
                       "setVertexBuffer 0", "setMaterial 0", "draw 33 0 4 0 2"}));

    mesh.service.calls.clear();
    mesh.geometry.drawParts({}, {}, {-20, 0, 0});
    const Strings calls = drawCalls(mesh.service);
    // From x = -20 the order turns round. The first three calls, which set the buffers and
    // material 0, are the same as before and are skipped.
    EXPECT_EQ(Strings(calls.begin() + 3, calls.end()),
              (Strings{"draw 33 0 4 0 2", "setVertexBuffer 0", "setMaterial 1", "draw 33 4 4 2 2",
                       "setVertexBuffer 0", "setMaterial 0", "draw 33 8 4 4 2"}));
}

TEST(GeometryDraw, ConsecutiveTreeRangesOfOnePartSetItOnce) {
    const uint32_t sorted = drawn | GeoPartFlags::drawTree;
    Formats::AgmMeshDesc desc = squares({{0, sorted}});
    // One square split between two nodes: the root holds triangle 0 and its child triangle 1. The
    // eye at z = 1 is beyond the plane z = 0.5, so the child is drawn first, and the second draw
    // needs no new buffer or material.
    desc.drawTree = {{{{0, 0, 1}, 0.5f}, 1, -1, 1, 0}, {{}, -1, -1, 1, 1}};
    LoadedMesh mesh(desc);
    mesh.service.calls.clear();
    mesh.geometry.drawParts({}, {}, {0, 0, 1});
    EXPECT_EQ(drawCalls(mesh.service), (Strings{"setIndexBuffer", "setVertexBuffer 0",
                                                 "setMaterial 0", "draw 33 0 4 1 1",
                                                 "draw 33 0 4 0 1"}));
}

// Two vertices skinned by two joints: the first all by joint slot 1, the second half and half
// (stored weights 0.5, 0, 0 and one minus their sum on the fourth influence).
TEST(GeometryDraw, ASkinnedPartIsWrittenToItsBufferThroughThePalette) {
    Formats::AgmMeshDesc desc;
    desc.materials.push_back({"skin", "", {}});
    Formats::AgmStreamDesc stream;
    stream.format = GeoFormat::position | GeoFormat::weights(3) | GeoFormat::blendIndex |
                    GeoFormat::normal;
    // Seven floats follow the position: three weights, the joint word, the normal. The lowest byte
    // of the word is the slot of the first influence and the highest that of the fourth, so
    // 0x00000001 puts slot 1 first and 0x01000000 puts it last.
    stream.addVertex({1, 0, 0}, {1, 0, 0, std::bit_cast<float>(0x00000001u), 1, 0, 0});
    stream.addVertex({0, 2, 0}, {0.5f, 0, 0, std::bit_cast<float>(0x01000000u), 1, 0, 0});
    stream.addVertex({0, 0, 3}, {1, 0, 0, 0, 1, 0, 0});
    desc.streams.push_back(stream);
    Formats::AgmPartDesc part;
    part.values.flags = drawn | GeoPartFlags::skinned;
    // The slots in the vertices go through this table to the palette: slot 0 takes moved, slot 1
    // takes turned.
    part.values.joints[0] = 0;
    part.values.joints[1] = 1;
    part.triangles = {{0, 1, 2}};
    desc.parts.push_back(part);
    LoadedMesh mesh(desc);

    Matrix4 moved = Matrix4::identity;
    // The translation sits in the fourth row, so a vertex is a row vector multiplied from the
    // left. Normals don't take the translation: vertex 2 moves by 10, while the half of moved in
    // vertex 1's normal stays (1, 0, 0).
    moved.m[3][0] = 10;
    // A quarter turn about z: x goes to y.
    Matrix4 turned = Matrix4::zero;
    turned.m[0][1] = 1;
    turned.m[1][0] = -1;
    turned.m[2][2] = 1;
    turned.m[3][3] = 1;
    const Matrix4 palette[] = {moved, turned};
    mesh.geometry.drawParts({}, palette, {});

    auto vertex = [&](int v) {
        // A vertex is 12 bytes of position and 28 of the rest. The normal comes after the position
        // and 16 bytes of weights and joint word.
        const uint8_t* bytes = mesh.service.vertexBuffers[0].data() + size_t(v) * (12 + 28);
        std::array<float, 3> position, normal;
        std::memcpy(position.data(), bytes, 12);
        std::memcpy(normal.data(), bytes + 12 + 16, 12);
        return std::pair(position, normal);
    };
    EXPECT_EQ(vertex(0).first, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(vertex(0).second, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(vertex(1).first, (std::array<float, 3>{4, 1, 0})) << "(10, 2, 0) / 2 + (-2, 0, 0) / 2";
    // The blend of (1, 0, 0) and (0, 1, 0) is written as it is, not brought back to unit length.
    EXPECT_EQ(vertex(1).second, (std::array<float, 3>{0.5f, 0.5f, 0}));
    EXPECT_EQ(vertex(2).first, (std::array<float, 3>{10, 0, 3}));
    // The part is written under a single lock, for stream 0 from vertex 0 over three vertices,
    // with one unlock to match.
    EXPECT_EQ(mesh.service.callsOf("lockVertexRange"), Strings{"lockVertexRange 0 0 3"});
    EXPECT_EQ(mesh.service.callsOf("unlockVertexBuffer"), Strings{"unlockVertexBuffer 0"});

    // One matrix is too few, because the part names joint 1; the draw throws.
    const Matrix4 tooShort[] = {moved};
    EXPECT_THROW(mesh.geometry.drawParts({}, tooShort, {}), Base::Errors::Simple);
}

TEST(GeometryDraw, DrawRangeDrawsAsAPartWithTheGivenFlags) {
    LoadedMesh mesh(squares({{0, drawn}, {3, drawn}}));
    mesh.service.calls.clear();
    GeoIndexBuffer other = &mesh.service.indexBuffers.emplace_back(6, 0);
    // The arguments are the index buffer, material 1, flags 16, first vertex 2 and vertex count 4,
    // stream 0, first triangle 1 and triangle count 3. The range need not match a part of the
    // mesh.
    mesh.geometry.drawRange(other, 1, 16, 2, 4, 0, 1, 3);
    EXPECT_EQ(drawCalls(mesh.service), (Strings{"setIndexBuffer", "setVertexBuffer 0",
                                                 "setMaterial 1", "draw 16 2 4 1 3"}));
}

TEST(GeometryDraw, TrianglesBecomeIndicesFromTheStreamBase) {
    LoadedMesh mesh(squares({{0, drawn}, {3, drawn}}));
    const int32_t triangles[] = {3, 0};
    std::array<uint16_t, 6> indices{};
    mesh.geometry.trianglesToIndices(0, 4, triangles, indices);
    // Triangle 3 is (4, 6, 7), which less the base 4 gives (0, 2, 3). Triangle 0 lies before the
    // base, so its indices wrap round in 16 bits: -4 becomes 65532.
    EXPECT_EQ(indices, (std::array<uint16_t, 6>{0, 2, 3, uint16_t(-4), uint16_t(-3), uint16_t(-2)}));
    // Two triangles need six indices; room for five throws.
    std::array<uint16_t, 5> tooFew{};
    EXPECT_THROW(mesh.geometry.trianglesToIndices(0, 0, triangles, tooFew), Base::Errors::Simple);
}
