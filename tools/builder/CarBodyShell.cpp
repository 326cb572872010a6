#include "builder/CarBodyShell.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

// Neighbouring quads of a strip that bend by less than 40 degrees are shaded as one surface.
constexpr float smoothCosine = 0.766f;

// Texture coordinates run in metres; on glass v runs down from the roof to the belt line, so
// that the glass's image can darken downwards.
MeshVertex vertexOn(const BodyProfile& body, Surface surface, const Vector3& p, const Vector3& n) {
    if (surface == Surface::glass)
        return {p, n, 0.5f * (p.x + p.z), (body.roof - p.y) / (body.roof - body.belt)};
    return {p, n, p.x + p.z, p.y};
}

Vector3 newellNormal(const std::array<Vector3, 4>& corners) {
    Vector3 n;
    for (size_t i = 0; i < 4; ++i) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[(i + 1) % 4];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

MeshTriangle mirrored(const MeshTriangle& t) {
    MeshTriangle m = {t[0], t[2], t[1]};
    for (MeshVertex& v : m) {
        v.position.x = -v.position.x;
        v.normal.x = -v.normal.x;
    }
    return m;
}

// Each vertex takes its triangle's own normal, so that a dent shows in the light.
void shadeFlat(std::vector<MeshTriangle>& triangles) {
    for (MeshTriangle& t : triangles) {
        const Vector3 face =
            (t[1].position - t[0].position).cross(t[2].position - t[0].position);
        const float length = face.length();
        if (length == 0) continue;
        for (MeshVertex& v : t) v.normal = face / length;
    }
}

struct TaggedTriangle {
    Surface surface;
    MeshTriangle triangle;
};

// The right half's strips from ring point `first` to `last` between consecutive rings.
std::vector<TaggedTriangle> loft(const BodyProfile& body, const std::vector<Ring>& rings,
                                 int32_t first, int32_t last) {
    struct Quad {
        std::array<Vector3, 4> corners;  // two on the rear ring, then two on the front one
        Vector3 normal;
        Surface surface;
        bool solid;
    };
    const std::vector<Station>& stations = body.stations();
    std::vector<TaggedTriangle> out;
    for (int32_t strip = first; strip < last; ++strip) {
        std::vector<Quad> quads;
        for (size_t k = 0; k + 1 < rings.size(); ++k) {
            Quad q;
            q.corners = {rings[k + 1][size_t(strip)], rings[k + 1][size_t(strip) + 1],
                         rings[k][size_t(strip) + 1], rings[k][size_t(strip)]};
            const Vector3 n = newellNormal(q.corners);
            q.solid = n.length() > 1e-6f;
            q.normal = q.solid ? n.normalized() : Vector3{};
            q.surface = body.surface(strip, (stations[k].z + stations[k + 1].z) / 2);
            quads.push_back(q);
        }
        const auto shared = [&](size_t k, size_t other) {
            const Quad& q = quads[k];
            if (other >= quads.size()) return q.normal;
            const Quad& o = quads[other];
            if (!o.solid || o.surface != q.surface || o.normal.dot(q.normal) < smoothCosine)
                return q.normal;
            return (o.normal + q.normal).normalized();
        };
        for (size_t k = 0; k < quads.size(); ++k) {
            const Quad& q = quads[k];
            if (!q.solid) continue;
            const Vector3 rearNormal = shared(k, k + 1);
            const Vector3 frontNormal = shared(k, k - 1);  // wraps past the end for k = 0
            const std::array<MeshVertex, 4> v = {
                vertexOn(body, q.surface, q.corners[0], rearNormal),
                vertexOn(body, q.surface, q.corners[1], rearNormal),
                vertexOn(body, q.surface, q.corners[2], frontNormal),
                vertexOn(body, q.surface, q.corners[3], frontNormal)};
            out.push_back({q.surface, {v[0], v[1], v[2]}});
            out.push_back({q.surface, {v[0], v[2], v[3]}});
        }
    }
    return out;
}

// A rectangle standing on an end of the body, textured once over its face.
void addPlate(std::vector<MeshTriangle>& out, float x0, float x1, float y0, float y1, float z,
              const Vector3& facing) {
    const auto corner = [&](float x, float y) {
        return MeshVertex{{x, y, z}, facing, (x - x0) / (x1 - x0), (y1 - y) / (y1 - y0)};
    };
    appendQuad(out, {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)}, facing);
}

