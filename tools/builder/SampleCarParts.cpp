/*
 * Builds the wheels, the seated drivers and the standing figures of the sample cars out of plain
 * triangles, and the images they wear. A wheel is a cross-section swept round the x axis, its
 * stretches sorted into tyre and rim; a figure is a set of boxes from appendBeam, each of one
 * colour. The meshes name their images without the "im\" under which addCarPartImages stores them,
 * so the names must match. The colour table links the figures to their image: a Cell chosen here
 * is turned into texture coordinates by appendBeam and painted by the same row and column.
 */
#include "builder/SampleCarParts.h"

#include "builder/CarBodyProfile.h"
#include "builder/MeshParts.h"
#include "builder/SampleImages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Builder {

namespace {

// A point of the wheel's cross-section: across the wheel and out from its axis, m.
struct SectionPoint {
    // Also used for directions in the same plane, such as the normals in carWheel.
    float x, r;
};

// The angle starts at +y and turns towards +z. The rim's u follows the height and v the z, each
// from 0 to 1 across the rim's diameter; the tyre's u goes from 0 to 2 in one turn, and its v is
// the place across the wheel in metres.
MeshVertex wheelVertex(const SectionPoint& p, const SectionPoint& normal, float angle, bool rim,
                       float rimRadius) {
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector3 at{p.x, p.r * c, p.r * s};
    // The rim's image lies flat over the wheel's face; the tyre's runs round it.
    const float u = rim ? 0.5f + at.y / (2 * rimRadius) : angle / float(M_PI);
    const float v = rim ? 0.5f + at.z / (2 * rimRadius) : p.x;
    return {at, {normal.x, normal.r * c, normal.r * s}, u, v};
}

// A cell of the drivers' image: one colour each.
struct Cell {
    // The table figureColours is indexed the other way round, row first.
    int32_t column, row;
};
constexpr int32_t figureCells = 4;      // a side of the image, in cells
// Texels along a side of a cell, which makes the image 16 by 16.
constexpr int32_t figureCellTexels = 4;
constexpr Cell skin{0, 0}, trousers{1, 0}, shoes{2, 0}, cap{3, 0};
constexpr uint32_t figureColours[figureCells][figureCells] = {
    {0xe0b090, 0x30343c, 0x181818, 0x505860},  // skin, trousers, shoes, cap
    {0x3060a0, 0xa03828, 0x3c7040, 0x808080},  // each driver's shirt
    {0x3a2a1a, 0xc8a060, 0x909090, 0x808080},  // each driver's hair
    {0x808080, 0x808080, 0x808080, 0x808080},  // unused
};

// A box from a to b, `width` across along x and `depth` across the other way, of one colour.
void appendBeam(std::vector<MeshTriangle>& out, const Vector3& a, const Vector3& b, float width,
                float depth, Cell cell) {
    // The ends must differ and the beam must not run along x: `across` is what is left of the x
    // axis once its part along the beam is taken away, and it would be zero. For an upright beam
    // it is x itself, so the depth lies along z.
    const Vector3 along = b - a;
    const Vector3 d = along.normalized();
    const Vector3 across = (Vector3::unitX - d * d.x).normalized();
    const Vector3 halves[3] = {across * (width / 2), d.cross(across) * (depth / 2), along * 0.5f};
    const Vector3 centre = a + along * 0.5f;
    // The middle of the cell, so that filtering doesn't mix in its neighbours: column 1 gives 1.5
    // / 4 = 0.375.
    const float u = (float(cell.column) + 0.5f) / figureCells;
    const float v = (float(cell.row) + 0.5f) / figureCells;
    // Each axis in turn is the normal of two opposite faces, with the other two as their sides,
    // which makes six quads.
    for (size_t f = 0; f < 3; ++f) {
        const Vector3& s = halves[(f + 1) % 3];
        const Vector3& t = halves[(f + 2) % 3];
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 middle = centre + halves[f] * side;
            const Vector3 normal = (halves[f] * side).normalized();
            const auto corner = [&](const Vector3& p) { return MeshVertex{p, normal, u, v}; };
            // Both faces of a pair list their corners in the same order, so only the normal passed
            // along tells which way is out.
            appendQuad(out,
                       {corner(middle - s - t), corner(middle + s - t), corner(middle + s + t),
                        corner(middle - s + t)},
                       normal);
        }
    }
}

}  // namespace

