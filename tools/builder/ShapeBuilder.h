#pragma once

#include "formats/AgmWriter.h"

#include <array>
#include <utility>
#include <vector>

namespace Builder {

// A mesh of one material, named after its texture and tinted by the colour; no parts yet.
inline Formats::AgmMeshDesc oneMaterialMesh(const char* texture, std::array<float, 3> colour) {
    Formats::AgmMeshDesc mesh;
    mesh.textures.push_back({texture, 0});
    Formats::AgmMaterialDesc material;
    material.name = texture;
    material.values.diffuse = colour;
    material.values.diffuseFactor = 1;
    material.values.slots[GeoMaterial::base].reference = 0;
    mesh.materials.push_back(material);
    return mesh;
}

// Quads of one material in one stream, each turned to face along its normal; texture
// coordinates run in metres (x + z across, y up).
class ShapeBuilder {
public:
    void addQuad(std::array<Vector3, 4> corners, const Vector3& normal) {
        const Vector3 face = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        if (face.dot(normal) < 0) std::swap(corners[1], corners[3]);
        const uint32_t first = uint32_t(stream_.positions.size());
        for (const Vector3& p : corners)
            stream_.addVertex(p, {normal.x, normal.y, normal.z, p.x + p.z, p.y});
        triangles_.push_back({first, first + 1, first + 2});
        triangles_.push_back({first, first + 2, first + 3});
    }

    // The six faces of the box between the two corners.
    void addBox(const Vector3& low, const Vector3& high) {
        for (int axis = 0; axis < 3; ++axis) {
            for (bool upper : {false, true}) {
                Vector3 normal{};
                (&normal.x)[axis] = upper ? 1.0f : -1.0f;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                std::array<Vector3, 4> corners;
                for (size_t k = 0; k < 4; ++k) {
                    Vector3& c = corners[k];
                    (&c.x)[axis] = upper ? (&high.x)[axis] : (&low.x)[axis];
                    (&c.x)[u] = (k == 1 || k == 2) ? (&high.x)[u] : (&low.x)[u];
                    (&c.x)[v] = k >= 2 ? (&high.x)[v] : (&low.x)[v];
                }
                addQuad(corners, normal);
            }
        }
    }

    // Textured by the image of that name, tinted by the colour.
    Formats::AgmMeshDesc mesh(const char* texture, std::array<float, 3> colour) const {
        Formats::AgmMeshDesc mesh = oneMaterialMesh(texture, colour);
        Formats::AgmPartDesc part;
        part.values.flags = GeoPartFlags::drawn | GeoPartFlags::singleSided;
        part.triangles = triangles_;
        mesh.parts.push_back(part);
        Formats::AgmStreamDesc stream = stream_;
        stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
        mesh.streams.push_back(std::move(stream));
        return mesh;
    }

private:
    Formats::AgmStreamDesc stream_;
    std::vector<std::array<uint32_t, 3>> triangles_;
};

}  // namespace Builder
