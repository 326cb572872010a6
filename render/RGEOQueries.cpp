#include "core/base/Errors.h"
#include "render/RGEO.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Shorter segments hit nothing.
constexpr double minSegmentLength2 = 4e-7;
// A crossing this close outside a cell's interval still splits it.
constexpr double crossingTolerance = 4e-7;

struct DVec {
    double x = 0, y = 0, z = 0;

    DVec operator+(const DVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    double at(int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

DVec toD(const Vector3& v) { return {v.x, v.y, v.z}; }
DVec toD(const GeoPoint& p) { return {p.x, p.y, p.z}; }

double planeValue(const GeoPlane& plane, const DVec& p) {
    return toD(plane.normal).dot(p) - double(plane.d);
}

struct Point2 {
    double u, v;
};

Point2 project(const DVec& p, int32_t dropped) {
    const int32_t first = dropped == 0 ? 1 : 0, second = dropped == 2 ? 1 : 2;
    return {p.at(first), p.at(second)};
}

// The side of p from the edge a-b. The ends are taken in a fixed order, so that two triangles
// sharing the edge get exactly opposite values and a point on it falls in at least one of them.
double edgeSide(Point2 a, Point2 b, Point2 p) {
    const bool swapped = b.u < a.u || (b.u == a.u && b.v < a.v);
    if (swapped) std::swap(a, b);
    const double side = (b.u - a.u) * (p.v - a.v) - (b.v - a.v) * (p.u - a.u);
    return swapped ? -side : side;
}

bool containsPoint(Point2 a, Point2 b, Point2 c, Point2 p) {
    const double ab = edgeSide(a, b, p), bc = edgeSide(b, c, p), ca = edgeSide(c, a, p);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

// The squared distance from p to the triangle a, b, c, by the region of its nearest feature.
double distance2ToTriangle(const DVec& p, const DVec& a, const DVec& b, const DVec& c) {
    const DVec ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    auto distance2 = [&p](const DVec& q) { return (p - q).dot(p - q); };
    if (d1 <= 0 && d2 <= 0) return distance2(a);
    const DVec bp = p - b;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return distance2(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return distance2(a + ab * (d1 / (d1 - d3)));
    const DVec cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return distance2(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return distance2(a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return distance2(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double sum = va + vb + vc;
    if (sum == 0) return distance2(a);  // a degenerate triangle
    return distance2(a + ab * (vb / sum) + ac * (vc / sum));
}

// Whether the segment comes within reach of the box, by the slabs between its faces.
bool segmentNearBox(const DVec& from, const DVec& to, const QueryTree::Bounds& box, double reach) {
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const double start = from.at(axis), step = to.at(axis) - start;
        const double low = toD(box.low).at(axis) - reach, high = toD(box.high).at(axis) + reach;
        if (step == 0) {
            if (start < low || start > high) return false;
            continue;
        }
        double enter = (low - start) / step, leave = (high - start) / step;
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 > t1) return false;
    }
    return true;
}

int32_t dominantAxis(const DVec& n) {
    const double x = std::abs(n.x), y = std::abs(n.y), z = std::abs(n.z);
    return x >= y && x >= z ? 0 : y >= z ? 1 : 2;
}

}  // namespace

// The cells of the tree along the segment, nearest first: at a node the segment's interval is
// split where it crosses the plane, the side of the segment's start is walked first, and the
// node's triangles are tried at the crossing before the far side. The nearest hit found ends the
// walk of every cell that begins beyond it.
double RGEO::rayCast(const GeoPoint& from, const GeoPoint& to) const {
    const DVec start = toD(from), end = toD(to);
    if ((end - start).dot(end - start) < minSegmentLength2 || queryTree_.empty()) return noHit_;
    castFrom_ = from;
    castTo_ = to;
    lastHit_ = -1;
    // A segment that passes the mesh by needs no walk; the margin covers triangles that lie in
    // their node's plane only to within the builder's tolerance.
    const QueryTree::Bounds& extent = queryTree_.extent();
    const double margin = 1e-3 * (1 + toD(extent.high - extent.low).dot(DVec{1, 1, 1}));
    if (!segmentNearBox(start, end, extent, margin)) return noHit_;
    double best = std::numeric_limits<double>::infinity();
    int32_t hit = -1;
    castSteps_.assign(1, CastStep{0, 0.0, 1.0, -1, 0.0});
    while (!castSteps_.empty()) {
        const CastStep step = castSteps_.back();
        castSteps_.pop_back();
        if (step.t0 > best) continue;
        if (step.planeUnit >= 0 && step.crossing < best &&
            hitNodeTriangles(step.planeUnit, step.crossing, hit))
            best = step.crossing;
        int32_t unit = step.unit;
        double t0 = step.t0, t1 = step.t1;
        while (unit >= 0) {
            const QueryTree::Node node = queryTree_.node(unit);
            const double atStart = planeValue(node.plane, start);
            const double atEnd = planeValue(node.plane, end);
            const double rate = atStart - atEnd;
            const double crossing = rate != 0 ? atStart / rate : 0;
            if (rate != 0 && crossing >= t0 - crossingTolerance &&
                crossing <= t1 + crossingTolerance) {
                const double split = std::clamp(crossing, t0, t1);
                const bool startNonNegative = atStart > 0 || (atStart == 0 && atEnd < 0);
                const int32_t nearChild = startNonNegative ? node.positive : node.negative;
                const int32_t farChild = startNonNegative ? node.negative : node.positive;
                if (farChild >= 0 || node.triangleCount > 0)
                    castSteps_.push_back(CastStep{farChild, split, t1,
                                                  node.triangleCount > 0 ? unit : -1, crossing});
                unit = nearChild;
                t1 = split;
            } else if (rate == 0 && atStart == 0) {
                // A segment in the plane meets none of the node's triangles but may touch
                // triangles on either side of it.
                if (node.negative >= 0) castSteps_.push_back(CastStep{node.negative, t0, t1, -1, 0});
                unit = node.positive;
            } else {
                const double middle = atStart + (t0 + t1) / 2 * (atEnd - atStart);
                unit = middle >= 0 ? node.positive : node.negative;
            }
        }
    }
    lastHit_ = hit;
    castFraction_ = best;
    return hit >= 0 ? best : noHit_;
}

float RGEO::rayCast(const Vector3& from, const Vector3& to) const {
    return float(rayCast(GeoPoint{from.x, from.y, from.z}, GeoPoint{to.x, to.y, to.z}));
}

// The node's triangles lie in its plane: the crossing point, seen along the plane's dominant
// axis, is tested against each of them once it falls within their bounds.
bool RGEO::hitNodeTriangles(int32_t unit, double t, int32_t& hit) const {
    if (t < 0 || t > 1) return false;
    const QueryTree::Node node = queryTree_.node(unit);
    const DVec start = toD(castFrom_);
    const Point2 p = project(start + (toD(castTo_) - start) * t, node.axis);
    const QueryTree::Bounds& bounds = queryTree_.bounds(unit);
    const Point2 low = project(toD(bounds.low), node.axis);
    const Point2 high = project(toD(bounds.high), node.axis);
    if (p.u < low.u || p.u > high.u || p.v < low.v || p.v > high.v) return false;
    for (int32_t i = 0; i < node.triangleCount; ++i) {
        const int32_t triangle = node.triangle(i);
        const std::array<int32_t, 3> c = corners(triangle);
        if (containsPoint(project(toD(positions_[size_t(c[0])]), node.axis),
                          project(toD(positions_[size_t(c[1])]), node.axis),
                          project(toD(positions_[size_t(c[2])]), node.axis), p)) {
            hit = triangle;
            return true;
        }
    }
    return false;
}

bool RGEO::rayTriangle(GeoRayHit& hit) const {
    hit = GeoRayHit{};
    if (queryTree_.empty() || lastHit_ < 0) return false;
    const std::array<int32_t, 3> c = corners(lastHit_);
    const DVec a = toD(positions_[size_t(c[0])]);
    const DVec ab = toD(positions_[size_t(c[1])]) - a, ac = toD(positions_[size_t(c[2])]) - a;
    const DVec start = toD(castFrom_);
    const DVec ap = start + (toD(castTo_) - start) * castFraction_ - a;
    // Solved in the projection along the triangle's dominant normal axis.
    const DVec normal{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z,
                      ab.x * ac.y - ab.y * ac.x};
    const int32_t axis = dominantAxis(normal);
    const Point2 e1 = project(ab, axis), e2 = project(ac, axis), q = project(ap, axis);
    const double determinant = e1.u * e2.v - e1.v * e2.u;
    if (determinant != 0) {
        hit.u = float((q.u * e2.v - q.v * e2.u) / determinant);
        hit.v = float((e1.u * q.v - e1.v * q.u) / determinant);
    }
    hit.part = triangleParts_[size_t(lastHit_)];
    hit.triangle = hit.part >= 0 ? lastHit_ - parts_[size_t(hit.part)].firstTriangle : -1;
    hit.vertices = c;
    return true;
}

void RGEO::advanceStamp() {
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0);
        stamp_ = 1;
    }
}

bool RGEO::queryTriangles(const Vector3& centre, float radius, std::span<const GeoPlane> planes,
                          const GeoColourTable& colours, std::span<const uint32_t> formats,
                          const GeoTriangleCallback& callback, bool withAttributes) {
    if (queryTree_.empty()) return false;
    advanceStamp();
    const Vector3 reach{radius, radius, radius};
    if (!queryTree_.extent().meets(centre - reach, centre + reach)) return false;
    const double radius2 = double(radius) * radius;
    bool anyHit = false;
    pending_.clear();
    int32_t unit = 0;
    while (unit >= 0 || !pending_.empty()) {
        if (unit < 0) {
            unit = pending_.back();
            pending_.pop_back();
        }
        const QueryTree::Node node = queryTree_.node(unit);
        const double s = planeValue(node.plane, toD(centre));
        // The plane's normal is not of unit length: s is the distance times its length.
        if (s * s > radius2 * toD(node.plane.normal).dot(toD(node.plane.normal))) {
            unit = s >= 0 ? node.positive : node.negative;
            continue;
        }
        const int32_t examined =
            queryTree_.bounds(unit).meets(centre - reach, centre + reach) ? node.triangleCount : 0;
        for (int32_t i = 0; i < examined; ++i) {
            const int32_t triangle = node.triangle(i);
            if (stamps_[size_t(triangle)] == stamp_) continue;
            stamps_[size_t(triangle)] = stamp_;
            if (!meetsSphere(triangle, centre, radius) || !clip(triangle, planes)) continue;
            anyHit = true;
            lastHit_ = triangle;
            if (!callback) return true;
            uint32_t format = GeoFormat::position;
            if (withAttributes) {
                format = attributeRecords(triangle, colours, formats);
            } else {
                records_.clear();
                for (const Vector3& p : clipped_[size_t(clippedIndex_)])
                    records_.insert(records_.end(), {p.x, p.y, p.z});
            }
            const int32_t count =
                withAttributes ? 3 : int32_t(clipped_[size_t(clippedIndex_)].size());
            if (!callback(records_.data(), count, format)) return true;
        }
        if (node.negative >= 0) pending_.push_back(node.negative);
        unit = node.positive;
    }
    return anyHit;
}

bool RGEO::meetsSphere(int32_t triangle, const Vector3& centre, float radius) const {
    const std::array<int32_t, 3> c = corners(triangle);
    // Most triangles of a node the sphere reaches lie beside it, outside its box.
    const Vector3 &a = positions_[size_t(c[0])], &b = positions_[size_t(c[1])],
                  &d = positions_[size_t(c[2])];
    if (std::min({a.x, b.x, d.x}) > centre.x + radius || std::max({a.x, b.x, d.x}) < centre.x - radius ||
        std::min({a.y, b.y, d.y}) > centre.y + radius || std::max({a.y, b.y, d.y}) < centre.y - radius ||
        std::min({a.z, b.z, d.z}) > centre.z + radius || std::max({a.z, b.z, d.z}) < centre.z - radius)
        return false;
    return distance2ToTriangle(toD(centre), toD(positions_[size_t(c[0])]),
                               toD(positions_[size_t(c[1])]), toD(positions_[size_t(c[2])])) <=
           double(radius) * radius;
}

// Each plane keeps the part of the polygon where its value is negative; the polygon goes back
// and forth between the two buffers.
bool RGEO::clip(int32_t triangle, std::span<const GeoPlane> planes) {
    std::vector<Vector3>* in = &clipped_[0];
    std::vector<Vector3>* out = &clipped_[1];
    in->clear();
    for (int32_t corner : corners(triangle)) in->push_back(positions_[size_t(corner)]);
    for (const GeoPlane& plane : planes) {
        out->clear();
        const size_t count = in->size();
        for (size_t i = 0; i < count; ++i) {
            const Vector3& previous = (*in)[(i + count - 1) % count];
            const Vector3& current = (*in)[i];
            const float before = plane.distance(previous), now = plane.distance(current);
            if ((before < 0) != (now < 0) && before != now)
                out->push_back(previous + (current - previous) * (before / (before - now)));
            if (now < 0) out->push_back(current);
        }
        std::swap(in, out);
        if (in->size() < 3) return false;
    }
    clippedIndex_ = in == &clipped_[0] ? 0 : 1;
    return true;
}

// Records of the three corners: position, normal, four colour words, the texture-coordinate
// pairs of the merged format (the stream's own, then zeros) and the tangent when it has one.
uint32_t RGEO::attributeRecords(int32_t triangle, const GeoColourTable& colours,
                                std::span<const uint32_t> formats) {
    const std::array<int32_t, 3> c = corners(triangle);
    const int32_t firstStream = streamOf(c[0]);
    uint32_t format = firstStream >= 0 ? streams_[size_t(firstStream)].format : GeoFormat::position;
    uint32_t uvPairs = format >> 11 & 7;
    for (size_t i = 1; i < formats.size(); ++i) {
        format |= formats[i] & (GeoFormat::normal | GeoFormat::colourFields);
        uvPairs += formats[i] >> 11 & 7;
    }
    format = (format & ~GeoFormat::uvField) | GeoFormat::uvPairs(std::min<uint32_t>(uvPairs, 7));
    const GeoVertexLayout merged(format);
    records_.clear();
    for (int32_t vertex : c) {
        const Vector3& p = positions_[size_t(vertex)];
        records_.insert(records_.end(), {p.x, p.y, p.z});
        uint32_t ownFormat = 0;
        const uint8_t* data = vertexData(vertex, ownFormat);
        const GeoVertexLayout own(ownFormat);
        auto append = [&](int32_t offset, int32_t ownCount, int32_t count) {
            for (int32_t k = 0; k < count; ++k)
                records_.push_back(data && offset >= 0 && k < ownCount
                                       ? Agm::loadFloat(data + offset + 4 * k)
                                       : 0.0f);
        };
        append(own.normal, 3, 3);
        float colour[4] = {0, 0, 0, 0};
        if (own.firstColourCoding == 1 && size_t(vertex) < colours.packed.size())
            colour[0] = std::bit_cast<float>(colours.packed[size_t(vertex)]);
        else if (own.firstColourCoding == 2 && 4 * size_t(vertex) + 4 <= colours.floats.size())
            std::copy_n(colours.floats.begin() + 4 * vertex, 4, colour);
        records_.insert(records_.end(), colour, colour + 4);
        append(own.uvs, 2 * own.uvPairCount, 2 * merged.uvPairCount);
        if (merged.tangent >= 0) append(own.tangent, 4, 4);
    }
    return format;
}

bool RGEO::beginWalk(bool newQuery) {
    if (queryTree_.empty()) return false;
    if (newQuery) advanceStamp();
    return true;
}

template <class Visit>
void RGEO::walk(const Visit& visit) {
    pending_.assign(1, 0);
    while (!pending_.empty()) {
        const int32_t unit = pending_.back();
        pending_.pop_back();
        const QueryTree::Node node = queryTree_.node(unit);
        const uint32_t sides = visit(node.plane, unit);
        // Pushed last, the non-negative side is walked completely before the other.
        if ((sides & IGEO::visitNegative) && node.negative >= 0) pending_.push_back(node.negative);
        if ((sides & IGEO::visitNonNegative) && node.positive >= 0)
            pending_.push_back(node.positive);
    }
}

// Without a visitor a walk only starts a new query.
bool RGEO::walkTree(const GeoTreeVisitor& visitor, bool newQuery) {
    if (!beginWalk(newQuery)) return false;
    if (visitor) walk(visitor);
    return true;
}

bool RGEO::walkTree(TreeVisitor visitor, void* context, bool newQuery) {
    if (!beginWalk(newQuery)) return false;
    if (visitor)
        walk([&](const GeoPlane& plane, int32_t node) {
            return visitor(context, plane.normal, plane.d, node);
        });
    return true;
}

bool RGEO::nodeTrianglesMeet(int32_t unit, const Vector3& low, const Vector3& high) const {
    if (!queryTree_.isNode(unit))
        throw Base::Errors::Simple(Base::formatString("Unit %d is no query-tree node", unit));
    return queryTree_.bounds(unit).meets(low, high);
}

int32_t RGEO::nodeTriangles(int32_t unit, std::vector<int32_t>& out) {
    if (!queryTree_.isNode(unit))
        throw Base::Errors::Simple(Base::formatString("Unit %d is no query-tree node", unit));
    const QueryTree::Node node = queryTree_.node(unit);
    int32_t count = 0;
    for (int32_t i = 0; i < node.triangleCount; ++i) {
        const int32_t triangle = node.triangle(i);
        if (stamps_[size_t(triangle)] == stamp_) continue;
        stamps_[size_t(triangle)] = stamp_;
        out.push_back(triangle);
        ++count;
    }
    return count;
}
