/*
 * Casts one level ray to each side from 7 cm above the point and keeps the hit with the smaller
 * fraction of the reach.
 */
#include "tools/play/KerbCast.h"

#include "game/Level.h"
#include "physics/GeomScene.h"
#include "physics/PhysWorld.h"

std::optional<Vector3> nearestKerb(const Vector3& point, const Vector3& right, float reach) {
    Level::live()->updateLod(point, true);
    const Vector3 from = point + Vector3{0, 0.07f, 0};
    std::optional<Vector3> kerb;
    // Fractions run from 0 to 1 of the reach; on a tie the strict comparison keeps the first side
    // cast.
    float best = 1;
    for (float side : {-1.0f, 1.0f}) {
        float fraction = 1;
        const Vector3 to = from + right * (side * reach);
        if (PhysWorld::instance()->scene()->rayCast(from, to, fraction) && fraction < best) {
            best = fraction;
            kerb = from + (to - from) * fraction;
            kerb->y = 0;
        }
    }
    return kerb;
}
