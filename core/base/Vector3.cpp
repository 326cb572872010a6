/*
 * Builds a tangent frame from a unit normal, with q = n cross p. The branch keeps a at about one
 * half or more, so the division stays far from zero; n = (0, 0, 1) gives p = (0, -1, 0) and q =
 * (1, 0, 0).
 */
#include "core/base/Vector3.h"

void planeSpace(const Vector3& n, Vector3& p, Vector3& q) {
    const float sqrtHalf = 0.70710677f;
    if (std::fabs(n.z) > sqrtHalf) {
        // In the y-z plane.
        float a = n.y * n.y + n.z * n.z;
        float k = 1 / std::sqrt(a);
        p = {0, -n.z * k, n.y * k};
        q = {a * k, -n.x * p.z, n.x * p.y};
    } else {
        // In the x-y plane.
        float a = n.x * n.x + n.y * n.y;
        float k = 1 / std::sqrt(a);
        p = {-n.y * k, n.x * k, 0};
        q = {-n.z * p.y, n.z * p.x, a * k};
    }
}
