/*
 * Keeps the minimum and maximum of shape boxes in one sorted array per axis and reports pairs
 * whose boxes start or stop overlapping. Creating or deleting a proxy searches the arrays and
 * counts the matching axes of candidates in a scratch list, while setBBox slides endpoints past
 * their neighbours and looks at a pair when a minimum and a maximum change places. A ray cast
 * walks the same arrays away from its start point. Array entries point to links inside
 * heap-allocated proxies, and the links hold array indices and stabbing numbers, so a change of
 * order must update both.
 */
#include "physics/BroadPhase.h"

#include "core/base/Errors.h"
#include "physics/GeomScene.h"

#include <algorithm>
#include <bit>
#include <cfloat>

namespace {

// The coordinate with its lowest mantissa bit set to the endpoint type: equal to the sign bit for
// a minimum, its opposite for a maximum. Negative zero is made positive first, so that the two
// zeros cannot give a minimum and a maximum that compare equal.
float encode(float coordinate, bool minimum) {
    uint32_t bits = std::bit_cast<uint32_t>(coordinate + 0.0f);
    uint32_t sign = bits >> 31;
    // For 1.0 (0x3F800000) the minimum keeps its bits and the maximum becomes 0x3F800001, one step
    // up. For -1.0 (0xBF800000) the minimum becomes 0xBF800001, one step down, and the maximum
    // keeps its bits.
    return std::bit_cast<float>((bits & ~1u) | (minimum ? sign : sign ^ 1u));
}

float component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

int minEnd(int axis) { return 2 * axis; }
int maxEnd(int axis) { return 2 * axis + 1; }

}  // namespace

bool BroadPhaseEndpoint::isMinimum() const {
    uint32_t bits = std::bit_cast<uint32_t>(position);
    return (bits & 1u) == (bits >> 31);
}

// end is 0 for the minimum, 1 for the maximum. The link's index must be current, so relink has to
// follow an insertion or erasure before this is used.
float BroadPhaseProxy::position(int axis, int end) const {
    return scene->endpoints_[axis][links[2 * axis + end].index].position;
}

BroadPhaseScene::BroadPhaseScene(GeomScene* client, PairCallback beginOverlap,
                                 PairCallback endOverlap)
    : client_(client), beginOverlap_(beginOverlap), endOverlap_(endOverlap) {
    proxyList_.reserve(20);
}

BroadPhaseScene::~BroadPhaseScene() {
    // A proxy has one minimum on axis 0, so it is deleted once.
    for (const BroadPhaseEndpoint& endpoint : endpoints_[0])
        if (endpoint.isMinimum()) delete endpoint.link->proxy;
}

size_t BroadPhaseScene::insertionIndex(int axis, float encoded) const {
    const auto& list = endpoints_[axis];
    return std::upper_bound(list.begin(), list.end(), encoded,
                            [](float value, const BroadPhaseEndpoint& endpoint) {
                                return value < endpoint.position;
                            }) -
           list.begin();
}

// The intervals that cover the gap before index: walking down from the endpoint before it, its
// stabbing number says how many minima still have to be found.
void BroadPhaseScene::collectCovering(int axis, size_t index, float encoded) {
    const auto& list = endpoints_[axis];
    if (index == 0) return;
    // If the endpoints below the gap are A's minimum, B's minimum and A's maximum, the count is 1:
    // the walk passes A's maximum, takes B and stops before it reaches A's minimum.
    int remaining = list[index - 1].link->count;
    for (size_t i = index; i-- > 0 && remaining > 0;) {
        BroadPhaseProxy* proxy = list[i].link->proxy;
        if (list[i].isMinimum() && proxy->position(axis, 1) > encoded) {
            addToList(proxy);
            --remaining;
        }
    }
}

// The intervals that cover the new minimum, and those that start inside the new interval.
void BroadPhaseScene::collectOverlapping(int axis, float encodedMin, float encodedMax) {
    size_t minIndex = insertionIndex(axis, encodedMin);
    size_t maxIndex = insertionIndex(axis, encodedMax);
    collectCovering(axis, minIndex, encodedMin);
    const auto& list = endpoints_[axis];
    // collectCovering looked only below minIndex, so a proxy gains at most one count per axis, and
    // a count of 3 means overlap on all three.
    for (size_t i = minIndex; i < maxIndex; ++i)
        if (list[i].isMinimum()) addToList(list[i].link->proxy);
}

int BroadPhaseScene::addToList(BroadPhaseProxy* proxy) {
    auto place = std::lower_bound(
        proxyList_.begin(), proxyList_.end(), proxy,
        [](const std::pair<BroadPhaseProxy*, int>& entry, BroadPhaseProxy* p) {
            return std::less<>()(entry.first, p);
        });
    if (place != proxyList_.end() && place->first == proxy) return ++place->second;
    proxyList_.insert(place, {proxy, 1});
    return 1;
}

void BroadPhaseScene::removeFromList(BroadPhaseProxy* proxy) {
    auto place = std::find_if(proxyList_.begin(), proxyList_.end(),
                              [proxy](const auto& entry) { return entry.first == proxy; });
    if (place != proxyList_.end() && --place->second == 0) proxyList_.erase(place);
}

