#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"
#include "core/base/RCObject.h"
#include "physics/BroadPhase.h"
#include "physics/GeomCollider.h"
#include "physics/GeomShape.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

// The collision scene of the physics world: its shapes, the broad phase that keeps the pairs of
// shapes whose bounds overlap, and the narrow-phase collider for each pair of shape types.
class GeomScene : public Base::Object {
    BASE_OBJECT(GeomScene)
public:
    // Lower address first; the set visits pairs by first, then second address.
    using Pair = std::pair<GeomShape*, GeomShape*>;

    static void bindScript(Base::ClassBinder<GeomScene>& bind);
    // Run at start-up and shutdown: the scene keeps the technique "testSOLID" while the engine
    // runs (null when the start-up packs do not carry it).
    static void initialize();
    static void terminate();
    static const Base::RCRef<Base::RCObject>& solidTechnique();

    GeomScene();
    GeomScene(const GeomScene&) = delete;
    GeomScene& operator=(const GeomScene&) = delete;
    ~GeomScene() override;

    // False, with no change, when the shape is already in the scene.
    bool addShape(const Base::RCRef<GeomShape>& shape);
    // False when the shape is not in the scene.
    bool removeShape(const Base::RCRef<GeomShape>& shape);

    // One collision pass: the moved shapes' bounds into the broad phase, then every pair to its
    // collider, whose contacts go to callback with user.
    void update(GeomContactCallback callback, void* user);
    void updateBroadPhase();
    void collidePairs(GeomContactCallback callback, void* user);

    // Casts the segment from -> from + lambda * (to - from) against a level mesh; on a hit lambda
    // becomes the hit fraction of from -> to. Anything but a level mesh with geometry misses.
    bool rayTestMesh(GeomShape* shape, const Vector3& from, const Vector3& to, float& lambda);
    // The nearest level mesh hit by the segment before lambda, or null.
    GeomShape* rayCast(const Vector3& from, const Vector3& to, float& lambda) {
        return broadPhase_->rayCast(from, to, lambda);
    }

    const std::vector<Base::RCRef<GeomShape>>& shapes() const { return shapes_; }
    const std::set<Pair>& pairs() const { return pairs_; }
    const BroadPhaseScene& broadPhase() const { return *broadPhase_; }

private:
    static void beginOverlap(GeomScene* scene, GeomShape* a, GeomShape* b);
    static void endOverlap(GeomScene* scene, GeomShape* a, GeomShape* b);

    std::vector<Base::RCRef<GeomShape>> shapes_;  // sorted by address
    std::unique_ptr<BroadPhaseScene> broadPhase_;
    std::set<Pair> pairs_;
    // Indexed [lower type][higher type]; null where no collider exists.
    std::unique_ptr<GeomCollider> colliders_[GeomTypeCount][GeomTypeCount];
};
