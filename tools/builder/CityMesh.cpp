#include "builder/CityMesh.h"

#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "builder/SampleObjects.h"
#include "traffic/RuleTypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>

namespace Builder {

namespace {

struct SurfaceStyle {
    const char* name;
    std::array<float, 3> colour;
    float span;         // metres that one repeat of its texture covers
    bool drawn = true;  // false: for collision alone, untextured
};

// The surface names are also the textures' and what collision reports. A road's texture spans
// its street's width; a facade's four rows of windows make 3 m floors. In drawing order: the
// buildings first and the ground last, so that the depth test throws away the ground they hide
// before it is shaded. The standing props' walls are not drawn: the props draw themselves.
constexpr std::array<SurfaceStyle, 11> styles = {{
    {"facade", {0.75f, 0.68f, 0.55f}, 12},
    {"roof", {0.35f, 0.3f, 0.3f}, 8},
    {"gate", {0.45f, 0.5f, 0.55f}, 2},
    {"sign", {0.75f, 0.15f, 0.12f}, 0.6f},
    {"kerb", {0.6f, 0.6f, 0.58f}, 1},
    {"pavement", {0.55f, 0.52f, 0.5f}, 2},
    {"grass", {0.35f, 0.5f, 0.25f}, 4},
    {"road", {0.3f, 0.3f, 0.32f}, CityPlan::streetWidth},
    {"asphalt", {0.25f, 0.25f, 0.27f}, 4},
    {"marking", {0.85f, 0.85f, 0.85f}, 1},
    {"prop", {1, 1, 1}, 1, false},
}};

// How a quad's texture lies. Its coordinates in metres are x and z on the level, along the wall
// and up on walls; turned swaps the two, and shift moves the first before the surface's span
// divides both.
struct TexturePlacement {
    bool turned = false;
    float shift = 0;
};
enum Surface { facade, roof, gate, sign, kerb, pavement, grass, road, asphalt, marking, prop };

constexpr uint32_t vertexFormat = GeoFormat::position | GeoFormat::normal | GeoFormat::uvPairs(1);
// The height of a wall's foot band (m).
constexpr float wallFootBand = 3;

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

