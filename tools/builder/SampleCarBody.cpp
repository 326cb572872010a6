#include "builder/SampleCarBody.h"

#include "builder/ShapeBuilder.h"

#include <string>
#include <utility>
#include <vector>

namespace Builder {

namespace {

// How far each level pushes the middle of a side in.
constexpr float dentDepth[3] = {0, 0.06f, 0.16f};

struct Side {
    const char* zone;
    Vector3 normal;
};

const Side zoneSides[4] = {
    {"front", {0, 0, 1}}, {"rear", {0, 0, -1}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}}};

class BodyBuilder {
public:
    explicit BodyBuilder(const Vector3& half) : half_(half) {}

    // The face of the box on that side, its middle moved by the offset along the normal, as
    // four triangles about the middle.
    std::vector<std::array<uint32_t, 3>> face(const Vector3& normal, float offset) {
        const std::array<Vector3, 4> c = corners(normal);
        const Vector3 middle = (c[0] + c[1] + c[2] + c[3]) * 0.25f + normal * offset;
        std::vector<std::array<uint32_t, 3>> triangles;
        for (size_t i = 0; i < 4; ++i) {
            std::array<Vector3, 3> t = {c[i], c[(i + 1) % 4], middle};
            if ((t[1] - t[0]).cross(t[2] - t[0]).dot(normal) < 0) std::swap(t[1], t[2]);
            const auto first = uint32_t(stream_.positions.size());
            for (const Vector3& p : t)
                stream_.addVertex(p, {normal.x, normal.y, normal.z, p.x + p.z, p.y});
            triangles.push_back({first, first + 1, first + 2});
        }
        return triangles;
    }

    Formats::AgmStreamDesc stream() const {
        Formats::AgmStreamDesc stream = stream_;
        stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
        return stream;
    }

private:
    std::array<Vector3, 4> corners(const Vector3& normal) const {
        // The two axes across the normal, scaled to the box.
        const int32_t axis = normal.x != 0 ? 0 : normal.y != 0 ? 1 : 2;
        Vector3 u{}, v{};
        (&u.x)[(axis + 1) % 3] = (&half_.x)[(axis + 1) % 3];
        (&v.x)[(axis + 2) % 3] = (&half_.x)[(axis + 2) % 3];
        const Vector3 c{normal.x * half_.x, normal.y * half_.y, normal.z * half_.z};
        return {c - u - v, c + u - v, c + u + v, c - u + v};
    }

    Vector3 half_;
    Formats::AgmStreamDesc stream_;
};

Formats::AgmPartDesc part(std::vector<std::array<uint32_t, 3>> triangles, std::string first,
                          std::string second, bool drawn) {
    Formats::AgmPartDesc desc;
    desc.values.flags = GeoPartFlags::singleSided | (drawn ? GeoPartFlags::drawn : 0u);
    desc.triangles = std::move(triangles);
    desc.firstName = std::move(first);
    desc.secondName = std::move(second);
    return desc;
}

}  // namespace

Formats::AgmMeshDesc carBodyWithZones(const Vector3& size, const char* texture,
                                      std::array<float, 3> colour) {
    BodyBuilder body(size * 0.5f);
    Formats::AgmMeshDesc mesh = oneMaterialMesh(texture, colour);

    std::vector<std::array<uint32_t, 3>> plain = body.face({0, 1, 0}, 0);
    for (const auto& t : body.face({0, -1, 0}, 0)) plain.push_back(t);
    mesh.parts.push_back(part(std::move(plain), "Body", "body", true));
    for (const Side& side : zoneSides)
        for (int32_t level = 0; level < 3; ++level)
            mesh.parts.push_back(part(body.face(side.normal, -dentDepth[level]),
                                      std::string("Def_") + side.zone,
                                      "dmg_" + std::to_string(level), level == 0));
    mesh.parts.push_back(part(body.face(zoneSides[0].normal, 0.03f), "Def_front_1", "dmg_0", false));
    mesh.streams.push_back(body.stream());
    return mesh;
}

}  // namespace Builder