void BroadPhaseScene::reportFullOverlaps(PairCallback callback, GeomShape* object) {
    // The callback runs while the scratch list is being walked, so it must not create, delete or
    // ray cast in this scene.
    for (const auto& [proxy, count] : proxyList_)
        if (count == 3) callback(client_, object, proxy->object);
    proxyList_.clear();
}

void BroadPhaseScene::relink(int axis, size_t from) {
    auto& list = endpoints_[axis];
    for (size_t i = from; i < list.size(); ++i) list[i].link->index = static_cast<uint16_t>(i);
}

BroadPhaseProxy* BroadPhaseScene::createProxy(GeomShape* object, const Vector3& min,
                                              const Vector3& max) {
    if (endpoints_[0].size() / 2 >= maxProxies)
        throw Base::Errors::Simple(Base::formatString(
            "GeomScene: cannot add a shape, a scene holds at most %zu shapes", maxProxies));

    auto* proxy = new BroadPhaseProxy{};
    for (BroadPhaseLink& link : proxy->links) link.proxy = proxy;
    proxy->object = object;
    proxy->scene = this;

    for (int axis = 0; axis < 3; ++axis) {
        float encodedMin = encode(component(min, axis), true);
        float encodedMax = encode(component(max, axis), false);
        collectOverlapping(axis, encodedMin, encodedMax);

        auto& list = endpoints_[axis];
        size_t minIndex = insertionIndex(axis, encodedMin);
        size_t maxIndex = insertionIndex(axis, encodedMax);
        BroadPhaseLink& minLink = proxy->links[minEnd(axis)];
        BroadPhaseLink& maxLink = proxy->links[maxEnd(axis)];
        // The maximum goes in first, as inserting the minimum would shift its place. This relies
        // on min <= max.
        list.insert(list.begin() + maxIndex, {encodedMax, &maxLink});
        list.insert(list.begin() + minIndex, {encodedMin, &minLink});
        // The maximum now sits at maxIndex + 1; both start from the number before them.
        minLink.count = minIndex > 0 ? list[minIndex - 1].link->count : 0;
        // Read before the loop below, since the new interval does not cover the gap after its own
        // maximum. In an empty list both counts start at 0 and only the minimum rises to 1.
        maxLink.count = list[maxIndex].link->count;
        for (size_t i = minIndex; i <= maxIndex; ++i) ++list[i].link->count;
        relink(axis, minIndex);
    }
    reportFullOverlaps(beginOverlap_, object);
    return proxy;
}

void BroadPhaseScene::deleteProxy(BroadPhaseProxy* proxy) {
    for (int axis = 0; axis < 3; ++axis) {
        auto& list = endpoints_[axis];
        size_t minIndex = proxy->links[minEnd(axis)].index;
        size_t maxIndex = proxy->links[maxEnd(axis)].index;
        float encodedMin = list[minIndex].position;
        float encodedMax = list[maxIndex].position;
        list.erase(list.begin() + maxIndex);
        list.erase(list.begin() + minIndex);
        // The endpoints between the two have moved down by one: with the minimum at 2 and the
        // maximum at 5, those from 3 and 4 are now at 2 and 3.
        for (size_t i = minIndex; i + 1 < maxIndex; ++i) --list[i].link->count;
        relink(axis, minIndex);
        // The proxy has left this axis and so cannot find itself; relink must come first because
        // the search reads indices.
        collectOverlapping(axis, encodedMin, encodedMax);
    }
    reportFullOverlaps(endOverlap_, proxy->object);
    delete proxy;
}

// The axes move one after another, each judged against the current state of the other two, so one
// call may report both a begin and an end for the same pair.
void BroadPhaseProxy::setBBox(const Vector3& min, const Vector3& max) {
    for (int axis = 0; axis < 3; ++axis) {
        float encodedMin = encode(component(min, axis), true);
        float encodedMax = encode(component(max, axis), false);
        BroadPhaseLink& minLink = links[minEnd(axis)];
        BroadPhaseLink& maxLink = links[maxEnd(axis)];
        // The proxy's own endpoints must never pass each other.
        if (encodedMin > position(axis, 1)) {
            // From 0..1 to 5..6 the maximum must go first, or the minimum would pass it at 1 and
            // encounter would report the shape against itself. To -6..-5 the minimum goes first.
            scene->moveEndpoint(axis, maxLink, encodedMax);
            scene->moveEndpoint(axis, minLink, encodedMin);
        } else {
            scene->moveEndpoint(axis, minLink, encodedMin);
            scene->moveEndpoint(axis, maxLink, encodedMax);
        }
    }
}

