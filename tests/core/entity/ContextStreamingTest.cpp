/*
 * Drives the entity manager through loading, switching and unloading contexts, using real pack and
 * stage files and the resource manager's asynchronous loading. A slot holds an active and a
 * standby context: request() starts loading one as standby, update() notices when it is done, and
 * finish() makes it active, while the "activateCtx" call gets there in one step. Entities of a
 * standby context can exist without running, and their state outlives them in a saved block. The
 * tests follow this through context states, handles and the lines in entityLog. A last test feeds
 * malformed stage records straight to their reader.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityTestSupport.h"
#include "core/res/PackFolder.h"
#include "core/res/ResFile.h"
#include "core/res/ResourceMgr.h"
#include "formats/StageFileWriter.h"
#include "support/EncodedBytes.h"
#include "support/ResourceFolder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Log = std::vector<std::string>;
constexpr int32_t inMemory = modeRead | modeInMemory;

Formats::EntityDataDesc contextData() {
    Formats::EntityDataDesc data = probeData();
    // All three share one slot, which has room for an active and a standby context, so bringing in
    // the third has to push one out.
    data.contexts = {{"L1", "main"}, {"L2", "main"}, {"L3", "main"}};
    return data;
}

// Three contexts of one slot, each with a pack holding one file and stage files that give every
// value key k of the probes the value 1000 * n + k in context Ln. L2 selects "moved" for probeA.
class ContextStreamingTest : public EntityManagerTest {
protected:
    ContextStreamingTest() : EntityManagerTest(contextData()) {
        // The manager belongs to the base class and exists before resources does, so it can be
        // given the pointer no earlier than in this body.
        manager.setResourceMgr(&resources);
        for (int n = 1; n <= 3; ++n) {
            EntityCtx& ctx = context(n);
            Formats::PackWriter pack;
            pack.addFile(packFile(n), Formats::Bytes{uint8_t(n)}, inMemory);
            std::string path = ctx.packName;
            // Pack names may contain backslashes, which aren't path separators on every platform.
            std::replace(path.begin(), path.end(), '\\', '/');
            packs.writePack(path, pack);

            Formats::StageFilesDesc stage;
            std::vector<std::pair<int32_t, int32_t>> offsets;
            // Keys go in ascending order, as readStageTypes demands. addValue returns where the
            // value lies in the stage data, and that offset is stored beside the key: key 3 of L2
            // leads to 2003.
            for (int32_t key : {1, 2, 3, 100})
                offsets.emplace_back(key, stage.addValue([&](aostream& out) {
                                         writeInt32(out, 1000 * n + key);
                                     }));
            std::vector<int32_t> selections;
            if (n == 2) selections = {2};
            stage.records = {{"probeA", selections, offsets}, {"probeB", {}, offsets}};
            Formats::saveStageFiles(folder / "bin", ctx.name.c_str(), stage);
        }
    }
    // Runs before the members below are destroyed, so the resource manager and the files still
    // exist when the instance is reset.
    ~ContextStreamingTest() override { EntityMng::setInstance(nullptr); }

    EntityCtx& context(int n) { return *manager.findCtx(Base::Name("L" + std::to_string(n))); }
    EntitySlot& slot() { return *manager.findSlot(Base::Name("main")); }
    static std::string packFile(int n) { return "pack file " + std::to_string(n); }
    // Each file name occurs in one pack, so an open file shows that this very context's pack is
    // loaded.
    bool packCached(int n) { return resources.getFile(packFile(n), inMemory)->isOpen(); }

    // A wanted probe that belongs to the given contexts.
    Base::RCRef<HEntity> member(const char* type, const char* instance,
                                std::initializer_list<const char*> contexts) {
        Base::VariantList arguments = {nameValue(type), nameValue(instance), intValue(1),
                                       nameValue("main")};
        // The context names come last and may be any number, so one probe can belong to several
        // contexts.
        for (const char* name : contexts) arguments.push_back(nameValue(name));
        return call("create", arguments);
    }

    // Polls the manager as each frame does until the context's request has completed.
    int32_t pollUntilLoaded(EntityCtx& ctx) {
        // With at least a millisecond per round this waits 20 seconds or more before giving up. It
        // returns whatever state follows Requested, so the caller has to compare it with Loaded.
        for (int frame = 0; frame < 20000; ++frame) {
            manager.update();
            if (ctx.state != EntityCtx::Requested) return ctx.state;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the pack of " << ctx.name.c_str() << " never loaded";
        return ctx.state;
    }

    // Entities made and not destroyed since the fixture started.
    static ptrdiff_t liveEntities() {
        // The count is taken from entityLog, so a test must ask for it before clearing the log:
        // with a create wiped and its destroy logged later, the result would be -1.
        auto ends = [](const char* suffix) {
            return std::count_if(entityLog.begin(), entityLog.end(), [&](const std::string& line) {
                return line.ends_with(suffix);
            });
        };
        return ends(" create") - ends(" destroy");
    }
    static Probe& probe(const Base::RCRef<HEntity>& handle) {
        // Dereferences the entity, so it needs a handle whose entity exists at the moment.
        return static_cast<Probe&>(*handle->entity());
    }
    static bool running(const Base::RCRef<HEntity>& handle) {
        return handle->entity() && handle->has(HEntity::running);
    }
    static bool logged(const std::string& line) {
        return std::find(entityLog.begin(), entityLog.end(), line) != entityLog.end();
    }
    // The message of the error that requesting and finishing the context gives.
    static std::string activationError(EntityCtx& ctx) {
        // The request stays outside the try block: a loading error is expected from finish(), and
        // one thrown here would fail the test.
        ctx.request();
        try {
            ctx.finish();
        } catch (const Base::Errors::Simple& error) {
            return error.message();
        }
        return "no error";
    }

    PackFolder packs;
    ResourceFolder folder{contextData()};
    ResourceMgr resources{1000.0f};
};

}  // namespace

TEST_F(ContextStreamingTest, PreloadReturnsAtOnceAndActivationSwitchesToTheLoadedContext) {
    Base::RCRef<HEntity> a = member("probeA", "a", {"L1"});
    Base::RCRef<HEntity> b = member("probeB", "b", {"L2"});
    // Creating members makes handles but no entities; those come with their context.
    EXPECT_EQ(liveEntities(), 0);

    call("activateCtx", {nameValue("L1")});
    EXPECT_EQ(slot().active, &context(1));
    EXPECT_EQ(context(1).state, EntityCtx::MembersEnabled);
    EXPECT_TRUE(running(a));
    EXPECT_TRUE(logged("probeA init position 1 1001"));
    EXPECT_TRUE(packCached(1));

    resources.lock("");  // no completion can run meanwhile
    context(2).request();
    EXPECT_EQ(context(2).state, EntityCtx::Requested);
    // The context takes the standby place when it is requested, not when its loading is complete.
    EXPECT_EQ(slot().standby, &context(2));
    resources.unlock("");
    EXPECT_EQ(pollUntilLoaded(context(2)), EntityCtx::Loaded);
    EXPECT_FALSE(slot().busy);
    EXPECT_TRUE(context(2).pack && context(2).stageData);
    // Loading brings in the pack and the stage data, but the new context's entities wait for
    // finish().
    EXPECT_EQ(b->entity(), nullptr);

    entityLog.clear();
    context(2).finish();
    EXPECT_EQ(slot().active, &context(2));
    // The two contexts trade places. The old one keeps its pack and its entities, which makes
    // switching back cheap until another request displaces it.
    EXPECT_EQ(slot().standby, &context(1));
    EXPECT_EQ(context(1).state, EntityCtx::MembersExist);
    EXPECT_TRUE(running(b));
    EXPECT_TRUE(logged("probeB init position 1 2001"));
    // a exists, disabled, as a member of the standby context.
    EXPECT_TRUE(a->entity());
    EXPECT_FALSE(a->has(HEntity::running));
    // New entities are made before the old context's members are disabled.
    EXPECT_EQ(entityLog.front(), "probeB create");
    EXPECT_TRUE(logged("probeA disable"));
}

TEST_F(ContextStreamingTest, PreloadingAThirdContextUnloadsTheStandbyOne) {
    Base::RCRef<HEntity> a = member("probeA", "a", {"L1"});
    Base::RCRef<HEntity> kept = member("probeB", "kept", {"L1", "L3"});
    Base::RCRef<HEntity> b = member("probeB", "b", {"L2"});
    call("activateCtx", {nameValue("L1")});
    call("activateCtx", {nameValue("L2")});
    ASSERT_EQ(slot().standby, &context(1));
    // The value is set by hand, so finding 42 again later proves that it came from the saved block
    // and not from a fresh start.
    probe(a).value = 42;

    context(3).request();
    // The standby context is unloaded inside request() itself, before the new one has loaded. Its
    // member a is saved and destroyed there.
    EXPECT_EQ(context(1).state, EntityCtx::Idle);
    EXPECT_FALSE(context(1).pack);
    EXPECT_EQ(a->entity(), nullptr);
    EXPECT_TRUE(a->hasSavedBlock());
    EXPECT_TRUE(kept->entity());  // held by the context being loaded
    EXPECT_EQ(slot().standby, &context(3));
    EXPECT_EQ(pollUntilLoaded(context(3)), EntityCtx::Loaded);
    // The two are kept and b. Loading L3 has made no further entity.
    EXPECT_EQ(liveEntities(), 2);

    // Back to L1: a returns from its saved block, with L1's parameters.
    call("activateCtx", {nameValue("L1")});
    ASSERT_TRUE(a->entity());
    EXPECT_EQ(probe(a).value, 42);
    EXPECT_TRUE(logged("probeA load"));
    EXPECT_TRUE(b->entity());  // L2 is now the standby context
}

TEST_F(ContextStreamingTest, ReplacingAContextStillLoadingCancelsItsRequest) {
    Base::RCRef<HEntity> b = member("probeB", "b", {"L2"});
    call("activateCtx", {nameValue("L1")});

    resources.lock("");  // L2 cannot complete before it is replaced
    context(2).request();
    context(3).request();
    // L2 returns to Idle at once, even though the lock has kept its load from completing.
    EXPECT_EQ(context(2).state, EntityCtx::Idle);
    EXPECT_EQ(slot().standby, &context(3));
    resources.unlock("");

    EXPECT_EQ(pollUntilLoaded(context(3)), EntityCtx::Loaded);
    // Lets whatever remains of the cancelled load run out, so the checks that follow would catch a
    // late completion that brings L2 back.
    resources.waitAll("");
    EXPECT_EQ(context(2).state, EntityCtx::Idle);
    EXPECT_FALSE(context(2).pack);
    EXPECT_EQ(b->entity(), nullptr);
    EXPECT_EQ(slot().active, &context(1));
}

TEST_F(ContextStreamingTest, AMemberOfBothContextsKeepsRunningAndTakesTheNewSelections) {
    Base::RCRef<HEntity> shared = member("probeA", "shared", {"L1", "L2"});
    Base::RCRef<HEntity> old = member("probeB", "old", {"L1"});
    call("activateCtx", {nameValue("L1")});
    ASSERT_TRUE(running(shared));

    // From here the log covers the switch alone. The comparison of the whole log below therefore
    // also shows that nothing else was called, and that the old member is disabled before the
    // shared one takes its new values; 2003 and 2002 are keys 3 and 2 of L2.
    entityLog.clear();
    call("activateCtx", {nameValue("L2")});
    EXPECT_TRUE(running(shared));
    EXPECT_FALSE(logged("probeA disable"));
    EXPECT_FALSE(logged("probeA create"));
    // L2 selects "moved": the position's key changes from 1 to 3, and the colour depends on it.
    EXPECT_EQ(entityLog, (Log{"probeB disable", "probeA init position 3 2003",
                              "probeA init colour 3 2002", "probeA update 3"}));
    EXPECT_FALSE(running(old));
}

TEST_F(ContextStreamingTest, EmptyTargetsUnloadTheSlotAndReloadingRestoresTheEntities) {
    Base::RCRef<HEntity> a = member("probeA", "a", {"L1"});
    Base::RCRef<HEntity> shared = member("probeB", "shared", {"L1", "L2"});
    Base::RCRef<HEntity> b = member("probeB", "b", {"L2"});
    call("activateCtx", {nameValue("L1")});
    call("activateCtx", {nameValue("L2")});
    probe(a).value = 7;
    ASSERT_EQ(liveEntities(), 3);

    // Null targets with busy set ask for both contexts to go. One update() does the whole unload
    // and clears busy, with no waiting, since nothing has to be loaded.
    slot().targetActive = slot().targetStandby = nullptr;
    slot().busy = true;
    manager.update();
    EXPECT_FALSE(slot().busy);
    EXPECT_EQ(liveEntities(), 0);
    for (const auto& handle : {a, shared, b}) {
        EXPECT_EQ(handle->entity(), nullptr);
        // Both the running members and the disabled one leave a saved block behind.
        EXPECT_TRUE(handle->hasSavedBlock());
    }
    EXPECT_EQ(slot().active, nullptr);
    EXPECT_EQ(slot().standby, nullptr);
    for (int n : {1, 2}) {
        EXPECT_EQ(context(n).state, EntityCtx::Idle);
        EXPECT_FALSE(context(n).pack);
    }

    entityLog.clear();
    call("activateCtx", {nameValue("L1")});
    ASSERT_TRUE(running(a) && running(shared));
    EXPECT_EQ(probe(a).value, 7);
    // The log has a 2 where the first creation in the opening test has a 1, so a restored entity
    // is initialised differently from a new one before its saved block is loaded.
    EXPECT_TRUE(logged("probeA init position 2 1001"));
    EXPECT_TRUE(logged("probeA load"));
    // b has a saved block too, but it doesn't belong to L1 and so stays without an entity.
    EXPECT_EQ(b->entity(), nullptr);
}

TEST_F(ContextStreamingTest, ABadStageFileIsNamedAndTheSlotKeepsItsActiveContext) {
    Base::RCRef<HEntity> a = member("probeA", "a", {"L1"});
    Base::RCRef<HEntity> b = member("probeB", "b", {"L2"});
    call("activateCtx", {nameValue("L1")});
    Formats::StageFilesDesc bad;
    bad.records = {{"probeA", {}, {{1, 4}}}};  // beyond the empty states file
    // Replaces the good L2 files that the fixture wrote.
    Formats::saveStageFiles(folder / "bin", "L2", bad);

    std::string error = activationError(context(2));
    EXPECT_NE(error.find("\"L2\""), std::string::npos) << error;
    EXPECT_NE(error.find("L2_entity.bin"), std::string::npos) << error;
    // The failure puts back the targets as well as the contexts. A target left on L2 or a set busy
    // flag would make the slot try the bad context again; instead it can take the next request, as
    // L3 shows below.
    EXPECT_EQ(slot().active, &context(1));
    EXPECT_EQ(slot().targetActive, &context(1));
    EXPECT_EQ(slot().standby, nullptr);
    EXPECT_EQ(slot().targetStandby, nullptr);
    EXPECT_FALSE(slot().busy);
    EXPECT_EQ(context(2).state, EntityCtx::Idle);
    EXPECT_TRUE(running(a));
    EXPECT_EQ(b->entity(), nullptr);

    // A context whose stage files are missing fails the same way, naming the file.
    std::filesystem::remove(folder / "bin/L3_states.bin");
    EXPECT_NE(activationError(context(3)).find("L3_states.bin"), std::string::npos);
    EXPECT_EQ(slot().active, &context(1));
}

// Writes the records just as given, even when they break the reader's rules, so most bad files can
// be made with the ordinary writer.
Formats::Bytes stageEntityBytes(const std::vector<Formats::StageRecordDesc>& records) {
    return encodedBytes([&](aostream& out) { Formats::writeStageEntity(out, records); });
}

// Bad "_entity.bin" files, read against 8 bytes of stage data.
TEST(StageTypesTest, BadRecordsAreRefusedNamingTheFile) {
    Formats::Bytes cut = stageEntityBytes({{"t", {1, 2}, {{1, 0}}}});
    cut.resize(cut.size() - 3);
    // The offset 8 equals the size of the data, while the case for a bad offset uses 9. What this
    // case is about is the four zero bytes that resize adds behind a complete record.
    Formats::Bytes trailing = stageEntityBytes({{"t", {}, {{1, 8}}}});
    trailing.resize(trailing.size() + 4);
    // Keys must rise strictly, so both the swapped pair and the repeated key are refused. The huge
    // count is 0x0FFFFFFF, a positive number, so a check for negative counts alone wouldn't stop
    // it.
    const std::vector<std::pair<const char*, Formats::Bytes>> cases = {
        {"keys out of order", stageEntityBytes({{"t", {}, {{2, 0}, {1, 4}}}})},
        {"a key twice", stageEntityBytes({{"t", {}, {{1, 0}, {1, 4}}}})},
        {"an offset past the data", stageEntityBytes({{"t", {}, {{1, 9}}}})},
        {"a negative offset", stageEntityBytes({{"t", {}, {{1, -1}}}})},
        {"a type twice", stageEntityBytes({{"t", {}, {}}, {"t", {}, {}}})},
        {"a cut record", cut},
        {"a huge count", {0xff, 0xff, 0xff, 0x0f}},
        {"bytes after the records", trailing},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        try {
            readStageTypes(in, 8, "x_entity.bin");
            ADD_FAILURE() << "accepted";
        } catch (const Base::Errors::Simple& error) {
            // rfind with position 0 can match at the start alone, so this checks that the message
            // begins with the file's name.
            EXPECT_EQ(error.message().rfind("x_entity.bin: ", 0), 0u) << error.message();
        }
    }
}