WheelTriangles carWheel(const SampleCar& car, BodyDetail detail) {
    const bool fine = detail == BodyDetail::fine;
    const WheelFit fit = wheelFit(car);
    const float w = fit.width / 2, r = fit.radius;
    // Leaves at least 5 cm of tyre between the rim and the tread.
    const float rim = std::min(fit.rimRadius, r - 0.05f);
    // From the middle of the right face round the tread to the middle of the left: the rim
    // dished in to its lip, then the tyre's bead, sidewall, shoulder and tread; coarsely the rim
    // flat to its lip, the flat sidewall and the tread.
    const std::vector<SectionPoint> right =
        fine ? std::vector<SectionPoint>{{w - 0.045f, 0},   {w - 0.03f, 0.92f * rim},
                                         {w - 0.012f, rim}, {w, rim + 0.012f},
                                         {w, r - 0.04f},    {w - 0.035f, r}}
             : std::vector<SectionPoint>{{w - 0.03f, 0}, {w, rim}, {w, r}};
    std::vector<SectionPoint> section = right;
    // The left half is the right one mirrored and walked backwards. The two outermost points of
    // the halves meet in the middle and form the tread.
    for (auto p = right.rbegin(); p != right.rend(); ++p) section.push_back({-p->x, p->r});
    // The first and the last stretches are the rim, two of each when fine.
    const size_t rimStretches = fine ? 2 : 1;
    // The fine section has 12 points and so 11 stretches, with 0, 1, 9 and 10 the rim; the coarse
    // one has 6 points and 5 stretches, with 0 and 4. Adding points to the rim means changing
    // rimStretches too.
    const auto onRim = [&](size_t stretch) {
        return stretch < rimStretches || stretch + rimStretches + 1 >= section.size();
    };
    // This gives 11 * 16 = 176 quads for the fine wheel and 5 * 8 = 40 for the coarse one.
    const int32_t sides = fine ? 16 : 8;

    WheelTriangles wheel;
    for (size_t i = 0; i + 1 < section.size(); ++i) {
        const SectionPoint& a = section[i];
        const SectionPoint& b = section[i + 1];
        // Outward: the stretch's direction turned a quarter clockwise.
        const float dx = b.x - a.x, dr = b.r - a.r, length = std::hypot(dx, dr);
        // On the tread dx is negative and dr zero, which gives (0, 1), straight out from the axis;
        // on the coarse wheel's upright right sidewall it gives (1, 0).
        const SectionPoint normal{dr / length, -dx / length};
        const bool isRim = onRim(i);
        for (int32_t k = 0; k < sides; ++k) {
            const float from = 2 * float(M_PI) * float(k) / float(sides);
            // The last step ends at a full turn rather than at 0, so the tyre's u goes on to 2
            // instead of running back across the image.
            const float to = 2 * float(M_PI) * float(k + 1) / float(sides);
            const float middle = (from + to) / 2;
            // The vertices have normals turned to their own angles, which makes the wheel look
            // round; the quad as a whole faces the way of its middle. Where a section point lies
            // on the axis, two corners of the quad fall together.
            const Vector3 facing{normal.x, normal.r * std::cos(middle),
                                 normal.r * std::sin(middle)};
            appendQuad(isRim ? wheel.rim : wheel.tyre,
                       {wheelVertex(a, normal, from, isRim, rim),
                        wheelVertex(b, normal, from, isRim, rim),
                        wheelVertex(b, normal, to, isRim, rim),
                        wheelVertex(a, normal, to, isRim, rim)},
                       facing);
        }
    }
    return wheel;
}

