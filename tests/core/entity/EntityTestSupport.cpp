/*
 * Supplies the probe entity, its sample data and the fixture shared by the entity tests. The
 * fixture encodes a description and loads it into a new manager, and activateContext then stands
 * in for stage loading. From there on the probes write their calls to one global log, which the
 * tests compare.
 */
#include "support/EncodedBytes.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/entity/EntityTestSupport.h"

std::vector<std::string> entityLog;

BASE_REGISTER_CLASS(Probe, "TestProbe", Entity)

void Probe::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    note(Base::formatString("init %s %d %d", parameter.c_str(), reason, readInt32(in)));
}

void Probe::load(aistream& in) {
    value = readInt32(in);
    // Reading the reference can itself start the other entity, so its log lines come before this
    // probe's "load", which is noted last.
    readEntityRef(in, other);
    note("load");
}

void Probe::save(aostream& out) {
    writeInt32(out, value);
    writeEntityRef(out, other);
}

void Probe::update(int32_t reason) {
    note(Base::formatString("update %d", reason));
}

void Probe::note(const std::string& what) {
    entityLog.push_back(std::string(handle() ? handle()->type()->name.c_str() : "?") + " " + what);
}

namespace {

Formats::EntityTypeDesc probeType(const std::string& name) {
    Formats::EntityTypeDesc type;
    type.className = "TestProbe";
    type.typeName = name;
    type.parameters = {"position", "colour"};
    type.dependencies = {1, int32_t(EntityDependency::endBit)};
    // Each pair is a parameter index and a key, with -1 for the value that has no named parameter.
    // States count from the value after that one and exclude their end: "moved" (2, 3) is the pair
    // {0, 3}, a new key for position, and "same" (3, 4) is {1, 2}, the key colour already has.
    type.values = {{-1, 100}, {0, 1}, {1, 2}, {0, 3}, {1, 2}};
    type.states = {{"moved", 2, 3}, {"same", 3, 4}};
    return type;
}

}  // namespace

Formats::EntityDataDesc probeData() {
    Formats::EntityDataDesc data;
    data.types = {probeType("probeA"), probeType("probeB")};
    data.slots = {"main"};
    data.contexts = {{"ctx", "main"}};
    return data;
}

EntityManagerTest::EntityManagerTest(const Formats::EntityDataDesc& data)
    : manager(*new EntityMng) {
    // The instance's reference owns the manager, so the member reference is valid only until the
    // fixture's destructor clears the instance.
    EntityMng::setInstance(Base::RCRef<EntityMng>(&manager));
    std::vector<uint8_t> bytes =
        encodedBytes([&](aostream& out) { Formats::writeEntityData(out, data); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    manager.load(in, "entity.bin");
    entityLog.clear();
}

// The context must exist and have a slot. The records are appended, so call this once for a
// context.
void EntityManagerTest::activateContext(const char* name) {
    EntityCtx& context = *manager.findCtx(Base::Name(name));
    std::vector<uint8_t> stage = encodedBytes([](aostream& out) {
        // Four bytes each put the values at offsets 0, 4, 8 and 12, which the records below use:
        // key 3 leads to offset 8 and so to 33.
        for (int32_t value : {11, 22, 33, 100}) writeInt32(out, value);
    });
    context.stageData = std::make_shared<const std::vector<uint8_t>>(std::move(stage));
    for (const char* type : {"probeA", "probeB"})
        context.stageTypes.push_back({Base::Name(type), {}, {{1, 0}, {2, 4}, {3, 8}, {100, 12}}});
    std::sort(context.stageTypes.begin(), context.stageTypes.end(),
              [](const StageTypeRecord& a, const StageTypeRecord& b) { return a.name < b.name; });
    context.createMembers();
    context.activateMembers();
    context.slot->active = context.slot->targetActive = &context;
}

Base::RCRef<HEntity> EntityManagerTest::call(const char* method, Base::VariantList arguments) {
    Base::Variant result;
    manager.callMethod(Base::Name(method), &arguments, &result);
    return result.isEmpty() ? nullptr : Base::dynamicRefCast<HEntity>(result.toObject());
}
