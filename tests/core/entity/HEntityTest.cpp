/*
 * Follows handles through their life: start, disable with a saved block, restore, state changes,
 * spawning and references between entities. The fixture activates the context first, so a wanted
 * probe created in it runs at once and the log shows the exact order of calls. Further tests
 * damage the stage records and expect an error that names the stage file at fault. The last one
 * needs no manager and checks how changed parameters spread to those that depend on them.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityTestSupport.h"
#include "core/entity/EntityType.h"
#include "support/EncodedBytes.h"

#include <algorithm>
#include <functional>

using Log = std::vector<std::string>;

namespace {

class HandleTest : public EntityManagerTest {
protected:
    // The context has no members yet, so this logs nothing and a test starts with an empty log.
    HandleTest() { activateContext("ctx"); }

    // A wanted, running probe of the context under an instance name.
    Base::RCRef<HEntity> running(const char* type, const char* instance) {
        return call("create", {nameValue(type), nameValue(instance), intValue(1), nameValue("main"),
                               nameValue("ctx")});
    }
    // Call this only while the handle has an entity; after a disable the pointer is null.
    static Probe& probe(const Base::RCRef<HEntity>& handle) {
        return static_cast<Probe&>(*handle->entity());
    }
    // Gives the index of the first matching line. A missing line fails the test but does not stop
    // it, and the index is then the size of the log.
    static ptrdiff_t position(const std::string& line) {
        auto found = std::find(entityLog.begin(), entityLog.end(), line);
        EXPECT_NE(found, entityLog.end()) << line;
        return found - entityLog.begin();
    }
};

}  // namespace

TEST_F(HandleTest, FreshActivationStartsAndRestoreLoadsTheSavedBlock) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    // The number after the parameter is the reason: 1 for a fresh start, 2 for a restore and 3 for
    // a state change. The keys 1, 2 and 100 lead to 11, 22 and 100.
    EXPECT_EQ(entityLog,
              (Log{"probeA create", "probeA init position 1 11", "probeA init colour 1 22",
                   "probeA init dyn 1 100", "probeA start", "probeA update 1", "probeA enable"}));
    EXPECT_TRUE(a->has(HEntity::running));
    ASSERT_TRUE(a->entity());
    EXPECT_EQ(a->getEntity().get(), a->entity());
    EXPECT_EQ(HEntity::entityOf(a).get(), a->entity());
    probe(a).value = 7;

    entityLog.clear();
    call("disable", {nameValue("a")});
    EXPECT_EQ(entityLog, (Log{"probeA disable", "probeA destroy"}));
    EXPECT_EQ(a->entity(), nullptr);
    EXPECT_FALSE(a->getEntity());
    EXPECT_FALSE(HEntity::entityOf(a));
    EXPECT_TRUE(a->hasSavedBlock());

    entityLog.clear();
    call("enable", {nameValue("a")});
    // A restore calls load where a fresh start calls "init dyn" and start, and brings back the 7
    // set above. The block is used up by it.
    EXPECT_EQ(entityLog,
              (Log{"probeA create", "probeA init position 2 11", "probeA init colour 2 22",
                   "probeA load", "probeA update 2", "probeA enable"}));
    EXPECT_EQ(probe(a).value, 7);
    EXPECT_FALSE(a->hasSavedBlock());
}

TEST_F(HandleTest, AHandleReferredToOnlyFromSavedDataFollowsItsReferrer) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    // A plain pointer, because a counted reference in the test would keep b going by itself and
    // hide what is checked here.
    HEntity* b = running("probeB", "b").get();
    probe(a).other = manager.find(Base::Name("b"));
    call("remove", {nameValue("b")});  // now only a's entity holds b
    ASSERT_TRUE(b->entity());

    entityLog.clear();
    // Saving a turns its reference to b into a saved one. Nothing else holds b, so b is disabled
    // and saved in turn, and the saved reference is what keeps the handle alive until a returns.
    call("disable", {nameValue("a")});
    EXPECT_LT(position("probeA disable"), position("probeB disable"));
    EXPECT_EQ(b->entity(), nullptr);
    EXPECT_TRUE(b->hasSavedBlock());
    EXPECT_FALSE(b->has(HEntity::wanted));
    EXPECT_EQ(b->savedReferenceCount(), 1);

    entityLog.clear();
    call("enable", {nameValue("a")});
    // b is back, wanted and running, before a's load returns.
    EXPECT_LT(position("probeB enable"), position("probeA load"));
    EXPECT_EQ(position("probeB update 2"), position("probeB enable") - 1);
    EXPECT_EQ(probe(a).other.get(), b);
    EXPECT_TRUE(b->has(HEntity::wanted | HEntity::running));
    EXPECT_EQ(b->savedReferenceCount(), 0);
}

TEST_F(HandleTest, AHandleWithAnInstanceNameStaysWhenItsReferrerGoes) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    Base::RCRef<HEntity> b = running("probeB", "b");
    probe(a).other = b;
    // Leaves the instance name as the only holder besides a's entity, and that is enough to keep b
    // running.
    b.reset();
    call("disable", {nameValue("a")});
    Base::RCRef<HEntity> named = manager.find(Base::Name("b"));
    EXPECT_TRUE(named->entity());
    EXPECT_TRUE(named->has(HEntity::running));
}

TEST_F(HandleTest, StatesApplyOnlyChangedValuesAndWhatDependsOnThem) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    entityLog.clear();
    // "same" selects the key that colour already uses and "unknown" is not a state of the type, so
    // nothing is read and no state stays pending.
    call("state", {nameValue("a"), nameValue("same"), nameValue("unknown")});
    EXPECT_TRUE(entityLog.empty());
    EXPECT_EQ(a->pendingState(), 0);

    call("state", {nameValue("a"), nameValue("moved")});
    // The colour depends on the position, so it is read again although its key stayed.
    EXPECT_EQ(entityLog,
              (Log{"probeA init position 3 33", "probeA init colour 3 22", "probeA update 3"}));
}

TEST_F(HandleTest, SpawnedHandlesRunInTheirModelsSlot) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    entityLog.clear();
    // The last argument decides whether the new handle is started: with 3 it runs at once, with 0
    // below it does not.
    Base::RCRef<HEntity> spawned = HEntity::spawnLike(Base::Name("probeB"), a->entity(), 3);
    EXPECT_TRUE(spawned->has(HEntity::spawned | HEntity::wanted | HEntity::running));
    EXPECT_EQ(spawned->slot(), a->slot());
    EXPECT_EQ(entityLog.back(), "probeB enable");
    HEntity::spawnLike(Base::Name("probeB"), a->entity(), 0);  // never activated, dropped at once
    // The last line is still the one from the first spawn, so the second handle logged neither a
    // create nor a destroy.
    EXPECT_EQ(entityLog.back(), "probeB enable");
}

TEST_F(HandleTest, ReferencesOutsideAPassAreTableIndices) {
    Base::RCRef<HEntity> a = running("probeA", "a");
    Base::RCRef<HEntity> b = running("probeB", "b");
    auto bytes = encodedBytes([&](aostream& out) {
        writeEntityRef(out, b);
        writeEntityRef(out, Base::RCRef<HEntity>());
    });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(readInt32(in), b->tableIndex());
    EXPECT_EQ(readInt32(in), -1);
    // Rewinds so that the same bytes, seen above as plain integers, are now resolved back to a
    // handle.
    in.seek(0);
    Base::RCRef<HEntity> back;
    readEntityRef(in, back);
    EXPECT_EQ(back, b);
}

TEST_F(HandleTest, StageRecordsThatDoNotFitTheDataAreRejectedNamingTheFile) {
    EntityCtx& context = *manager.findCtx(Base::Name("ctx"));
    struct Case {
        const char* file;
        std::function<void(StageTypeRecord&)> edit;
    };
    // In turn: the entry for key 100 is missing, an offset lies past the 16 bytes of stage data,
    // an offset is negative, and probeA has no record under its name. Bad offsets are blamed on
    // the states file, the others on the entity file.
    const Case cases[] = {
        {"ctx_entity.bin", [](StageTypeRecord& record) { record.keyOffsets.pop_back(); }},
        {"ctx_states.bin", [](StageTypeRecord& record) { record.keyOffsets[0].offset = 17; }},
        {"ctx_states.bin", [](StageTypeRecord& record) { record.keyOffsets[0].offset = -4; }},
        {"ctx_entity.bin", [](StageTypeRecord& record) { record.name = Base::Name("probeC"); }},
    };
    for (const Case& test : cases) {
        StageTypeRecord saved = context.stageTypes[0];
        test.edit(context.stageTypes[0]);
        // Created as not wanted, so that nothing starts yet and the error comes from setActive
        // inside the try block.
        Base::RCRef<HEntity> handle =
            call("create", {nameValue(saved.name.c_str()), none(), intValue(0), nameValue("main"),
                            nameValue("ctx")});
        handle->setWanted(true);
        try {
            handle->setActive(3);
            ADD_FAILURE() << "accepted";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(test.file), std::string::npos) << error.message();
        }
        // The handle is left without an entity, and not wanted.
        EXPECT_EQ(handle->entity(), nullptr);
        EXPECT_FALSE(handle->isLive());
        // Puts the record back so that the next case starts from valid data.
        context.stageTypes[0] = saved;
    }
}

TEST_F(HandleTest, StageSelectionsOutsideTheValueTableAreRejected) {
    EntityCtx& context = *manager.findCtx(Base::Name("ctx"));
    Base::RCRef<HEntity> a =
        call("create", {nameValue("probeA"), none(), intValue(0), nameValue("main")});
    // The running context is taken down first, so that createMembers below goes through its
    // members and their records again.
    context.deactivateMembers(nullptr);
    context.unloadMembers(nullptr, nullptr);
    context.insertMember(a.get());
    // Selections count from the value after the first, as states do. With five values 0 to 3 fit,
    // and 4 is one too far.
    for (StageTypeRecord& record : context.stageTypes) record.selections = {4};
    try {
        context.createMembers();
        ADD_FAILURE() << "accepted";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("ctx_entity.bin"), std::string::npos) << error.message();
    }
}

TEST(EntityDependencies, WideningFollowsChainsAndLists) {
    using namespace EntityDependency;
    EntityType type;
    type.parameters.resize(5);
    const int32_t end = int32_t(endBit);
    // 0 -> 1 -> 2 -> end; 3 -> list {4, 0}; 4 -> end
    type.dependencies = {1, 2, end, int32_t(listTag << 28 | 5), end, 4, 0 | end};
    struct Case {
        std::vector<uint8_t> changed;
        std::vector<uint8_t> widened;
    };
    for (const Case& test :
         {Case{{0, 1, 0, 0, 0}, {0, 1, 1, 0, 0}}, Case{{1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}},
          Case{{0, 0, 0, 1, 0}, {1, 1, 1, 1, 1}}, Case{{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
          Case{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}}) {
        // Widening adds marks in place and follows the table forwards only: a change of 1 reaches
        // 2 but not 0. A change of 3 marks 4 and 0 from its list and then 1 and 2 along the chain,
        // so all five are set.
        std::vector<uint8_t> marks = test.changed;
        type.widenDependencies(marks);
        EXPECT_EQ(marks, test.widened);
    }
}