Formats::AgmMeshDesc carWheelMesh(const SampleCar& car) {
    const WheelTriangles wheel = carWheel(car, BodyDetail::fine);
    MeshParts mesh;
    const int32_t tyre = mesh.addPart("Wheel", "tyre", mesh.addMaterial("tyre", "carTyre"), true);
    const int32_t rimPart = mesh.addPart("Wheel", "rim", mesh.addMaterial("rim", "carRim"), true);
    mesh.addTriangles(tyre, wheel.tyre);
    mesh.addTriangles(rimPart, wheel.rim);
    return mesh.mesh();
}

// The driver's number is also the column of his shirt and hair in the colour table, so it must be
// 0 to 2.
Formats::AgmMeshDesc driverMesh(const SampleCar& car, int32_t driver) {
    const BodyProfile body(car);
    const DriverSeat seat = driverSeat(body);
    const Cell shirt{driver, 1}, hair{driver, 2};
    // The feet rest on the floor, 10 cm over the underside: low cars stretch the legs forward.
    constexpr float shin = 0.42f;
    // The drop from knee to foot in the figure's unscaled size; the 0.04 is the knee's height over
    // the hip. The upper limit keeps the root below from going negative. With the hip 0.3 m over
    // the floor and a scale of 1, the drop is 0.34 m and the foot lies 0.25 m ahead of the knee.
    const float drop = std::clamp((seat.hip.y - body.sill - 0.1f) / seat.scale + 0.04f, 0.1f, shin);
    const Vector3 knee{0.1f, 0.04f, 0.44f};
    const Vector3 foot = knee + Vector3{0, -drop, std::sqrt(shin * shin - drop * drop)};

    std::vector<MeshTriangle> figure;
    // Scales the ends and the thickness alike, so the lengths below are those of a full-sized
    // figure.
    const auto beam = [&](Vector3 a, Vector3 b, float width, float depth, Cell cell) {
        appendBeam(figure, a * seat.scale, b * seat.scale, width * seat.scale,
                   depth * seat.scale, cell);
    };
    // Neighbouring boxes overlap by a centimetre or more so that no gap shows. Hair and cap are
    // each wider than what they cover, as faces in the same plane would flicker.
    beam({0, 0.02f, -0.02f}, {0, 0.56f, -0.1f}, 0.38f, 0.22f, shirt);
    beam({0, 0.55f, -0.1f}, {0, 0.64f, -0.1f}, 0.1f, 0.1f, skin);
    beam({0, 0.63f, -0.09f}, {0, 0.86f, -0.09f}, 0.17f, 0.2f, skin);
    beam({0, 0.8f, -0.1f}, {0, 0.885f, -0.1f}, 0.18f, 0.21f, hair);
    if (driver == 2) beam({0, 0.86f, -0.07f}, {0, 0.91f, -0.07f}, 0.2f, 0.26f, cap);
    for (float side : {-1.0f, 1.0f}) {
        // Mirrors only the ends; appendBeam then builds the box anew, so its faces don't turn
        // inside out on the other side.
        const auto at = [&](const Vector3& p) { return Vector3{p.x * side, p.y, p.z}; };
        beam(at({0.1f, 0, 0}), at(knee), 0.15f, 0.15f, trousers);
        beam(at(knee), at(foot), 0.12f, 0.12f, trousers);
        beam(at(foot + Vector3{0, 0.03f, -0.04f}), at(foot + Vector3{0, 0.03f, 0.12f}), 0.1f,
             0.08f, shoes);
        const Vector3 shoulder{0.21f, 0.5f, -0.09f}, elbow{0.23f, 0.3f, 0.12f},
            wrist{0.18f, 0.42f, 0.36f}, fingers{0.17f, 0.45f, 0.44f};
        beam(at(shoulder), at(elbow), 0.09f, 0.09f, shirt);
        beam(at(elbow), at(wrist), 0.08f, 0.08f, shirt);
        beam(at(wrist), at(fingers), 0.07f, 0.07f, skin);
    }
    MeshParts mesh;
    mesh.addTriangles(mesh.addPart("Figure", "figure", mesh.addMaterial("figure", "carFigures"),
                                   true),
                      figure);
    return mesh.mesh();
}

