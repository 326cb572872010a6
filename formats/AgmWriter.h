#pragma once

#include "formats/PackWriter.h"
#include "render/GeoRecords.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class aostream;

namespace Formats {

struct AgmTextureDesc {
    std::string name;
    int32_t kind = 0;
};

// A material's values; its texture slots name indices of the mesh's textures. The writer fills
// the second key and the technique with the indices of the two names ("" the default technique).
struct AgmMaterialDesc {
    std::string name;
    std::string technique;
    GeoMaterial values;
};

// A vertex stream: positions and, per vertex, the data its format announces, as stored.
struct AgmStreamDesc {
    uint32_t format = GeoFormat::position;
    std::vector<Vector3> positions;
    std::vector<uint8_t> data;

    // Appends a vertex whose data are 32-bit words (a blend-index word through std::bit_cast).
    void addVertex(const Vector3& position, std::initializer_list<float> words);
};

// A part's triangles as vertex indices of its stream. The values give the flags, material, keys,
// stream and joints; the writer fills the ranges and the bounding sphere, and splits the part
// where its triangles would reach beyond 16-bit indices from its first vertex. Names given here
// replace the keys with the indices of these names.
struct AgmPartDesc {
    GeoPart values;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::string firstName = {};
    std::string secondName = {};
};

struct AgmMeshDesc {
    std::vector<AgmTextureDesc> textures;
    std::vector<AgmMaterialDesc> materials;
    std::vector<AgmStreamDesc> streams;
    std::vector<AgmPartDesc> parts;
    // Triangle ranges count the written triangles, in part order.
    std::vector<DrawTreeNode> drawTree;
    bool queryTree = true;
};

// Writes the mesh as an ".agm" file; throws Base::Errors::Simple for a description the format
// cannot hold.
void writeAgm(aostream& out, const AgmMeshDesc& mesh);
Bytes agmBytes(const AgmMeshDesc& mesh);

}  // namespace Formats