// The outline of an end of the body, filled.
std::vector<MeshTriangle> endFace(const BodyProfile& body, const Ring& ring,
                                  const Vector3& facing) {
    const float z = ring[0].z;
    std::vector<Vector3> outline(ring.begin(), ring.end());
    for (int32_t i = roofMiddle - 1; i > underMiddle; --i)
        outline.push_back({-ring[size_t(i)].x, ring[size_t(i)].y, z});
    const Vector3 centre{0, (body.sill + body.deckHeight(z)) / 2, z};
    std::vector<MeshTriangle> face;
    for (size_t j = 0; j < outline.size(); ++j) {
        const std::array<Vector3, 3> corners = {centre, outline[j],
                                                outline[(j + 1) % outline.size()]};
        MeshTriangle t;
        for (size_t c = 0; c < 3; ++c) t[c] = {corners[c], facing, corners[c].x, corners[c].y};
        const Vector3 normal = (t[1].position - t[0].position).cross(t[2].position - t[0].position);
        if (normal.dot(facing) < 0) std::swap(t[1], t[2]);
        face.push_back(t);
    }
    return face;
}

MeshTriangle turnedInside(const MeshTriangle& t) {
    MeshTriangle inside = {t[0], t[2], t[1]};
    for (MeshVertex& v : inside) v.normal = -v.normal;
    return inside;
}

// An end of the body: its outline filled, the lamps and the grille a few millimetres out of it.
void addEnd(SurfaceTriangles& panels, const BodyProfile& body, const Ring& ring, bool front) {
    const float z = ring[0].z;
    const Vector3 facing{0, 0, front ? 1.0f : -1.0f};
    for (const MeshTriangle& t : endFace(body, ring, facing))
        panels[size_t(Surface::paint)].push_back(t);
    const float deck = body.deckHeight(z);

    const float halfWidth = ring[shoulder].x;
    const float lampHeight = std::clamp(0.35f * (deck - body.bumperTop), 0.07f, 0.15f);
    const float lampTop = deck - 0.045f;
    const float lampBottom = lampTop - lampHeight;
    const float out = z + facing.z * 0.006f;
    for (float side : {-1.0f, 1.0f}) {
        const float inner = side * halfWidth * (front ? 0.52f : 0.6f);
        const float outer = side * halfWidth * (front ? 0.9f : 0.94f);
        addPlate(panels[size_t(front ? Surface::headLamp : Surface::tailLamp)],
                 std::min(inner, outer), std::max(inner, outer), lampBottom, lampTop, out, facing);
    }
    if (front)
        addPlate(panels[size_t(Surface::trim)], -0.42f * halfWidth, 0.42f * halfWidth,
                 std::max(body.bumperTop + 0.02f, lampBottom - 0.03f), lampTop - 0.01f,
                 z + facing.z * 0.004f, facing);
}

// The taxi sign standing across the roof: chequers on its front and back (the top quarter of its
// image), lit yellow on the top and the ends (the bottom half).
void addRoofSign(std::vector<MeshTriangle>& out, const BodyProfile& body) {
    const float w = 0.27f * body.half.x, d = 0.06f;
    const float y0 = body.roof - 0.01f, y1 = body.half.y;
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 facing{0, 0, side};
        const float z = body.signZ + side * d;
        const auto chequered = [&](float x, float y) {
            return MeshVertex{{x, y, z}, facing, (x + w) / (2 * w), 0.25f * (y1 - y) / (y1 - y0)};
        };
        appendQuad(out, {chequered(-w, y0), chequered(w, y0), chequered(w, y1), chequered(-w, y1)},
                   facing);
        const Vector3 end{side, 0, 0};
        const auto lit = [](const Vector3& p, const Vector3& n) {
            return MeshVertex{p, n, 0.5f, 0.75f};
        };
        const float x = side * w;
        appendQuad(out,
                   {lit({x, y0, body.signZ - d}, end), lit({x, y0, body.signZ + d}, end),
                    lit({x, y1, body.signZ + d}, end), lit({x, y1, body.signZ - d}, end)},
                   end);
    }
    const Vector3 up{0, 1, 0};
    const auto top = [&](float x, float z) { return MeshVertex{{x, y1, z}, up, 0.5f, 0.75f}; };
    appendQuad(out,
               {top(-w, body.signZ - d), top(w, body.signZ - d), top(w, body.signZ + d),
                top(-w, body.signZ + d)},
               up);
}