    // A vertical wall over the ground segment a-b from y0 to y1, facing along normal. A tall
    // wall's foot is a band of its own, so that the sky's light baked into the vertices falls
    // off within it rather than over the whole wall.
    void addWall(Surface surface, const Vector2& a, const Vector2& b, float y0, float y1,
                 const Vector3& normal) {
        if (y1 - y0 > 2 * wallFootBand) {
            addWall(surface, a, b, y0, y0 + wallFootBand, normal);
            y0 += wallFootBand;
        }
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
            const SurfaceStyle& style = styles[s];
            Formats::AgmMaterialDesc material;
            material.name = style.name;
            material.values.diffuse = style.colour;
            material.values.diffuseFactor = 1;
            if (style.drawn) {
                material.values.slots[GeoMaterial::base].reference = int32_t(mesh.textures.size());
                mesh.textures.push_back({style.name, 0});
            }
            mesh.materials.push_back(material);

            Formats::AgmPartDesc part;
            part.values.flags =
                GeoPartFlags::singleSided | (style.drawn ? GeoPartFlags::drawn : 0u);
            part.values.material = int32_t(mesh.materials.size()) - 1;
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

// The coordinates from low to high: both ends and those given that lie between them.
std::vector<float> cutsWithin(std::set<float> at, float low, float high) {
    at.insert({low, high});
    std::vector<float> kept;
    std::copy_if(at.begin(), at.end(), std::back_inserter(kept),
                 [&](float v) { return v >= low && v <= high; });
    return kept;
}

// The cells of a rectangle cut at every given coordinate inside it.
std::vector<GroundRect> cells(const GroundRect& area, const std::set<float>& xs,
                              const std::set<float>& zs) {
    const std::vector<float> x = cutsWithin(xs, area.minX, area.maxX);
    const std::vector<float> z = cutsWithin(zs, area.minZ, area.maxZ);
    std::vector<GroundRect> result;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        for (size_t j = 0; j + 1 < z.size(); ++j)
            result.push_back({x[i], z[j], x[i + 1], z[j + 1]});
    return result;
}

bool built(const CityBlock& block, const Vector2& p) {
    return std::any_of(
        block.buildings.begin(), block.buildings.end(),
        [&](const CityBuilding& building) { return building.footprint.contains(p); });
}

// Rectangles over the cells of a grid (columns between the xs, rows between the zs) by their
// labels, row by row: each grows along its row, then over the rows above, as far as its label
// runs, so that neighbouring cells of one label make few rectangles. Cells labelled -1 are left
// uncovered.
std::vector<std::pair<GroundRect, int32_t>> mergedCells(const std::vector<float>& x,
                                                        const std::vector<float>& z,
                                                        std::vector<int32_t> labels) {
    const size_t columns = x.size() - 1, rows = z.size() - 1;
    const auto label = [&](size_t column, size_t row) -> int32_t& {
        return labels[row * columns + column];
    };
    std::vector<std::pair<GroundRect, int32_t>> merged;
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < columns; ++i) {
            const int32_t kind = label(i, j);
            if (kind < 0) continue;
            size_t lastColumn = i, lastRow = j;
            while (lastColumn + 1 < columns && label(lastColumn + 1, j) == kind) ++lastColumn;
            const auto rowRuns = [&](size_t row) {
                for (size_t c = i; c <= lastColumn; ++c)
                    if (label(c, row) != kind) return false;
                return true;
            };
            while (lastRow + 1 < rows && rowRuns(lastRow + 1)) ++lastRow;
            // Covered now: later rectangles pass over these cells.
            for (size_t row = j; row <= lastRow; ++row)
                for (size_t c = i; c <= lastColumn; ++c) label(c, row) = -1;
            merged.push_back({{x[i], z[j], x[lastColumn + 1], z[lastRow + 1]}, kind});
        }
    return merged;
}

bool facesStreet(const CityPlan& plan, const Side& side) {
    const Vector2 middle = (side.a + side.b) * 0.5f;
    return plan.onStreet(middle + Vector2{side.outward.x, side.outward.z} * 0.5f);
}

// The block within its pavements: they run along the sides that face a street.
GroundRect withinPavements(const CityPlan& plan, const CityBlock& block) {
    GroundRect inner = block.bounds;
    const float w = CityPlan::pavementWidth;
    for (const Side& side : rectSides(block.bounds)) {
        if (!facesStreet(plan, side)) continue;
        if (side.outward.x < 0) inner.minX += w;
        if (side.outward.x > 0) inner.maxX -= w;
        if (side.outward.z < 0) inner.minZ += w;
        if (side.outward.z > 0) inner.maxZ -= w;
    }
    return inner;
}

// A block's open ground at kerb height: pavement, and a park's grass within its pavements. The
// block is cut at its pavements' inner edges and, when they stand on it, along its buildings'
// walls; its cells merge into larger rectangles, so that a block of many buildings does not
// shatter its ground into slivers.
void addGround(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block,
               bool aroundBuildings) {
    const GroundRect& b = block.bounds;
    const GroundRect lot = withinPavements(plan, block);
    std::set<float> xs{lot.minX, lot.maxX}, zs{lot.minZ, lot.maxZ};
    for (const CityForecourt& forecourt : plan.forecourts) {
        xs.insert({forecourt.ground.minX, forecourt.ground.maxX});
        zs.insert({forecourt.ground.minZ, forecourt.ground.maxZ});
    }
    if (aroundBuildings)
        for (const CityBuilding& building : block.buildings) {
            xs.insert({building.footprint.minX, building.footprint.maxX});
            zs.insert({building.footprint.minZ, building.footprint.maxZ});
        }
    const std::vector<float> x = cutsWithin(xs, b.minX, b.maxX), z = cutsWithin(zs, b.minZ, b.maxZ);
    std::vector<int32_t> surfaces;
    for (size_t j = 0; j + 1 < z.size(); ++j)
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            const Vector2 centre{(x[i] + x[i + 1]) / 2, (z[j] + z[j + 1]) / 2};
            surfaces.push_back((aroundBuildings && built(block, centre)) ||
                                       plan.onForecourt(centre)
                                   ? -1
                               : block.park && lot.contains(centre) ? grass
                                                                    : pavement);
        }
    for (const auto& [cell, surface] : mergedCells(x, z, std::move(surfaces)))
        builder.addLevel(Surface(surface), cell, CityPlan::kerbHeight);
}

// Painted widths (m): a stop line's, and a solid centre line's, as wide as the road texture's
// dashes.
constexpr float stopLineWidth = 0.4f;
constexpr float centreLineWidth = 0.28f;

// The ground a straight line along x or along z covers, painted that wide.
GroundRect stripe(const Vector2& a, const Vector2& b, float width) {
    GroundRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    const float half = width / 2;
    if (r.maxX - r.minX > r.maxZ - r.minZ)
        r = {r.minX, r.minZ - half, r.maxX, r.maxZ + half};
    else
        r = {r.minX - half, r.minZ, r.maxX + half, r.maxZ};
    return r;
}

// The stop lines and solid centre lines the traffic rules check, painted where the rules put
// them, so that a driver sees every line he can be fined for.
std::vector<GroundRect> markings(const CityPlan& plan) {
    namespace LineType = PDDCore::LineType;
    std::vector<GroundRect> painted;
    for (const Formats::RuleBlockDesc& line : CityRules(plan, CityRoads(plan)).scene.blocks) {
        if (line.type == LineType::stop)
            painted.push_back(stripe(line.points.front(), line.points.back(), stopLineWidth));
        else if (line.type == LineType::solid)
            painted.push_back(stripe(line.points.front(), line.points.back(), centreLineWidth));
    }
    return painted;
}

// A cell of one street's road, cut where markings cross it: road around them, marking under
// them.
void addRoadCell(MeshBuilder& builder, const GroundRect& cell, const TexturePlacement& placement,
                 const std::vector<GroundRect>& painted) {
    std::set<float> xs, zs;
    std::vector<GroundRect> within;
    for (const GroundRect& m : painted) {
        const GroundRect clipped{std::max(m.minX, cell.minX), std::max(m.minZ, cell.minZ),
                                 std::min(m.maxX, cell.maxX), std::min(m.maxZ, cell.maxZ)};
        if (clipped.minX >= clipped.maxX || clipped.minZ >= clipped.maxZ) continue;
        within.push_back(clipped);
        xs.insert({clipped.minX, clipped.maxX});
        zs.insert({clipped.minZ, clipped.maxZ});
    }
    if (within.empty()) return builder.addLevel(road, cell, 0, placement);
    const std::vector<float> x = cutsWithin(xs, cell.minX, cell.maxX);
    const std::vector<float> z = cutsWithin(zs, cell.minZ, cell.maxZ);
    std::vector<int32_t> surfaces;
    for (size_t j = 0; j + 1 < z.size(); ++j)
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            const Vector2 centre{(x[i] + x[i + 1]) / 2, (z[j] + z[j + 1]) / 2};
            const bool marked = std::any_of(
                within.begin(), within.end(),
                [&](const GroundRect& m) { return m.contains(centre); });
            surfaces.push_back(marked ? marking : road);
        }
    for (const auto& [piece, surface] : mergedCells(x, z, std::move(surfaces)))
        builder.addLevel(Surface(surface), piece, 0,
                         surface == road ? placement : TexturePlacement{});
}

