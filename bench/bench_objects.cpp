#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/ObjManager.h"
#include "game/SimpleObj.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t objectCount = 5000;
constexpr int32_t rangeSq = 150 * 150;

Vector3 placeOf(int32_t i) {
    return {float(i % 100) * 7.0f, 0, float(i / 100) * 7.0f};
}

// The manager's detail pass over objects spread on a 700 m square, the camera in its middle:
// the steady state, where no object crosses the range.
void BM_ObjManagerDetailPass(benchmark::State& state) {
    EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
    {
        Base::RCRef<ObjManager> manager = new ObjManager;
        manager->nearLodSq = manager->farLodSq = rangeSq;
        for (int32_t i = 0; i < objectCount; ++i) {
            auto object =
                Base::dynamicRefCast<SimpleObj>(manager->createObject("SimpleObj")->getEntity());
            object->snapEvery = 0;
            object->setTransform(::Transform{Matrix3{}, placeOf(i), ::Transform::Translated});
            object->radius = 1;
        }
        const Vector3 camera{350, 2, 350};
        for (auto _ : state) manager->updateLod(camera);
        state.SetItemsProcessed(state.iterations() * objectCount);
    }
    EntityMng::setInstance(nullptr);
}
BENCHMARK(BM_ObjManagerDetailPass);

// The same distance tests over a plain array: what the pass costs beyond the arithmetic.
void BM_BareDistanceLoop(benchmark::State& state) {
    struct Placed {
        Vector3 position;
        float radius;
        int32_t lod;
    };
    std::vector<Placed> placed;
    for (int32_t i = 0; i < objectCount; ++i) placed.push_back({placeOf(i), 1, 2});
    const Vector3 camera{350, 2, 350};
    for (auto _ : state) {
        for (Placed& each : placed) {
            const Vector3 offset = camera - each.position;
            const float v = offset.dot(offset) - each.radius * each.radius;
            each.lod = v > float(rangeSq) ? 2 : 0;
        }
        benchmark::DoNotOptimize(placed.data());
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_BareDistanceLoop);

}  // namespace
