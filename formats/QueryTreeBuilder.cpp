/*
 * Builds a binary space partition over a mesh's triangles and packs it into fixed-size units.
 * Triangles without area are dropped first, then the rest are split recursively: each step picks a
 * plane, keeps triangles lying in it and hands the others to one or both sides. Wide regions are
 * cut across their middle, narrow ones by the best of a few candidate planes. When the node list
 * is complete, a second stage assigns unit positions breadth first and writes every node with
 * links to its children.
 */
#include "formats/QueryTreeBuilder.h"

#include "core/base/Errors.h"
#include "render/QueryTree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace Formats {

namespace {

// Triangles within this distance of a plane lie in it.
constexpr double coplanarDistance = 1e-4;
// A node takes 16 bytes of head and 3 bytes for each triangle index, so 14 triangles make 58
// bytes.
constexpr int32_t maxNodeTriangles = 14;
// Each candidate plane costs a pass over the whole list; with the three axis planes this caps the
// passes at 11 for one choice.
constexpr size_t sampledPlanes = 8;
// No node holds triangles while the part of space its triangles reach is wider than this
// along some axis: a shape crossing a node's plane then meets only triangles near it.
constexpr double maxCellExtent = 8;

float component(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The plane where normal · p equals d. The normal is scaled by its dominant component and is not
// of unit length: its length runs from 1 to about 1.73.
struct SplitPlane {
    int32_t axis = 0;
    Vector3 normal;  // the dominant component exactly +-1
    float d = 0;

    // The sign tells the side. The size is the distance times the normal's length, so a comparison
    // with a distance must scale by that length. Doubles keep rounding small near the plane.
    double value(const Vector3& p) const {
        return double(normal.x) * p.x + double(normal.y) * p.y + double(normal.z) * p.z - d;
    }
};

// Children are indices into the builder's node list, with -1 for a side that holds no triangles.
struct BuildNode {
    SplitPlane plane;
    std::vector<int32_t> triangles;
    int32_t negative = -1;
    int32_t positive = -1;
};

enum class Side { coplanar, positive, negative, both };

// An axis-aligned box of space; a cell starts unbounded.
struct Cell {
    double low[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double high[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
};

// Holds views of the caller's arrays, which must outlive it, and collects nodes while splitting.
// An object serves one build: serialise takes node 0 as the root, so the list must start empty.
class TreeBuilder {
public:
    TreeBuilder(std::span<const Vector3> positions,
                std::span<const std::array<uint32_t, 3>> triangles)
        : positions_(positions), triangles_(triangles) {}

    Bytes build() {
        std::vector<int32_t> all;
        // The filter also keeps a promise to candidates, which dereferences planeOf without a
        // check.
        for (size_t t = 0; t < triangles_.size(); ++t)
            if (planeOf(int32_t(t))) all.push_back(int32_t(t));
        if (all.empty()) return {};
        split(std::move(all), Cell{});
        return serialise();
    }

private:
    const Vector3& corner(int32_t triangle, int k) const {
        return positions_[triangles_[size_t(triangle)][size_t(k)]];
    }

    // The triangle's plane; none for a triangle of no area.
    std::optional<SplitPlane> planeOf(int32_t triangle) const {
        // The cross product of two edges gives the normal. Corners (0,0,4), (2,0,4) and (0,3,4)
        // give (0,0,6), which becomes axis 2, normal (0,0,1) and d = 4.
        const Vector3 &p0 = corner(triangle, 0), &p1 = corner(triangle, 1), &p2 = corner(triangle, 2);
        const double ux = double(p1.x) - p0.x, uy = double(p1.y) - p0.y, uz = double(p1.z) - p0.z;
        const double vx = double(p2.x) - p0.x, vy = double(p2.y) - p0.y, vz = double(p2.z) - p0.z;
        const double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const double ax = std::abs(n[0]), ay = std::abs(n[1]), az = std::abs(n[2]);
        if (ax == 0 && ay == 0 && az == 0) return std::nullopt;
        SplitPlane plane;
        // On a tie the lower axis wins, so a normal of (1,1,0) gets axis 0.
        plane.axis = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        const double scale = std::abs(n[plane.axis]);
        float components[3];
        for (int i = 0; i < 3; ++i) components[i] = float(n[i] / scale);
        // Set outright, because the stored node leaves this component out and keeps only its axis
        // and sign.
        components[plane.axis] = n[plane.axis] < 0 ? -1.0f : 1.0f;
        plane.normal = {components[0], components[1], components[2]};
        // The plane's d is still 0 here, so value returns the bare dot product. The mean over the
        // corners shares out the rounding error.
        double d = 0;
        for (int k = 0; k < 3; ++k) d += plane.value(corner(triangle, k));
        plane.d = float(d / 3);
        return plane;
    }

    static SplitPlane axisPlane(int32_t axis, float value) {
        SplitPlane plane;
        plane.axis = axis;
        float components[3] = {0, 0, 0};
        components[axis] = 1;
        plane.normal = {components[0], components[1], components[2]};
        plane.d = value;
        return plane;
    }

    // A triangle is coplanar only if all three corners are within the tolerance. Otherwise the
    // exact signs decide: corner values 0, 0 and 5 make it positive, while -0.00001, 0 and 5 make
    // it a straddler. The case with no sign at all cannot reach the last line, as three zeros are
    // coplanar.
    Side sideOf(int32_t triangle, const SplitPlane& plane) const {
        const double length = plane.normal.length();
        double values[3];
        bool coplanar = true, positive = false, negative = false;
        for (int k = 0; k < 3; ++k) {
            values[k] = plane.value(corner(triangle, k));
            coplanar &= std::abs(values[k]) <= coplanarDistance * length;
            positive |= values[k] > 0;
            negative |= values[k] < 0;
        }
        if (coplanar) return Side::coplanar;
        return positive && negative ? Side::both : positive ? Side::positive : Side::negative;
    }

    struct Counts {
        size_t coplanar = 0, positive = 0, negative = 0, both = 0;
    };

    // Uses the same test as split, so the totals foretell the sizes of the lists that split will
    // make.
    Counts count(const std::vector<int32_t>& list, const SplitPlane& plane) const {
        Counts counts;
        for (int32_t triangle : list) {
            switch (sideOf(triangle, plane)) {
                case Side::coplanar: ++counts.coplanar; break;
                case Side::positive: ++counts.positive; break;
                case Side::negative: ++counts.negative; break;
                case Side::both: ++counts.both; break;
            }
        }
        return counts;
    }

    // Offers planes of triangles spread over the list, then one plane across each axis at the
    // median of the triangles' centres. The list must not be empty, or there would be no median to
    // read.
    std::vector<SplitPlane> candidates(const std::vector<int32_t>& list) const {
        std::vector<SplitPlane> planes;
        // A list of 20 gives step 2 and takes triangles 0, 2, up to 14; a list of 5 gives step 1
        // and takes all five.
        const size_t step = std::max<size_t>(1, list.size() / sampledPlanes);
        for (size_t i = 0; i < list.size() && planes.size() < sampledPlanes; i += step)
            planes.push_back(*planeOf(list[i]));
        for (int32_t axis = 0; axis < 3; ++axis) {
            std::vector<float> centres;
            centres.reserve(list.size());
            for (int32_t triangle : list) {
                float low = component(corner(triangle, 0), axis), high = low;
                for (int k = 1; k < 3; ++k) {
                    low = std::min(low, component(corner(triangle, k), axis));
                    high = std::max(high, component(corner(triangle, k), axis));
                }
                // Halving before adding keeps the sum of two large floats from overflowing.
                centres.push_back(low / 2 + high / 2);
            }
            auto middle = centres.begin() + std::ptrdiff_t(centres.size() / 2);
            std::nth_element(centres.begin(), middle, centres.end());
            planes.push_back(axisPlane(axis, *middle));
        }
        return planes;
    }

    // True if both child lists come out shorter than the present one, which is what makes the
    // recursion end. Coplanar triangles beyond the node's capacity count as negative, as split
    // sends them there: 20 triangles in one plane leave 14 kept, 6 negative and none positive.
    static bool separates(const Counts& c, size_t total) {
        const size_t kept = std::min<size_t>(c.coplanar, maxNodeTriangles);
        return c.positive + c.both < total && c.negative + c.both + (c.coplanar - kept) < total;
    }

    // The part of the cell that the triangles reach.
    Cell reached(const std::vector<int32_t>& list, const Cell& cell) const {
        // Starts as an inside-out box, so that the first corner sets both bounds.
        Cell region;
        for (int axis = 0; axis < 3; ++axis) {
            region.low[axis] = HUGE_VAL;
            region.high[axis] = -HUGE_VAL;
        }
        for (int32_t triangle : list)
            for (int k = 0; k < 3; ++k)
                for (int axis = 0; axis < 3; ++axis) {
                    const double value = component(corner(triangle, k), axis);
                    region.low[axis] = std::min(region.low[axis], value);
                    region.high[axis] = std::max(region.high[axis], value);
                }
        // A straddling triangle sticks out of the cell. Without this clipping its full length
        // would keep the region wide however often it was cut.
        for (int axis = 0; axis < 3; ++axis) {
            region.low[axis] = std::max(region.low[axis], cell.low[axis]);
            region.high[axis] = std::min(region.high[axis], cell.high[axis]);
        }
        return region;
    }

    // A cut through the middle of the region's widest side that is wider than a cell may be,
    // when it takes triangles off both sides.
    std::optional<SplitPlane> regionCut(const std::vector<int32_t>& list,
                                        const Cell& region) const {
        int32_t axes[3] = {0, 1, 2};
        auto extent = [&region](int32_t axis) { return region.high[axis] - region.low[axis]; };
        // A stable sort keeps x before y before z among equal extents, so the choice does not
        // depend on the sort's inner workings.
        std::stable_sort(axes, axes + 3,
                         [&](int32_t a, int32_t b) { return extent(a) > extent(b); });
        for (int32_t axis : axes) {
            // The axes run from widest to narrowest, so the remaining ones are within the limit
            // too.
            if (extent(axis) <= maxCellExtent) break;
            const SplitPlane plane =
                axisPlane(axis, float(region.low[axis] / 2 + region.high[axis] / 2));
            // A middle cut that leaves either side with the whole list is passed over and the next
            // widest axis is tried.
            if (separates(count(list, plane), list.size())) return plane;
        }
        return std::nullopt;
    }

    // The split that leaves the larger side smallest, straddlers counted against it. A plane of
    // one of the triangles always takes that triangle out of both sides, so each split shrinks
    // both.
    SplitPlane balancedCut(const std::vector<int32_t>& list) const {
        const size_t total = list.size();
        SplitPlane best;
        double bestCost = std::numeric_limits<double>::infinity();
        for (const SplitPlane& plane : candidates(list)) {
            const Counts c = count(list, plane);
            if (!separates(c, total)) continue;
            const size_t kept = std::min<size_t>(c.coplanar, maxNodeTriangles);
            const size_t positive = c.positive + c.both;
            const size_t negative = c.negative + c.both + (c.coplanar - kept);
            // Each straddler adds half a point on top of its place in both sides. With 10
            // positive, 8 negative and 2 straddling triangles the sides are 12 and 10, and the
            // cost is 12 + 1 = 13.
            const double cost = double(std::max(positive, negative)) + 0.5 * double(c.both);
            // A tie keeps the earlier candidate, so planes of triangles win over axis planes.
            if (cost < bestCost) {
                bestCost = cost;
                best = plane;
            }
        }
        // The cost is still infinite only if no candidate passed separates; going on with the
        // default plane would recurse without shrinking the lists.
        if (bestCost == std::numeric_limits<double>::infinity())
            throw Base::Errors::Simple("The query tree found no plane to split by");
        return best;
    }

    // The cells on the two sides of a plane; only a plane across an axis narrows them.
    static std::pair<Cell, Cell> cellsBeside(const Cell& cell, const SplitPlane& plane) {
        Cell negative = cell, positive = cell;
        const float components[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
        const int32_t axis = plane.axis;
        // A tilted plane would leave a shape that is no box, so both sides keep the whole cell,
        // which still encloses them.
        if (components[(axis + 1) % 3] != 0 || components[(axis + 2) % 3] != 0)
            return {negative, positive};
        // The component is +1 or -1, so multiplying by it equals dividing. Normal -1 with d = -5
        // is the plane at 5, and its positive side lies below 5, hence the swapped bounds in the
        // second branch.
        const double at = double(plane.d) * components[axis];
        if (components[axis] > 0) {
            negative.high[axis] = std::min(negative.high[axis], at);
            positive.low[axis] = std::max(positive.low[axis], at);
        } else {
            negative.low[axis] = std::max(negative.low[axis], at);
            positive.high[axis] = std::min(positive.high[axis], at);
        }
        return {negative, positive};
    }

    // Wide regions are halved first, so that the triangles a node keeps lie close together;
    // within a narrow one the split is chosen for balance.
    int32_t split(std::vector<int32_t> list, const Cell& cell) {
        // An empty side makes no node; -1 goes into the parent as its missing child.
        if (list.empty()) return -1;
        const std::optional<SplitPlane> cut = regionCut(list, reached(list, cell));
        const SplitPlane best = cut ? *cut : balancedCut(list);
        std::vector<int32_t> positive, negative;
        BuildNode node;
        node.plane = best;
        for (int32_t triangle : list) {
            switch (sideOf(triangle, best)) {
                case Side::coplanar:
                    // Beyond what a node holds, triangles in the plane go on down one side.
                    if (node.triangles.size() < size_t(maxNodeTriangles))
                        node.triangles.push_back(triangle);
                    else
                        negative.push_back(triangle);
                    break;
                case Side::positive: positive.push_back(triangle); break;
                case Side::negative: negative.push_back(triangle); break;
                case Side::both:
                    positive.push_back(triangle);
                    negative.push_back(triangle);
                    break;
            }
        }
        list = {};
        // The node is appended before its children, which puts the root at 0. The recursion may
        // reallocate the list, so the node is reached again by index and not through a reference.
        const int32_t index = int32_t(nodes_.size());
        nodes_.push_back(std::move(node));
        const auto [negativeCell, positiveCell] = cellsBeside(cell, best);
        const int32_t negativeChild = split(std::move(negative), negativeCell);
        const int32_t positiveChild = split(std::move(positive), positiveCell);
        nodes_[size_t(index)].negative = negativeChild;
        nodes_[size_t(index)].positive = positiveChild;
        return index;
    }

    // Siblings are stored side by side, the negative child first, so that the other child is
    // found 1 to 3 units after it; nodes are laid out breadth first from unit 0.
    Bytes serialise() const {
        std::vector<int32_t> unitOf(nodes_.size(), -1);
        int32_t used = 0;
        // Gives the node the next free units. Calling it for the two children in turn, with
        // nothing between, is what makes siblings adjacent.
        auto place = [&](int32_t node) {
            unitOf[size_t(node)] = used;
            used += QueryTree::unitsOf(int32_t(nodes_[size_t(node)].triangles.size()));
        };
        place(0);
        std::deque<int32_t> queue{0};
        std::vector<int32_t> order;
        while (!queue.empty()) {
            const int32_t node = queue.front();
            queue.pop_front();
            order.push_back(node);
            for (int32_t child : {nodes_[size_t(node)].negative, nodes_[size_t(node)].positive}) {
                if (child < 0) continue;
                place(child);
                queue.push_back(child);
            }
        }
        // A child's position must fit the bits of childMask, so the total is checked before the
        // output is allocated.
        if (uint32_t(used) > QueryTree::childMask + 1)
            throw Base::Errors::Simple(
                Base::formatString("A query tree of %d units is too large", used));
        Bytes units(size_t(used) * Agm::queryUnitBytes, 0);
        for (int32_t node : order) write(units, nodes_[size_t(node)], unitOf);
        return units;
    }

    // The node must be an element of the node list itself, not a copy, since its index is worked
    // out from its address.
    void write(Bytes& units, const BuildNode& node, const std::vector<int32_t>& unitOf) const {
        const int32_t unit = unitOf[size_t(&node - nodes_.data())];
        uint8_t* bytes = units.data() + size_t(unit) * Agm::queryUnitBytes;
        // Stores the low byte first whatever the host's byte order.
        auto store = [](uint8_t* at, uint32_t value) {
            for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
        };
        const float components[3] = {node.plane.normal.x, node.plane.normal.y, node.plane.normal.z};
        const int32_t axis = node.plane.axis;
        // The two minor components go in axis order: y and z for axis 0, x and z for axis 1, x and
        // y for axis 2.
        store(bytes, std::bit_cast<uint32_t>(components[axis == 0 ? 1 : 0]));
        store(bytes + 4, std::bit_cast<uint32_t>(components[axis == 2 ? 1 : 2]));
        store(bytes + 8, std::bit_cast<uint32_t>(node.plane.d));
        const int32_t negative = node.negative >= 0 ? unitOf[size_t(node.negative)] : -1;
        const int32_t positive = node.positive >= 0 ? unitOf[size_t(node.positive)] : -1;
        // The link names the negative child, and the positive one is an offset from it. Children
        // at units 5 and 7 give link 5 and offset 2. A lone positive child at 7 gives link 6 and
        // offset 1, so that offset 0 can mean no positive child. The subtraction stays in range
        // because unit 0 belongs to the root.
        const int32_t child = negative >= 0 ? negative : positive >= 0 ? positive - 1 : 0;
        uint32_t code = uint32_t(child) | uint32_t(axis) << QueryTree::axisShift |
                        uint32_t(node.triangles.size()) << QueryTree::triangleShift;
        if (components[axis] < 0) code |= QueryTree::negativeSign;
        if (negative >= 0) code |= QueryTree::hasNegative;
        if (positive >= 0) code |= uint32_t(positive - child) << QueryTree::offsetShift;
        store(bytes + 12, code);
        // Three bytes hold an index below 16777216. Bytes after the last index keep the zeros the
        // buffer was filled with.
        for (size_t i = 0; i < node.triangles.size(); ++i)
            for (int k = 0; k < 3; ++k)
                bytes[16 + 3 * i + size_t(k)] = uint8_t(uint32_t(node.triangles[i]) >> (8 * k));
    }

    std::span<const Vector3> positions_;
    std::span<const std::array<uint32_t, 3>> triangles_;
    std::vector<BuildNode> nodes_;
};

}  // namespace

Bytes buildQueryTree(std::span<const Vector3> positions,
                     std::span<const std::array<uint32_t, 3>> triangles) {
    return TreeBuilder(positions, triangles).build();
}

}  // namespace Formats
