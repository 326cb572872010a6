/*
 * Collects textures, materials, parts and a single vertex stream, and hands them out as a mesh
 * description. The order of calls follows the indices: addMaterial returns the one addPart takes,
 * and addPart the one addTriangle takes, none of them range-checked. Triangles reach the stream
 * through vertexIndex, which reuses equal vertices. mesh() copies everything, so building may go
 * on after it.
 */
#include "builder/MeshParts.h"

#include "render/MaterialDefines.h"

#include <utility>

namespace Builder {

void appendQuad(std::vector<MeshTriangle>& out, std::array<MeshVertex, 4> q,
                const Vector3& facing) {
    const Vector3 face = (q[1].position - q[0].position).cross(q[2].position - q[0].position);
    // Swapping corners 1 and 3 reverses the turn but keeps the diagonal from 0 to 2. Corners
    // (0,0,0), (1,0,0), (1,1,0), (0,1,0) face +z, so a facing of -z swaps them. The vertices' own
    // normals stay as given.
    if (face.dot(facing) < 0) std::swap(q[1], q[3]);
    out.push_back({q[0], q[1], q[2]});
    out.push_back({q[0], q[2], q[3]});
}

int32_t MeshParts::addMaterial(const std::string& name, const std::string& texture) {
    Formats::AgmMaterialDesc material;
    material.name = name;
    material.values.diffuse = {1, 1, 1};
    material.values.diffuseFactor = 1;
    // Taken before the push, the size is the index the texture is about to get.
    material.values.slots[GeoMaterial::base].reference = int32_t(textures_.size());
    textures_.push_back({texture, 0});
    materials_.push_back(std::move(material));
    return int32_t(materials_.size() - 1);
}

void MeshParts::reflectEnvironment(int32_t material, float reflectivity) {
    // The engine binds its own cube to a reflection of the mesh's folder: the name is not read.
    constexpr int32_t environmentCubeKind = 7;
    GeoMaterial& values = materials_[size_t(material)].values;
    values.slots[GeoMaterial::reflection].reference = int32_t(textures_.size());
    values.slots[GeoMaterial::reflection].kind = environmentCubeKind;
    textures_.push_back({"environment", environmentCubeKind});
    values.flags |= GeoMaterialFlags::reflective;
    values.reflectivity = reflectivity;
    values.specular = {1, 1, 1};
    values.specularFactor = reflectivity;
}

int32_t MeshParts::addPart(const std::string& first, const std::string& second, int32_t material,
                           bool drawn) {
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::singleSided | (drawn ? GeoPartFlags::drawn : 0u);
    part.values.material = material;
    part.firstName = first;
    part.secondName = second;
    parts_.push_back(std::move(part));
    return int32_t(parts_.size() - 1);
}

void MeshParts::addTriangle(int32_t part, const MeshTriangle& t) {
    const Vector3 face =
        (t[1].position - t[0].position).cross(t[2].position - t[0].position);
    // This is the squared length of the cross product, so the limit drops triangles with an area
    // under about 5e-7.
    if (face.dot(face) < 1e-12f) return;
    parts_[size_t(part)].triangles.push_back(
        {vertexIndex(t[0]), vertexIndex(t[1]), vertexIndex(t[2])});
}

void MeshParts::addTriangles(int32_t part, const std::vector<MeshTriangle>& triangles) {
    for (const MeshTriangle& t : triangles) addTriangle(part, t);
}

uint32_t MeshParts::vertexIndex(const MeshVertex& v) {
    const std::array<float, 8> key = {v.position.x, v.position.y, v.position.z, v.normal.x,
                                      v.normal.y,   v.normal.z,   v.u,          v.v};
    // Floats must match exactly, and a different normal or coordinate makes a new vertex, which
    // keeps hard edges. The candidate index is the vertex count before addVertex; an equal key
    // returns the stored one.
    const auto [found, added] = indices_.emplace(key, uint32_t(stream_.positions.size()));
    if (added) stream_.addVertex(v.position, {v.normal.x, v.normal.y, v.normal.z, v.u, v.v});
    return found->second;
}

Formats::AgmMeshDesc MeshParts::mesh() const {
    Formats::AgmMeshDesc mesh;
    mesh.textures = textures_;
    mesh.materials = materials_;
    mesh.parts = parts_;
    Formats::AgmStreamDesc stream = stream_;
    stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
    mesh.streams.push_back(std::move(stream));
    return mesh;
}

}  // namespace Builder
