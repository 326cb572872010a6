#include "builder/CityMesh.h"

#include <algorithm>
#include <array>
#include <set>

namespace Builder {

namespace {

struct SurfaceStyle {
    const char* name;
    std::array<float, 3> colour;
    float span;  // metres that one repeat of its texture covers
};

// The surface names are also the textures' and what collision reports. A road's texture spans
// its street's width; a facade's four rows of windows make 3 m floors.
constexpr std::array<SurfaceStyle, 6> styles = {{
    {"asphalt", {0.25f, 0.25f, 0.27f}, 4},
    {"road", {0.3f, 0.3f, 0.32f}, CityPlan::streetWidth},
    {"kerb", {0.6f, 0.6f, 0.58f}, 1},
    {"pavement", {0.55f, 0.52f, 0.5f}, 2},
    {"facade", {0.75f, 0.68f, 0.55f}, 12},
    {"roof", {0.35f, 0.3f, 0.3f}, 8},
}};

// How a quad's texture lies. Its coordinates in metres are x and z on the level, along the wall
// and up on walls; turned swaps the two, and shift moves the first before the surface's span
// divides both.
struct TexturePlacement {
    bool turned = false;
    float shift = 0;
};
enum Surface { asphalt, road, kerb, pavement, facade, roof };

constexpr uint32_t vertexFormat = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);

// Quads gathered per surface, later laid out one part per surface in one stream.
class MeshBuilder {
public:
    // A quad of four corners in order around it, turned so that its front faces along normal:
    // seen from that side its corners run clockwise.
    void addQuad(Surface surface, std::array<Vector3, 4> corners, const Vector3& normal,
                 const TexturePlacement& placement = {}) {
        const Vector3 face = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        if (face.dot(normal) < 0) std::swap(corners[1], corners[3]);
        Formats::AgmStreamDesc& vertices = surfaces_[surface].vertices;
        auto& triangles = surfaces_[surface].triangles;
        const uint32_t first = uint32_t(vertices.positions.size());
        for (const Vector3& p : corners) {
            float u = normal.y != 0 ? p.x : normal.x != 0 ? p.z : p.x;
            float v = normal.y != 0 ? p.z : p.y;
            if (placement.turned) std::swap(u, v);
            const float span = styles[surface].span;
            vertices.addVertex(p, {normal.x, normal.y, normal.z, (u + placement.shift) / span,
                                   v / span});
        }
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
    }

    // A level rectangle at height y facing up.
    void addLevel(Surface surface, const GroundRect& r, float y,
                  const TexturePlacement& placement = {}) {
        addQuad(surface, {{{r.minX, y, r.minZ}, {r.minX, y, r.maxZ}, {r.maxX, y, r.maxZ},
                           {r.maxX, y, r.minZ}}},
                Vector3::unitY, placement);
    }

    // A vertical wall over the ground segment a-b from y0 to y1, facing along normal.
    void addWall(Surface surface, const Vector2& a, const Vector2& b, float y0, float y1,
                 const Vector3& normal) {
        addQuad(surface, {{{a.x, y0, a.y}, {a.x, y1, a.y}, {b.x, y1, b.y}, {b.x, y0, b.y}}},
                normal);
    }

