/*
 * Loads a tree of splitting planes packed into fixed-size units, checks its structure and computes
 * a box around the triangles each node lists. A node is known by the index of its first unit, and
 * node decodes it from the raw bytes on demand. read ends with check, which records in nodeStarts_
 * the units where nodes reachable from the root begin. bound visits just those units, so it must
 * run after read.
 */
#include "render/QueryTree.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <cmath>

// The first unit has 16 bytes of plane and code before its 3-byte triangle numbers; the rest spill
// into whole units after it. If a unit had 32 bytes, 5 triangles would fit in one, while 6 would
// spill 2 bytes and take two.
int32_t QueryTree::unitsOf(int32_t triangleCount) {
    const int32_t spill = 3 * triangleCount - (Agm::queryUnitBytes - 16);
    return spill <= 0 ? 1 : 1 + (spill + Agm::queryUnitBytes - 1) / Agm::queryUnitBytes;
}

void QueryTree::read(aistream& in, uint32_t triangleCount) {
    const uint32_t count = readUInt32(in);
    // A child index has to fit in childMask, so a larger tree could not be addressed.
    if (count > childMask + 1)
        throw Base::Errors::Simple(Base::formatString("%u query-tree units", count));
    checkCountFits(in, int32_t(count), Agm::queryUnitBytes, "query-tree units");
    units_.resize(size_t(count) * Agm::queryUnitBytes);
    readBytes(in, units_.data(), int32_t(units_.size()), "the query tree");
    check(triangleCount);
}

QueryTree::Node QueryTree::node(int32_t unit) const {
    const uint8_t* bytes = units_.data() + size_t(unit) * Agm::queryUnitBytes;
    const float a = Agm::loadFloat(bytes), b = Agm::loadFloat(bytes + 4);
    const uint32_t code = Agm::loadUInt32(bytes + 12);
    Node node;
    node.axis = int32_t(code >> axisShift);
    // The dominant component is exactly 1 or -1 and is not stored, so the normal need not have
    // unit length.
    const float dominant = code & negativeSign ? -1.0f : 1.0f;
    switch (node.axis) {
        case 0: node.plane.normal = {dominant, a, b}; break;
        case 1: node.plane.normal = {a, dominant, b}; break;
        default: node.plane.normal = {a, b, dominant}; break;
    }
    node.plane.d = Agm::loadFloat(bytes + 8);
    const int32_t child = int32_t(code & childMask);
    if (code & hasNegative) node.negative = child;
    // The offset counts from the child field even when there is no negative child, and 0 means no
    // positive one. With child 10 and offset 2, the negative child is at 10 and the positive at
    // 12.
    if (const int32_t offset = int32_t(code >> offsetShift & 3)) node.positive = child + offset;
    node.triangleCount = int32_t(code >> triangleShift & 15);
    // Points into units_, so a decoded node must not outlive a change to that buffer.
    node.triangles = bytes + 16;
    return node;
}

void QueryTree::bound(std::span<const uint8_t> triangles, std::span<const Vector3> positions) {
    bounds_.assign(size_t(unitCount()), Bounds{});
    extent_ = Bounds{};
    for (int32_t unit = 0; unit < unitCount(); ++unit) {
        // Continuation units hold triangle numbers, not a plane and code, and must not be decoded
        // as nodes.
        if (!nodeStarts_[size_t(unit)]) continue;
        const Node node = this->node(unit);
        Bounds& box = bounds_[size_t(unit)];
        for (int32_t i = 0; i < node.triangleCount; ++i) {
            const uint8_t* corners =
                triangles.data() + size_t(node.triangle(i)) * Agm::triangleBytes;
            for (int k = 0; k < 3; ++k) {
                // The corner indices must already lie within positions; check covers the triangle
                // numbers alone.
                const Vector3& p = positions[Agm::loadUInt24(corners + 3 * k)];
                box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y),
                           std::min(box.low.z, p.z)};
                box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y),
                            std::max(box.high.z, p.z)};
            }
        }
        extent_.low = {std::min(extent_.low.x, box.low.x), std::min(extent_.low.y, box.low.y),
                       std::min(extent_.low.z, box.low.z)};
        extent_.high = {std::max(extent_.high.x, box.high.x), std::max(extent_.high.y, box.high.y),
                        std::max(extent_.high.z, box.high.z)};
    }
}

// Walks the tree once, marking the units of every node: a unit met twice would make a walk
// revisit nodes, or loop, and a child before its parent could close a cycle.
void QueryTree::check(uint32_t triangleCount) {
    const int32_t count = unitCount();
    nodeStarts_.assign(size_t(count), false);
    if (count == 0) return;
    std::vector<uint8_t> used(size_t(count), 0);
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const int32_t unit = pending.back();
        pending.pop_back();
        const uint8_t* bytes = units_.data() + size_t(unit) * Agm::queryUnitBytes;
        // Tested on the raw code because node would treat an axis of 3 as 2.
        if (Agm::loadUInt32(bytes + 12) >> axisShift > 2)
            throw Base::Errors::Simple(Base::formatString("query-tree node %d has no axis", unit));
        const Node node = this->node(unit);
        const GeoPlane& plane = node.plane;
        if (!std::isfinite(plane.normal.x) || !std::isfinite(plane.normal.y) ||
            !std::isfinite(plane.normal.z) || !std::isfinite(plane.d))
            throw Base::Errors::Simple(
                Base::formatString("query-tree node %d has no finite plane", unit));
        const int32_t end = unit + unitsOf(node.triangleCount);
        // Comes before the marking and the triangle loop, which would otherwise run outside used
        // and units_.
        if (end > count)
            throw Base::Errors::Simple(
                Base::formatString("query-tree node %d runs past the last unit", unit));
        for (int32_t u = unit; u < end; ++u) {
            if (used[size_t(u)])
                throw Base::Errors::Simple(
                    Base::formatString("query-tree unit %d belongs to two nodes", u));
            used[size_t(u)] = 1;
        }
        nodeStarts_[size_t(unit)] = true;
        for (int32_t i = 0; i < node.triangleCount; ++i)
            if (uint32_t(node.triangle(i)) >= triangleCount)
                throw Base::Errors::Simple(Base::formatString(
                    "query-tree node %d lists triangle %d of %u", unit, node.triangle(i),
                    triangleCount));
        for (int32_t child : {node.negative, node.positive}) {
            if (child < 0) continue;
            // Children must start after the node's last unit. For a two-unit node at unit 4, end
            // is 6, so a child at 5 is refused and one at 6 is accepted.
            if (child < end || child >= count)
                throw Base::Errors::Simple(Base::formatString(
                    "query-tree node %d has its child at unit %d", unit, child));
            pending.push_back(child);
        }
    }
}