// Road cells: the district cut along every street edge; a cell on two streets is a crossing.
void addStreets(MeshBuilder& builder, const CityPlan& plan, const GroundRect& area) {
    std::set<float> xs, zs;
    for (const CityStreet& street : plan.streets) {
        const GroundRect s = street.surface();
        xs.insert({s.minX, s.maxX});
        zs.insert({s.minZ, s.maxZ});
    }
    const std::vector<GroundRect> painted = markings(plan);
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
        addRoadCell(builder, cell, {!alongZ, street.width / 2 - centreLine}, painted);
    }
}

// The stretches of a block's side left when the forecourts' mouths on it are cut out.
std::vector<std::pair<Vector2, Vector2>> kerbRuns(const CityPlan& plan, const Side& side) {
    const bool alongX = side.a.y == side.b.y;
    const float line = alongX ? side.a.y : side.a.x;
    const auto at = [alongX](const Vector2& p) { return alongX ? p.x : p.y; };
    const auto point = [&](float v) { return alongX ? Vector2{v, line} : Vector2{line, v}; };
    const float low = std::min(at(side.a), at(side.b)), high = std::max(at(side.a), at(side.b));
    std::vector<std::pair<float, float>> mouths;
    for (const CityForecourt& forecourt : plan.forecourts) {
        const GroundRect& f = forecourt.ground;
        const bool onLine = alongX ? (f.minZ == line || f.maxZ == line)
                                   : (f.minX == line || f.maxX == line);
        const float from = std::max(low, alongX ? f.minX : f.minZ);
        const float to = std::min(high, alongX ? f.maxX : f.maxZ);
        if (onLine && from < to) mouths.emplace_back(from, to);
    }
    std::sort(mouths.begin(), mouths.end());
    std::vector<std::pair<Vector2, Vector2>> runs;
    float from = low;
    for (const auto& [mouthFrom, mouthTo] : mouths) {
        if (mouthFrom > from) runs.emplace_back(point(from), point(mouthFrom));
        from = std::max(from, mouthTo);
    }
    if (from < high) runs.emplace_back(point(from), point(high));
    return runs;
}