// What the driver's eye sees of the body from inside: the floor and the doors of the cabin turned
// inward, and a dashboard under the windscreen; all dark.
void addInside(std::vector<MeshTriangle>& out, const BodyProfile& body,
               const std::vector<Ring>& rings) {
    for (const TaggedTriangle& t : loft(body, rings, underMiddle, beltEdge)) {
        const float z = (t.triangle[0].position.z + t.triangle[1].position.z +
                         t.triangle[2].position.z) / 3;
        if (z < body.rearWindowBase || z > body.windscreenBase) continue;
        out.push_back(turnedInside(t.triangle));
        out.push_back(turnedInside(mirrored(t.triangle)));
    }
    const float w = body.half.x - 0.08f, top = body.belt - 0.01f;
    const float front = body.windscreenBase, back = body.windscreenBase - 0.3f;
    // Over a wheel (a short bonnet) the dashboard keeps above the arch.
    float bottom = body.belt - 0.25f;
    for (const WheelArch& arch : body.arches)
        if (back < arch.z + arch.radius && front > arch.z - arch.radius)
            bottom = std::max(bottom, arch.top());
    const auto corner = [](const Vector3& p, const Vector3& n) {
        return MeshVertex{p, n, p.x, p.y};
    };
    const Vector3 up{0, 1, 0}, toDriver{0, 0, -1};
    appendQuad(out,
               {corner({-w, top, back}, up), corner({w, top, back}, up),
                corner({w, top, front}, up), corner({-w, top, front}, up)},
               up);
    appendQuad(out,
               {corner({-w, bottom, back}, toDriver), corner({w, bottom, back}, toDriver),
                corner({w, top, back}, toDriver), corner({-w, top, back}, toDriver)},
               toDriver);
}

// 1 in the middle of the stretch, falling smoothly to 0 at its ends and beyond.
float bump(float offset, float halfLength) {
    if (halfLength <= 0 || std::fabs(offset) >= halfLength) return 0;
    const float c = std::cos(float(M_PI) / 2 * offset / halfLength);
    return c * c;
}

}  // namespace

SurfaceTriangles bodyPanels(const BodyProfile& body) {
    std::vector<Ring> rings;
    for (const Station& station : body.stations()) rings.push_back(body.ring(station));
    SurfaceTriangles panels;
    const auto addBothHalves = [&](const std::vector<TaggedTriangle>& triangles) {
        for (const TaggedTriangle& t : triangles) {
            panels[size_t(t.surface)].push_back(t.triangle);
            panels[size_t(t.surface)].push_back(mirrored(t.triangle));
        }
    };
    addBothHalves(loft(body, rings, underMiddle, rockerTop));
    addBothHalves(loft(body, rings, beltEdge, roofMiddle));
    addEnd(panels, body, rings.front(), true);
    addEnd(panels, body, rings.back(), false);
    addRoofSign(panels[size_t(Surface::taxiSign)], body);
    addInside(panels[size_t(Surface::trim)], body, rings);
    return panels;
}

SurfaceTriangles outerPanels(const BodyProfile& body) {
    std::vector<Ring> rings;
    for (const Station& station : body.stations()) rings.push_back(body.ring(station));
    SurfaceTriangles panels;
    // No underside, and no inner walls to the arches: the wheels stand in front of them.
    for (const TaggedTriangle& t : loft(body, rings, archInnerTop, roofMiddle)) {
        panels[size_t(t.surface)].push_back(t.triangle);
        panels[size_t(t.surface)].push_back(mirrored(t.triangle));
    }
    addEnd(panels, body, rings.front(), true);
    addEnd(panels, body, rings.back(), false);
    for (bool front : {true, false})
        for (const MeshTriangle& t : bumper(body, front, 0, 0))
            panels[size_t(Surface::trim)].push_back(t);
    return panels;
}

std::vector<MeshTriangle> sidePanel(const BodyProfile& body, bool left, float dent) {
    std::vector<Ring> rings;
    for (const Station& station : body.stations()) {
        Ring ring = body.ring(station);
        ring[shoulder].x -= dent * bump(station.z - body.doorMiddle, body.doorHalfLength);
        rings.push_back(ring);
    }
    std::vector<MeshTriangle> panel;
    for (const TaggedTriangle& t : loft(body, rings, rockerTop, beltEdge))
        panel.push_back(left ? mirrored(t.triangle) : t.triangle);
    return panel;
}

