// Entity handles going in and out of use, as when a level is left and entered, and a frame's
// update of a populated world.
#include "app/EntityChannel.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "formats/EntityDataWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A small entity that saves one value, as most world objects save a little state.
class BenchEntity : public Entity {
    BASE_OBJECT(BenchEntity)
public:
    void execute() override { ++value; }
    void realize() override { benchmark::DoNotOptimize(value); }
    void enable() override {}
    void disable() override {}
    void save(aostream& out) override { writeInt32(out, value); }
    void load(aistream& in) override { value = readInt32(in); }
    int32_t value = 1;
};

constexpr int handleCount = 10000;

// A process manager with one slot and one context, and that many spawned handles of BenchEntity.
struct World {
    World() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        Formats::EntityDataDesc data;
        data.slots = {"world"};
        data.contexts = {{"ctxWorld", "world"}};
        std::vector<uint8_t> bytes(4096);
        aomstream out(bytes.data(), int32_t(bytes.size()));
        Formats::writeEntityData(out, data);
        aimstream in(bytes.data(), out.tell());
        EntityMng::instance()->load(in, "entity.bin");
        for (int i = 0; i < handleCount; ++i)
            handles.push_back(HEntity::spawnLike(Base::Name("BenchEntity"), nullptr, 0));
    }
    ~World() {
        handles.clear();
        EntityMng::setInstance(nullptr);
    }
    void setAllWanted(bool on) {
        for (const Base::RCRef<HEntity>& handle : handles) {
            handle->setWanted(on);
            handle->setActive(on ? 3 : 0);
        }
    }
    std::vector<Base::RCRef<HEntity>> handles;
};

}  // namespace

BASE_REGISTER_CLASS(BenchEntity, "BenchEntity", Entity)

// One round: every handle activated from its saved block, then saved and destroyed again.
static void activateAndDeactivate10000Handles(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.setAllWanted(true);
        world.setAllWanted(false);
    }
    state.SetItemsProcessed(state.iterations() * handleCount);
}
BENCHMARK(activateAndDeactivate10000Handles)->Unit(benchmark::kMillisecond);

// A frame of 10000 live entities: the manager's update, then every entity's execute and
// realize through the channels, as the application walks them.
static void updateWith10000Entities(benchmark::State& state) {
    World world;
    world.setAllWanted(true);
    EntityChannel execute, realize;
    int live = 0;
    for (const Base::RCRef<HEntity>& handle : world.handles) {
        const Base::RCRef<Entity> entity = HEntity::entityOf(handle);
        if (!entity) continue;
        execute.add(entity.get(), 0);
        realize.add(entity.get(), 0);
        ++live;
    }
    if (live != handleCount) {
        state.SkipWithError("not every handle holds a live entity");
        return;
    }
    EntityMng& manager = *EntityMng::instance();
    for (auto _ : state) {
        manager.update();
        execute.walk([](Entity& entity) { entity.execute(); });
        realize.walk([](Entity& entity) { entity.realize(); });
    }
    state.SetItemsProcessed(state.iterations() * handleCount);
}
BENCHMARK(updateWith10000Entities);