// A block's kerb on every side that faces a street but for the forecourts' mouths, and around
// the forecourts within it.
void addKerbs(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    for (const Side& side : rectSides(block.bounds))
        if (facesStreet(plan, side))
            for (const auto& [a, b] : kerbRuns(plan, side))
                builder.addWall(kerb, a, b, 0, CityPlan::kerbHeight, side.outward);
    for (const CityForecourt& forecourt : plan.forecourts) {
        if (!block.bounds.contains(forecourt.ground.centre())) continue;
        for (const Side& side : rectSides(forecourt.ground)) {
            const Vector2 middle = (side.a + side.b) * 0.5f;
            const Vector2 out{side.outward.x, side.outward.z};
            if (block.bounds.contains(middle + out * 0.5f))
                builder.addWall(kerb, side.a, side.b, 0, CityPlan::kerbHeight, side.outward * -1);
        }
    }
}

// The forecourts within a block, at the road's level.
void addForecourts(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    for (const CityForecourt& forecourt : plan.forecourts)
        if (block.bounds.contains(forecourt.ground.centre()))
            builder.addLevel(asphalt, forecourt.ground, 0);
}

// A box on the ground rectangle from y0 to y1: its walls and its top.
void addBox(MeshBuilder& builder, Surface walls, Surface top, const GroundRect& r, float y0,
            float y1) {
    for (const Side& side : rectSides(r)) builder.addWall(walls, side.a, side.b, y0, y1, side.outward);
    builder.addLevel(top, r, y1);
}

