/*
 * Reduces a step's level contacts to one manifold per shape. add only collects; flush sorts the
 * entries so that each shape's contacts form one run, and kept merges that run around its deepest
 * contact.
 */
#include "physics/KeptLevelContacts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Normals within half a degree of each other belong to one surface.
const float sameNormal = std::cos(0.5f * std::numbers::pi_v<float> / 180);
// Two triangles of a surface both report the points on their shared edge; a second joint at the
// same place adds nothing but makes the contact problem degenerate.
constexpr float samePoint2 = 0.01f * 0.01f;

bool hasPointNear(const GeomContact& contact, const Vector3& point) {
    for (int32_t i = 0; i < contact.count; ++i) {
        const Vector3 d = contact.points[i] - point;
        if (d.dot(d) < samePoint2) return true;
    }
    return false;
}

}  // namespace

void KeptLevelContacts::add(GeomShape* shape, const GeomContact& contact) {
    contacts_.push_back({shape, int32_t(contacts_.size()), contact});
}

void KeptLevelContacts::flush(
    const std::function<void(GeomShape* shape, const GeomContact& kept)>& take) {
    std::sort(contacts_.begin(), contacts_.end(), [](const Entry& a, const Entry& b) {
        if (a.shape != b.shape) return std::less<>()(a.shape, b.shape);
        // std::sort is not stable, so the report order is compared explicitly; kept needs it to
        // settle equal depths.
        return a.order < b.order;
    });
    // take must not call add: growing contacts_ would invalidate these pointers.
    const Entry* end = contacts_.data() + contacts_.size();
    for (const Entry* begin = contacts_.data(); begin != end;) {
        const Entry* next = begin;
        while (next != end && next->shape == begin->shape) ++next;
        take(begin->shape, kept(begin, next));
        begin = next;
    }
    contacts_.clear();
}

GeomContact KeptLevelContacts::kept(const Entry* begin, const Entry* end) {
    const Entry* deepest = begin;
    for (const Entry* e = begin + 1; e != end; ++e)
        if (e->contact.depth > deepest->contact.depth) deepest = e;
    // Depth, normal and materials stay those of the deepest contact; the others lend only points.
    GeomContact kept = deepest->contact;
    extraPoints_.clear();
    for (const Entry* e = begin; e != end; ++e) {
        if (e == deepest || e->contact.normal.dot(kept.normal) < sameNormal) continue;
        for (int32_t i = 0; i < e->contact.count; ++i)
            extraPoints_.push_back(
                {e->contact.depths[i], int32_t(extraPoints_.size()), e->contact.points[i]});
    }
    // Sorted before the merge because the limit of eight points then drops the shallowest.
    std::sort(extraPoints_.begin(), extraPoints_.end(),
              [](const ExtraPoint& a, const ExtraPoint& b) {
                  return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
              });
    for (const ExtraPoint& extra : extraPoints_) {
        if (kept.count == GeomContact::maxPoints) break;
        // Points already taken count as well. Two triangles reporting four points each, two of
        // them on the shared edge, leave 4 + 2 = 6.
        if (!hasPointNear(kept, extra.point)) kept.addPoint(extra.point, extra.depth);
    }
    return kept;
}
