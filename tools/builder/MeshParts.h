#pragma once

#include "formats/AgmWriter.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Builder {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0, v = 0;
};

using MeshTriangle = std::array<MeshVertex, 3>;

// Appends the two triangles of a convex quad, its corners in order round it, turned to face along
// `facing`.
void appendQuad(std::vector<MeshTriangle>& out, std::array<MeshVertex, 4> corners,
                const Vector3& facing);

// A mesh of several materials and named parts over one stream of positions, normals and one
// texture-coordinate pair; a vertex that a part repeats is stored once.
class MeshParts {
public:
    // A material of that name textured by the image named without its "im\"; returns its index.
    int32_t addMaterial(const std::string& name, const std::string& texture);
    // The material mirrors the scene around the mesh: the scene manager's environment cube,
    // added at that share of its light as the material's specular term.
    void reflectEnvironment(int32_t material, float reflectivity);
    // A part of the material, drawn or hidden, with its two names; returns its index.
    int32_t addPart(const std::string& first, const std::string& second, int32_t material,
                    bool drawn);
    // A triangle turning counter-clockwise about its face's normal; one of no area is left out.
    void addTriangle(int32_t part, const MeshTriangle& triangle);
    void addTriangles(int32_t part, const std::vector<MeshTriangle>& triangles);

    Formats::AgmMeshDesc mesh() const;

private:
    uint32_t vertexIndex(const MeshVertex& vertex);

    std::vector<Formats::AgmTextureDesc> textures_;
    std::vector<Formats::AgmMaterialDesc> materials_;
    std::vector<Formats::AgmPartDesc> parts_;
    Formats::AgmStreamDesc stream_;
    std::map<std::array<float, 8>, uint32_t> indices_;
};

}  // namespace Builder