// The filling stations within a block: the kerb-high island, the pump on it, the pillars and
// the canopy with its fascia and underside.
void addStationFurniture(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    for (const CityStation& station : plan.stations) {
        if (!block.bounds.contains(station.stop)) continue;
        addBox(builder, kerb, pavement, station.island, 0, CityPlan::kerbHeight);
        addBox(builder, sign, roof, station.pump, CityPlan::kerbHeight, station.pumpHeight);
        for (const GroundRect& pillar : station.pillars)
            for (const Side& side : rectSides(pillar))
                builder.addWall(sign, side.a, side.b, CityPlan::kerbHeight, station.canopyBottom,
                                side.outward);
        addBox(builder, sign, roof, station.canopy, station.canopyBottom, station.canopyTop);
        const GroundRect& c = station.canopy;
        builder.addQuad(sign,
                        {{{c.minX, station.canopyBottom, c.minZ}, {c.maxX, station.canopyBottom, c.minZ},
                          {c.maxX, station.canopyBottom, c.maxZ}, {c.minX, station.canopyBottom, c.maxZ}}},
                        -Vector3::unitY);
    }
}

// The garage's gate, a hand's breadth before its front wall, when the garage is in the block.
void addGate(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    const CityGarage& garage = plan.garage;
    if (!block.bounds.contains(garage.building.centre())) return;
    const Vector2 off = garage.front * 0.05f;
    builder.addWall(gate, garage.gateFrom + off, garage.gateTo + off, 0, garage.gateHeight,
                    {garage.front.x, 0, garage.front.y});
}

// Where another building stands against a side: the stretch of the side it covers, as distances
// from the side's start, and its height.
struct Neighbour {
    float from, to, height;
};

std::vector<Neighbour> neighbours(const CityPlan& plan, const Side& side) {
    const bool alongX = side.a.y == side.b.y;
    const float line = alongX ? side.a.y : side.a.x;
    const float start = alongX ? side.a.x : side.a.y, end = alongX ? side.b.x : side.b.y;
    const float low = std::min(start, end), high = std::max(start, end);
    std::vector<Neighbour> found;
    for (const CityBlock& block : plan.blocks)
        for (const CityBuilding& other : block.buildings) {
            const GroundRect& f = other.footprint;
            // Its facing side on the line, on the outward side of it.
            const float facing = alongX ? (side.outward.z > 0 ? f.minZ : f.maxZ)
                                        : (side.outward.x > 0 ? f.minX : f.maxX);
            const float from = std::max(low, alongX ? f.minX : f.minZ);
            const float to = std::min(high, alongX ? f.maxX : f.maxZ);
            if (facing != line || from >= to) continue;
            const float fromStart = std::fabs(from - start), toStart = std::fabs(to - start);
            found.push_back(
                {std::min(fromStart, toStart), std::max(fromStart, toStart), other.height});
        }
    return found;
}

// A building's walls from the kerb's height up, where another building stands against one only
// above that one's roof (a wall of buildings shows no faces inside it), and its roof.
void addBuilding(MeshBuilder& builder, const CityPlan& plan, const CityBuilding& building) {
    for (const Side& side : rectSides(building.footprint)) {
        const std::vector<Neighbour> against = neighbours(plan, side);
        const float length = (side.b - side.a).length();
        std::set<float> cuts{0, length};
        for (const Neighbour& n : against) cuts.insert({n.from, n.to});
        const Vector2 direction = (side.b - side.a) * (1 / length);
        for (auto cut = cuts.begin(); std::next(cut) != cuts.end(); ++cut) {
            const float from = *cut, to = *std::next(cut), middle = (from + to) / 2;
            float bottom = CityPlan::kerbHeight;
            for (const Neighbour& n : against)
                if (n.from <= middle && middle <= n.to) bottom = std::max(bottom, n.height);
            if (bottom < building.height)
                builder.addWall(facade, side.a + direction * from, side.a + direction * to, bottom,
                                building.height, side.outward);
        }
    }
    builder.addLevel(roof, building.footprint, building.height);
}

void addBuildings(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    for (const CityBuilding& building : block.buildings) addBuilding(builder, plan, building);
}