// Moves one place at a time instead of jumping, so that encounter can correct the counts and test
// the pair for each endpoint passed.
void BroadPhaseScene::moveEndpoint(int axis, BroadPhaseLink& link, float encoded) {
    auto& list = endpoints_[axis];
    size_t i = link.index;
    if (list[i].position == encoded) return;
    bool down = encoded < list[i].position;
    list[i].position = encoded;
    if (down) {
        for (; i > 0 && list[i - 1].position > encoded; --i) {
            std::swap(list[i - 1], list[i]);
            list[i - 1].link->index = static_cast<uint16_t>(i - 1);
            list[i].link->index = static_cast<uint16_t>(i);
            encounter(axis, list[i - 1], list[i]);
        }
    } else {
        for (; i + 1 < list.size() && list[i + 1].position < encoded; ++i) {
            std::swap(list[i], list[i + 1]);
            list[i].link->index = static_cast<uint16_t>(i);
            list[i + 1].link->index = static_cast<uint16_t>(i + 1);
            encounter(axis, list[i], list[i + 1]);
        }
    }
}

namespace {

// Overlap on the two axes other than axis, decided by the stored endpoints.
bool overlapOnOtherAxes(int axis, const BroadPhaseProxy& a, const BroadPhaseProxy& b) {
    for (int other = 0; other < 3; ++other) {
        if (other == axis) continue;
        if (!(b.position(other, 1) >= a.position(other, 0) &&
              a.position(other, 1) >= b.position(other, 0)))
            return false;
    }
    return true;
}

}  // namespace

// lower and upper have just been swapped so that lower is now below upper.
void BroadPhaseScene::encounter(int axis, const BroadPhaseEndpoint& lower,
                                const BroadPhaseEndpoint& upper) {
    BroadPhaseLink& low = *lower.link;
    BroadPhaseLink& high = *upper.link;
    bool lowerIsMin = lower.isMinimum();
    bool upperIsMin = upper.isMinimum();
    if (lowerIsMin && upperIsMin) {
        // With c intervals covering the gap before two minima, the first has c + 1 and the second
        // c + 2; the swap trades these numbers.
        --low.count;
        ++high.count;
    } else if (!lowerIsMin && !upperIsMin) {
        ++low.count;
        --high.count;
    } else if (lowerIsMin) {
        // The intervals have begun to overlap on this axis, so the gap after each endpoint gains
        // the other's interval.
        if (overlapOnOtherAxes(axis, *low.proxy, *high.proxy))
            beginOverlap_(client_, high.proxy->object, low.proxy->object);
        ++low.count;
        ++high.count;
    } else {
        // The intervals have parted, so the gap after each endpoint loses the other's interval.
        if (overlapOnOtherAxes(axis, *low.proxy, *high.proxy))
            endOverlap_(client_, high.proxy->object, low.proxy->object);
        --low.count;
        --high.count;
    }
}

bool BroadPhaseScene::testRayProxy(BroadPhaseProxy* proxy, const Vector3& from,
                                   const Vector3& to, float& lambda) {
    return client_->rayTestMesh(proxy->object, from, to, lambda);
}

GeomShape* BroadPhaseScene::rayCast(const Vector3& from, const Vector3& to, float& lambda) {
    GeomShape* result = nullptr;
    Vector3 direction = to - from;
    float start[3], step[3];
    size_t cursor[3];
    for (int axis = 0; axis < 3; ++axis) {
        start[axis] = component(from, axis);
        step[axis] = component(direction, axis);
        // Encoded as a minimum, the start sorts below maxima of the same coordinate, so a start on
        // a box's face counts as inside.
        float encoded = encode(start[axis], true);
        cursor[axis] = insertionIndex(axis, encoded);
        collectCovering(axis, cursor[axis], encoded);
    }
    for (const auto& [proxy, count] : proxyList_)
        if (count == 3 && testRayProxy(proxy, from, to, lambda)) result = proxy->object;

    // The fraction at which the segment reaches the next endpoint of an axis.
    auto nextCrossing = [&](int axis) {
        // From a start of 2 with a step of 4, an endpoint at 5 is reached at (5 - 2) / 4 = 0.75.
        // An axis with no step or no endpoint ahead gives FLT_MAX.
        const auto& list = endpoints_[axis];
        if (step[axis] > 0 && cursor[axis] < list.size())
            return (list[cursor[axis]].position - start[axis]) / step[axis];
        if (step[axis] < 0 && cursor[axis] > 0)
            return (list[cursor[axis] - 1].position - start[axis]) / step[axis];
        return FLT_MAX;
    };
    float next[3] = {nextCrossing(0), nextCrossing(1), nextCrossing(2)};
    for (;;) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (next[k] <= next[axis]) axis = k;
        // A hit lowers lambda, so boxes entered beyond it are left untested. A finite lambda also
        // ends the walk once all axes give FLT_MAX.
        if (!(lambda > next[axis])) break;
        const BroadPhaseEndpoint& crossed =
            step[axis] > 0 ? endpoints_[axis][cursor[axis]++] : endpoints_[axis][--cursor[axis]];
        // Going up, a box is entered at its minimum; going down, at its maximum.
        bool entering = crossed.isMinimum() == (step[axis] > 0);
        BroadPhaseProxy* proxy = crossed.link->proxy;
        if (!entering)
            removeFromList(proxy);
        else if (addToList(proxy) == 3 && testRayProxy(proxy, from, to, lambda))
            result = proxy->object;
        next[axis] = nextCrossing(axis);
    }
    // createProxy and deleteProxy count in the same list and need it empty.
    proxyList_.clear();
    return result;
}