std::vector<MeshTriangle> bumper(const BodyProfile& body, bool front, float dent, float out) {
    const float sign = front ? 1.0f : -1.0f;
    const float end = front ? body.front : body.rear;
    const float depth = body.half.z - body.front;
    const float rc = body.cornerRadius;
    const float straight = body.half.x - rc;
    // The top and bottom faces reach this far into the body.
    constexpr float tuck = 0.03f;
    const bool fine = body.detail == BodyDetail::fine;
    const int32_t straightSteps = fine ? 4 : 1, cornerSteps = fine ? 4 : 1;

    // The right half seen from above, from the middle round the corner to the side: the face,
    // its outward normal, and the point inside the body behind it.
    struct PlanPoint {
        float x, z;
        Vector3 normal;
        float innerX, innerZ;
    };
    std::vector<PlanPoint> plan;
    for (int32_t j = 0; j <= straightSteps; ++j) {
        const float x = straight * float(j) / straightSteps;
        plan.push_back({x, sign * body.half.z, {0, 0, sign}, x, end - sign * tuck});
    }
    for (int32_t m = 1; m <= cornerSteps; ++m) {
        const float angle = float(M_PI) / 2 * (1 - float(m) / cornerSteps);
        const float c = std::cos(angle), s = std::sin(angle);
        plan.push_back({straight + rc * c, end + sign * (-rc + (rc + depth) * s),
                        Vector3{c / rc, 0, sign * s / (rc + depth)}.normalized(),
                        straight + (rc - tuck) * c, end + sign * (-rc + (rc - tuck) * s)});
    }

    // Three rows from the bottom, the outer two drawn in to round the bumper's edges.
    const float rows[3] = {body.bumperBottom, (body.bumperBottom + body.bumperTop) / 2,
                           body.bumperTop};
    const float insets[3] = {0.015f, 0, 0.01f};
    const float tilts[3] = {-0.6f, 0, 0.6f};
    const auto face = [&](const PlanPoint& p, size_t row) {
        Vector3 at = Vector3{p.x, rows[row], p.z} - p.normal * insets[row];
        if (row == 1) at.z -= sign * dent * bump(p.x, straight);
        at.z += sign * out;
        const Vector3 normal = (p.normal + Vector3{0, tilts[row], 0}).normalized();
        return MeshVertex{at, normal, at.x + at.z, at.y};
    };
    const auto inner = [&](const PlanPoint& p, size_t row, const Vector3& normal) {
        const Vector3 at{p.innerX, rows[row], p.innerZ + sign * out};
        return MeshVertex{at, normal, at.x + at.z, at.y};
    };

    std::vector<MeshTriangle> half;
    const Vector3 up{0, 1, 0}, down{0, -1, 0};
    for (size_t j = 0; j + 1 < plan.size(); ++j) {
        const PlanPoint& a = plan[j];
        const PlanPoint& b = plan[j + 1];
        const Vector3 outward = (a.normal + b.normal).normalized();
        for (size_t row = 0; row < 2; ++row)
            appendQuad(half, {face(a, row), face(b, row), face(b, row + 1), face(a, row + 1)},
                    outward);
        for (const auto& [row, normal] : {std::pair{size_t(2), up}, std::pair{size_t(0), down}}) {
            MeshVertex fa = face(a, row), fb = face(b, row);
            fa.normal = fb.normal = normal;
            appendQuad(half, {fa, fb, inner(b, row, normal), inner(a, row, normal)}, normal);
        }
    }
    // The end facing the wheel arch.
    const PlanPoint& last = plan.back();
    const Vector3 back{0, 0, -sign};
    std::array<MeshVertex, 3> faces = {face(last, 0), face(last, 1), face(last, 2)};
    for (MeshVertex& v : faces) v.normal = back;
    appendQuad(half, {inner(last, 0, back), faces[0], faces[1], inner(last, 1, back)}, back);
    appendQuad(half, {inner(last, 1, back), faces[1], faces[2], inner(last, 2, back)}, back);

    std::vector<MeshTriangle> whole = half;
    for (const MeshTriangle& t : half) whole.push_back(mirrored(t));
    if (dent > 0) shadeFlat(whole);
    return whole;
}

}  // namespace Builder