    Formats::AgmMeshDesc mesh() const {
        Formats::AgmMeshDesc mesh;
        Formats::AgmStreamDesc stream;
        stream.format = vertexFormat;
        for (size_t s = 0; s < styles.size(); ++s) {
            const Gathered& gathered = surfaces_[s];
            if (gathered.triangles.empty()) continue;
            const int32_t index = int32_t(mesh.materials.size());
            mesh.textures.push_back({styles[s].name, 0});
            Formats::AgmMaterialDesc material;
            material.name = styles[s].name;
            material.values.diffuse = styles[s].colour;
            material.values.diffuseFactor = 1;
            material.values.slots[GeoMaterial::base].reference = index;
            mesh.materials.push_back(material);

            Formats::AgmPartDesc part;
            part.values.flags = GeoPartFlags::drawn | GeoPartFlags::singleSided;
            part.values.material = index;
            const uint32_t first = uint32_t(stream.positions.size());
            for (const auto& t : gathered.triangles)
                part.triangles.push_back({first + t[0], first + t[1], first + t[2]});
            mesh.parts.push_back(part);
            stream.positions.insert(stream.positions.end(), gathered.vertices.positions.begin(),
                                    gathered.vertices.positions.end());
            stream.data.insert(stream.data.end(), gathered.vertices.data.begin(),
                               gathered.vertices.data.end());
        }
        mesh.streams.push_back(std::move(stream));
        return mesh;
    }

private:
    struct Gathered {
        Formats::AgmStreamDesc vertices;
        std::vector<std::array<uint32_t, 3>> triangles;
    };
    std::array<Gathered, styles.size()> surfaces_;
};

// A side of a ground rectangle and the way out of it.
struct Side {
    Vector2 a, b;
    Vector3 outward;
};

std::array<Side, 4> rectSides(const GroundRect& r) {
    return {{{{r.minX, r.minZ}, {r.maxX, r.minZ}, -Vector3::unitZ},
             {{r.maxX, r.minZ}, {r.maxX, r.maxZ}, Vector3::unitX},
             {{r.maxX, r.maxZ}, {r.minX, r.maxZ}, Vector3::unitZ},
             {{r.minX, r.maxZ}, {r.minX, r.minZ}, -Vector3::unitX}}};
}

// The cells of a rectangle cut at every given coordinate inside it.
std::vector<GroundRect> cells(const GroundRect& area, std::set<float> xs, std::set<float> zs) {
    xs.insert({area.minX, area.maxX});
    zs.insert({area.minZ, area.maxZ});
    std::vector<float> x, z;
    std::copy_if(xs.begin(), xs.end(), std::back_inserter(x),
                 [&](float v) { return v >= area.minX && v <= area.maxX; });
    std::copy_if(zs.begin(), zs.end(), std::back_inserter(z),
                 [&](float v) { return v >= area.minZ && v <= area.maxZ; });
    std::vector<GroundRect> result;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        for (size_t j = 0; j + 1 < z.size(); ++j) result.push_back({x[i], z[j], x[i + 1], z[j + 1]});
    return result;
}

// Road cells: the district cut along every street edge; a cell on two streets is a crossing.
void addStreets(MeshBuilder& builder, const CityPlan& plan, const GroundRect& area) {
    std::set<float> xs, zs;
    for (const CityStreet& street : plan.streets) {
        const GroundRect s = street.surface();
        xs.insert({s.minX, s.maxX});
        zs.insert({s.minZ, s.maxZ});
    }
    for (const GroundRect& cell : cells(area, xs, zs)) {
        const Vector2 centre = cell.centre();
        const auto on = [&](const CityStreet& street) { return street.surface().contains(centre); };
        const auto streets = std::count_if(plan.streets.begin(), plan.streets.end(), on);
        if (streets > 1) builder.addLevel(asphalt, cell, 0);
        if (streets != 1) continue;
        // The road texture's centre line (u = 0.5, along v) on the street's centre line.
        const CityStreet& street = *std::find_if(plan.streets.begin(), plan.streets.end(), on);
        const bool alongZ = street.from.x == street.to.x;
        const float centreLine = alongZ ? street.from.x : street.from.y;
        builder.addLevel(road, cell, 0, {!alongZ, street.width / 2 - centreLine});
    }
}

// A block's pavement around its buildings, its kerb on every side that faces a street, and its
// buildings.
void addBlock(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    const GroundRect& b = block.bounds;
    const float top = CityPlan::kerbHeight;
    std::set<float> xs, zs;
    for (const CityBuilding& building : block.buildings) {
        xs.insert({building.footprint.minX, building.footprint.maxX});
        zs.insert({building.footprint.minZ, building.footprint.maxZ});
    }
    for (const GroundRect& cell : cells(b, xs, zs)) {
        const bool built = std::any_of(
            block.buildings.begin(), block.buildings.end(),
            [&](const CityBuilding& building) { return building.footprint.contains(cell.centre()); });
        if (!built) builder.addLevel(pavement, cell, top);
    }

    for (const Side& side : rectSides(b)) {
        const Vector2 middle = (side.a + side.b) * 0.5f;
        if (plan.onStreet(middle + Vector2{side.outward.x, side.outward.z} * 0.5f))
            builder.addWall(kerb, side.a, side.b, 0, top, side.outward);
    }
    for (const CityBuilding& building : block.buildings) {
        for (const Side& side : rectSides(building.footprint))
            builder.addWall(facade, side.a, side.b, top, building.height, side.outward);
        builder.addLevel(roof, building.footprint, building.height);
    }
}

// The low-detail block: its pavement whole at kerb height without kerbs, and a box per building.
void addLowBlock(MeshBuilder& builder, const CityBlock& block) {
    builder.addLevel(pavement, block.bounds, CityPlan::kerbHeight);
    for (const CityBuilding& building : block.buildings) {
        for (const auto& [a, b, outward] : rectSides(building.footprint))
            builder.addWall(facade, a, b, CityPlan::kerbHeight, building.height, outward);
        builder.addLevel(roof, building.footprint, building.height);
    }
}

// The base block: one box from the ground to its highest roof.
void addBlockBox(MeshBuilder& builder, const CityBlock& block) {
    float top = CityPlan::kerbHeight;
    for (const CityBuilding& building : block.buildings) top = std::max(top, building.height);
    for (const auto& [a, b, outward] : rectSides(block.bounds))
        builder.addWall(facade, a, b, 0, top, outward);
    builder.addLevel(roof, block.bounds, top);
}

Formats::AgmMeshDesc districtMesh(const CityPlan& plan, int32_t district,
                                  void (*addOne)(MeshBuilder&, const CityBlock&)) {
    MeshBuilder builder;
    addStreets(builder, plan, plan.districts[size_t(district)].bounds);
    for (const CityBlock& block : plan.blocks)
        if (block.district == district) addOne(builder, block);
    return builder.mesh();
}

}  // namespace

Formats::AgmMeshDesc cityDistrictMeshLow(const CityPlan& plan, int32_t district) {
    return districtMesh(plan, district, addLowBlock);
}

Formats::AgmMeshDesc cityDistrictMeshBase(const CityPlan& plan, int32_t district) {
    return districtMesh(plan, district, addBlockBox);
}

Formats::AgmMeshDesc cityDistrictMesh(const CityPlan& plan, int32_t district) {
    MeshBuilder builder;
    addStreets(builder, plan, plan.districts[size_t(district)].bounds);
    for (const CityBlock& block : plan.blocks)
        if (block.district == district) addBlock(builder, plan, block);
    return builder.mesh();
}

std::string cityMeshName(const CityDistrict& district, const char* variant) {
    return "city\\" + district.name + variant;
}

}  // namespace Builder
