#pragma once

#include "render/GeoRecords.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

class aistream;

// The split-plane tree that indexes a mesh's triangles for its queries: a packed array of 20-byte
// units. A node is one unit (a, b, d, code) whose triangles, 24-bit indices, all lie in its plane
// and run from byte 16 of the unit on into the following units. The plane's normal has its
// dominant component +-1 and a and b in the other two axes, in x, y, z order.
class QueryTree {
public:
    // Code word bits.
    static constexpr uint32_t childMask = 0x3fffff;
    static constexpr uint32_t negativeSign = 1u << 22;  // dominant component -1
    static constexpr uint32_t hasNegative = 1u << 23;   // a child at the child index
    static constexpr int triangleShift = 24;            // 4 bits: 0 to 15
    static constexpr int offsetShift = 28;              // 2 bits: the other child's offset
    static constexpr int axisShift = 30;                // 2 bits: 0 x, 1 y, 2 z
    static constexpr int32_t maxTriangles = 15;

    struct Node {
        GeoPlane plane;
        int32_t axis = 0;
        int32_t negative = -1;  // child on the negative side
        int32_t positive = -1;  // child on the non-negative side
        int32_t triangleCount = 0;
        const uint8_t* triangles = nullptr;

        int32_t triangle(int32_t i) const { return int32_t(Agm::loadUInt24(triangles + 3 * i)); }
    };

    // The box about a node's triangles; empty (low above high) for a node without any.
    struct Bounds {
        Vector3 low{HUGE_VALF, HUGE_VALF, HUGE_VALF};
        Vector3 high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};

        bool meets(const Vector3& otherLow, const Vector3& otherHigh) const {
            return low.x <= otherHigh.x && high.x >= otherLow.x && low.y <= otherHigh.y &&
                   high.y >= otherLow.y && low.z <= otherHigh.z && high.z >= otherLow.z;
        }
    };

    // Units a node of that many triangles takes.
    static int32_t unitsOf(int32_t triangleCount);

    // Reads a unit count and the units. Throws Base::Errors::Simple unless they hold one tree from
    // unit 0 whose nodes each lie wholly after their parent, are reached once, and list triangles
    // below triangleCount; an empty tree has no units.
    void read(aistream& in, uint32_t triangleCount);

    // Measures the bounds of every node from the mesh's triangles (9-byte records of three
    // 24-bit vertex indices, checked against the positions).
    void bound(std::span<const uint8_t> triangles, std::span<const Vector3> positions);
    // The bounds of the node that begins at the unit.
    const Bounds& bounds(int32_t unit) const { return bounds_[size_t(unit)]; }
    // The bounds of every triangle the tree lists.
    const Bounds& extent() const { return extent_; }

    bool empty() const { return units_.empty(); }
    int32_t unitCount() const { return int32_t(units_.size() / Agm::queryUnitBytes); }
    Node node(int32_t unit) const;
    // Whether a node of the tree begins at the unit.
    bool isNode(int32_t unit) const {
        return unit >= 0 && size_t(unit) < nodeStarts_.size() && nodeStarts_[size_t(unit)];
    }

private:
    void check(uint32_t triangleCount);

    std::vector<uint8_t> units_;
    std::vector<bool> nodeStarts_;
    std::vector<Bounds> bounds_;  // by unit, set at the units where nodes begin
    Bounds extent_;
};