void addBlock(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    addGround(builder, plan, block, true);
    addForecourts(builder, plan, block);
    addKerbs(builder, plan, block);
    addBuildings(builder, plan, block);
    addGate(builder, plan, block);
    addStationFurniture(builder, plan, block);
}

// The low-detail block: its ground without kerbs, under a box per building.
void addLowBlock(MeshBuilder& builder, const CityPlan& plan, const CityBlock& block) {
    addGround(builder, plan, block, false);
    addForecourts(builder, plan, block);
    addBuildings(builder, plan, block);
}

void addBlockBox(MeshBuilder& builder, const CityPlan&, const CityBlock& block) {
    const float top = blockBoxTop(block);
    for (const auto& [a, b, outward] : rectSides(block.bounds))
        builder.addWall(facade, a, b, 0, top, outward);
    builder.addLevel(roof, block.bounds, top);
}

// The walls of the standing props on a block, no tops: what is dropped onto the ground from
// above (the props themselves, the pedestrians) lands on the pavement, never on a prop.
void addPropWalls(MeshBuilder& builder, const std::vector<StandingPropBox>& boxes,
                  const CityBlock& block) {
    for (const StandingPropBox& box : boxes) {
        const Transform& placed = box.placement;
        if (!block.bounds.contains({placed.translation.x, placed.translation.z})) continue;
        const auto ground = [&placed](const Vector2& p) {
            const Vector3 world = Vector3{p.x, 0, p.y} * placed.matrix + placed.translation;
            return Vector2{world.x, world.z};
        };
        const float y0 = placed.translation.y + box.low.y;
        const float y1 = placed.translation.y + box.high.y;
        for (const Side& side : rectSides({box.low.x, box.low.z, box.high.x, box.high.z}))
            builder.addWall(prop, ground(side.a), ground(side.b), y0, y1,
                            side.outward * placed.matrix);
    }
}

// The district's streets and its blocks, each added by addOne; with the standing props' walls
// where the blocks show their pavements.
Formats::AgmMeshDesc districtMesh(const CityPlan& plan, int32_t district,
                                  void (*addOne)(MeshBuilder&, const CityPlan&, const CityBlock&),
                                  bool propWalls) {
    MeshBuilder builder;
    addStreets(builder, plan, plan.districts[size_t(district)].bounds);
    const std::vector<StandingPropBox> props =
        propWalls ? standingPropBoxes(plan) : std::vector<StandingPropBox>{};
    for (const CityBlock& block : plan.blocks) {
        if (block.district != district) continue;
        addOne(builder, plan, block);
        addPropWalls(builder, props, block);
    }
    return builder.mesh();
}

}  // namespace

float blockBoxTop(const CityBlock& block) {
    float volume = 0, area = 0;
    for (const CityBuilding& building : block.buildings) {
        const GroundRect& f = building.footprint;
        const float footprint = (f.maxX - f.minX) * (f.maxZ - f.minZ);
        volume += footprint * building.height;
        area += footprint;
    }
    return area > 0 ? volume / area : CityPlan::kerbHeight;
}

Formats::AgmMeshDesc cityDistrictMeshLow(const CityPlan& plan, int32_t district) {
    return districtMesh(plan, district, addLowBlock, true);
}

Formats::AgmMeshDesc cityDistrictMeshBase(const CityPlan& plan, int32_t district) {
    // The block boxes cover the pavements and what stands on them.
    return districtMesh(plan, district, addBlockBox, false);
}

Formats::AgmMeshDesc cityDistrictMesh(const CityPlan& plan, int32_t district) {
    return districtMesh(plan, district, addBlock, true);
}

std::string cityMeshName(const CityDistrict& district, const char* variant) {
    return "city\\" + cityColourName(district, variant);
}

std::string cityColourName(const CityDistrict& district, const char* variant) {
    return district.name + variant;
}

}  // namespace Builder
