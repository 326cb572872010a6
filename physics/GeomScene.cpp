/*
 * Keeps collision shapes in an address-sorted list and turns their overlaps into contacts.
 * addShape gives a shape its broad-phase proxy; updateBroadPhase moves the proxies of changed
 * shapes, and the broad phase reports back through beginOverlap and endOverlap, which edit pairs_.
 * collidePairs hands those pairs to the collider for their two types, so it relies on
 * updateBroadPhase having run first, as update arranges. rayTestMesh stands apart and needs
 * neither proxies nor pairs.
 */
#include "physics/GeomScene.h"

#include "core/res/Resource.h"
#include "core/res/ResourceMgr.h"
#include "physics/BoxBoxCollider.h"
#include "physics/BoxBspCollider.h"
#include "physics/GeomBSP.h"
#include "physics/TrimSphereBspCollider.h"

#include <algorithm>

BASE_REGISTER_CLASS(GeomScene, "GeomScene", void)

namespace {

Base::RCRef<Base::RCObject>& heldSolidTechnique() {
    static Base::RCRef<Base::RCObject> technique;
    return technique;
}

auto findShape(std::vector<Base::RCRef<GeomShape>>& shapes, GeomShape* shape) {
    // std::less orders even unrelated pointers, which a plain < does not promise. The result is
    // the shape's own place or, when it is absent, where inserting it keeps the list sorted.
    return std::lower_bound(shapes.begin(), shapes.end(), shape,
                            [](const Base::RCRef<GeomShape>& entry, GeomShape* s) {
                                return std::less<>()(entry.get(), s);
                            });
}

GeomScene::Pair orderedPair(GeomShape* a, GeomShape* b) {
    // Both overlap callbacks go through here, so an end erases the entry its begin inserted,
    // whichever way round the two shapes arrive.
    return std::less<>()(a, b) ? GeomScene::Pair{a, b} : GeomScene::Pair{b, a};
}

}  // namespace

void GeomScene::bindScript(Base::ClassBinder<GeomScene>& bind) {
    bind.staticMethod<&GeomScene::initialize>("initialize");
    bind.staticMethod<&GeomScene::terminate>("terminate");
}

void GeomScene::initialize() {
    heldSolidTechnique() = ResourceMgr::instance().getTech("testSOLID", nullptr);
}

void GeomScene::terminate() {
    heldSolidTechnique().reset();
}

const Base::RCRef<Base::RCObject>& GeomScene::solidTechnique() {
    return heldSolidTechnique();
}

GeomScene::GeomScene()
    : broadPhase_(std::make_unique<BroadPhaseScene>(this, &GeomScene::beginOverlap,
                                                    &GeomScene::endOverlap)) {
    colliders_[GeomTypeBox][GeomTypeBox] = std::make_unique<BoxBoxCollider>();
    colliders_[GeomTypeBox][GeomTypeBSP] = std::make_unique<BoxBspCollider>();
    colliders_[GeomTypeTrimSphere][GeomTypeBSP] = std::make_unique<TrimSphereBspCollider>();
}

// The broad phase goes first: its proxies point at the shapes.
GeomScene::~GeomScene() {
    broadPhase_.reset();
    pairs_.clear();
    // Shapes are counted and may outlive the scene, so none may keep a pointer to a deleted proxy.
    for (auto& shape : shapes_) shape->proxy = nullptr;
}

void GeomScene::beginOverlap(GeomScene* scene, GeomShape* a, GeomShape* b) {
    scene->pairs_.insert(orderedPair(a, b));
}

void GeomScene::endOverlap(GeomScene* scene, GeomShape* a, GeomShape* b) {
    scene->pairs_.erase(orderedPair(a, b));
}

bool GeomScene::addShape(const Base::RCRef<GeomShape>& shape) {
    auto place = findShape(shapes_, shape.get());
    if (place != shapes_.end() && place->get() == shape.get()) return false;
    Vector3 min, max;
    shape->getAABB(min, max);
    // Made before the shape goes in, so that a refused proxy leaves the scene unchanged.
    shape->proxy = broadPhase_->createProxy(shape.get(), min, max);
    shapes_.insert(place, shape);
    return true;
}

bool GeomScene::removeShape(const Base::RCRef<GeomShape>& shape) {
    auto place = findShape(shapes_, shape.get());
    if (place == shapes_.end() || place->get() != shape.get()) return false;
    broadPhase_->deleteProxy(shape->proxy);
    shape->proxy = nullptr;
    shapes_.erase(place);
    return true;
}

void GeomScene::update(GeomContactCallback callback, void* user) {
    updateBroadPhase();
    collidePairs(callback, user);
}

void GeomScene::updateBroadPhase() {
    for (const auto& shape : shapes_) {
        if (shape->flags & GeomShape::ProxyCurrent) continue;
        if (!(shape->flags & GeomShape::BoundsCurrent)) {
            shape->computeAABB(shape->transform, shape->aabbMin, shape->aabbMax);
            shape->flags |= GeomShape::BoundsCurrent;
        }
        shape->proxy->setBBox(shape->aabbMin, shape->aabbMax);
        shape->flags |= GeomShape::ProxyCurrent;
    }
}

void GeomScene::collidePairs(GeomContactCallback callback, void* user) {
    // The callback must not remove shapes: that may erase the very pair this loop stands on.
    for (const auto& [p, q] : pairs_) {
        int32_t typeP = p->getType();
        int32_t typeQ = q->getType();
        // The lower type comes first; equal types keep the address order.
        bool inOrder = typeQ >= typeP;
        // For a mesh (3) stored before a box (1), inOrder is false: slot [1][3] is used and the
        // box is passed first. A pair of types without a collider is skipped.
        GeomCollider* collider =
            colliders_[inOrder ? typeP : typeQ][inOrder ? typeQ : typeP].get();
        if (collider) collider->collide(inOrder ? p : q, inOrder ? q : p, callback, user);
    }
}

bool GeomScene::rayTestMesh(GeomShape* shape, const Vector3& from, const Vector3& to,
                            float& lambda) {
    if (shape->getType() != GeomTypeBSP) return false;
    const LevelGeometry* geometry = static_cast<GeomBSP*>(shape)->geometry;
    if (!geometry) return false;
    // An affine transform keeps fractions along a segment, so t needs no conversion back to world
    // space.
    Transform toMesh = shape->transform.inverse();
    Vector3 target = from + (to - from) * lambda;
    float t = geometry->rayCast(transformPoint(toMesh, from), transformPoint(toMesh, target));
    if (t > 1) return false;
    // t is a fraction of the segment already shortened by lambda: with lambda 0.5 and t 0.4 the
    // hit lies at 0.2 of from -> to.
    lambda *= t;
    return true;
}