// Built like driverMesh, but in metres as written, without a seat or a scale: 1.76 m to the top of
// the hair, 1.79 m with the cap of figure 2.
Formats::AgmMeshDesc standingFigureMesh(int32_t figure) {
    const Cell shirt{figure, 1}, hair{figure, 2};
    std::vector<MeshTriangle> out;
    const auto beam = [&](Vector3 a, Vector3 b, float width, float depth, Cell cell) {
        appendBeam(out, a, b, width, depth, cell);
    };
    beam({0, 0.9f, 0}, {0, 1.45f, 0}, 0.4f, 0.22f, shirt);
    beam({0, 1.44f, 0}, {0, 1.52f, 0}, 0.1f, 0.1f, skin);
    beam({0, 1.51f, 0}, {0, 1.74f, 0}, 0.18f, 0.21f, skin);
    beam({0, 1.68f, -0.01f}, {0, 1.76f, -0.01f}, 0.19f, 0.22f, hair);
    if (figure == 2) beam({0, 1.74f, 0.02f}, {0, 1.79f, 0.02f}, 0.21f, 0.27f, cap);
    for (float side : {-1.0f, 1.0f}) {
        const auto at = [&](const Vector3& p) { return Vector3{p.x * side, p.y, p.z}; };
        beam(at({0.1f, 0.92f, 0}), at({0.1f, 0.08f, 0}), 0.15f, 0.16f, trousers);
        beam(at({0.1f, 0, -0.05f}), at({0.1f, 0, 0.16f}), 0.11f, 0.08f, shoes);
        beam(at({0.25f, 1.42f, 0}), at({0.28f, 1.1f, 0.02f}), 0.09f, 0.09f, shirt);
        beam(at({0.28f, 1.1f, 0.02f}), at({0.29f, 0.86f, 0.04f}), 0.08f, 0.08f, shirt);
        beam(at({0.29f, 0.86f, 0.04f}), at({0.29f, 0.77f, 0.05f}), 0.07f, 0.07f, skin);
    }
    MeshParts mesh;
    mesh.addTriangles(mesh.addPart("Figure", "figure", mesh.addMaterial("figure", "carFigures"),
                                   true),
                      out);
    return mesh.mesh();
}

void addCarPartImages(Formats::PackWriter& pack) {
    addPlainImage(pack, "im\\carTyre", 16, [](int32_t, int32_t) { return 0x1e1e20; });
    // A silver rim with five spokes round a hub, the dark drum between them.
    addPlainImage(pack, "im\\carRim", 64, [](int32_t x, int32_t y) {
        // Measured from the centre of the 64 texels, which lies between 31 and 32. The plain
        // colour beyond 0.86 also fills the corners outside the circle.
        const float dx = (float(x) - 31.5f) / 32, dy = (float(y) - 31.5f) / 32;
        const float radius = std::hypot(dx, dy);
        // The u suffixes give each return the same type, without which the lambda's return type
        // could not be deduced.
        if (radius > 0.86f || radius < 0.16f) return 0xc8ccd0u;
        if (radius < 0.22f) return 0x8c9094u;
        // The cosine peaks five times round the circle, and above 0.2 it leaves about 44% of each
        // fifth to the spoke. One spoke points along +u, which wheelVertex maps to the top of the
        // wheel.
        return std::cos(5 * std::atan2(dy, dx)) > 0.2f ? 0xb4b8bcu : 0x303234u;
    });
    addPlainImage(pack, "im\\carFigures", figureCells * figureCellTexels,
                  [](int32_t x, int32_t y) {
                      return figureColours[y / figureCellTexels][x / figureCellTexels];
                  });
}

}  // namespace Builder
