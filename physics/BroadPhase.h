#pragma once

#include "core/base/Vector3.h"

#include <cstdint>
#include <utility>
#include <vector>

class GeomScene;
class GeomShape;
class BroadPhaseScene;
struct BroadPhaseProxy;

// One endpoint's place in its axis list. count is the endpoint's stabbing number: how many
// intervals on that axis cover the gap just after it (its own interval when it is a minimum).
struct BroadPhaseLink {
    uint16_t index = 0;
    uint16_t count = 0;
    BroadPhaseProxy* proxy = nullptr;
};

// position holds the coordinate with its lowest mantissa bit replaced by the endpoint's type,
// so that at equal coordinates minima sort before maxima and touching boxes overlap.
struct BroadPhaseEndpoint {
    float position;
    BroadPhaseLink* link;

    bool isMinimum() const;
};

// A shape's box in the broad phase.
struct BroadPhaseProxy {
    // Minimum and maximum per axis: min x, max x, min y, max y, min z, max z.
    BroadPhaseLink links[6];
    GeomShape* object;
    BroadPhaseScene* scene;

    // Moves the box, reporting every begin and end of overlap on the way.
    void setBBox(const Vector3& min, const Vector3& max);
    float position(int axis, int end) const;
};

// Sweep and prune over the three world axes. Pairs are reported to the client as their boxes
// start and stop overlapping; touching counts as overlapping.
class BroadPhaseScene {
public:
    using PairCallback = void (*)(GeomScene* client, GeomShape* a, GeomShape* b);

    // Endpoint indices are 16-bit: two endpoints per shape on each axis.
    static constexpr size_t maxProxies = 32768;

    BroadPhaseScene(GeomScene* client, PairCallback beginOverlap, PairCallback endOverlap);
    BroadPhaseScene(const BroadPhaseScene&) = delete;
    BroadPhaseScene& operator=(const BroadPhaseScene&) = delete;
    ~BroadPhaseScene();

    // Throws Base::Errors::Simple, changing nothing, when the scene already holds maxProxies.
    BroadPhaseProxy* createProxy(GeomShape* object, const Vector3& min, const Vector3& max);
    void deleteProxy(BroadPhaseProxy* proxy);

    // The nearest level mesh that the segment hits before the fraction lambda, or null; lambda
    // becomes the hit fraction.
    GeomShape* rayCast(const Vector3& from, const Vector3& to, float& lambda);

    const std::vector<BroadPhaseEndpoint>& endpoints(int axis) const { return endpoints_[axis]; }

private:
    friend struct BroadPhaseProxy;

    size_t insertionIndex(int axis, float encoded) const;
    void collectCovering(int axis, size_t index, float encoded);
    void collectOverlapping(int axis, float encodedMin, float encodedMax);
    // Adds one to the proxy's count in the scratch list; returns the new count.
    int addToList(BroadPhaseProxy* proxy);
    void removeFromList(BroadPhaseProxy* proxy);
    void reportFullOverlaps(PairCallback callback, GeomShape* object);
    void relink(int axis, size_t from);
    void moveEndpoint(int axis, BroadPhaseLink& link, float encoded);
    void encounter(int axis, const BroadPhaseEndpoint& lower, const BroadPhaseEndpoint& upper);
    bool testRayProxy(BroadPhaseProxy* proxy, const Vector3& from, const Vector3& to,
                      float& lambda);

    GeomScene* client_;
    PairCallback beginOverlap_;
    PairCallback endOverlap_;
    std::vector<BroadPhaseEndpoint> endpoints_[3];
    // Scratch: proxies with the number of axes on which they were found, sorted by address.
    std::vector<std::pair<BroadPhaseProxy*, int>> proxyList_;
};
