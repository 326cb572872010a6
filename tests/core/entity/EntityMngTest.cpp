/*
 * Drives the manager through its script interface: single method calls through the fixture's call,
 * and whole command lists through runCmds. The fixture loads six lists that cover nesting, an
 * empty list, an unknown method and two lists that run each other. Results are read from the
 * handles found by name, from the probes' log and from the number of lines printed to stderr,
 * since script errors are reported there and do not throw.
 */
#include "core/entity/EntityTestSupport.h"

#include <sstream>

namespace {

// Counts line ends, so a report is only counted once its newline has been written.
size_t lineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

Formats::EntityDataDesc withLists(std::vector<Formats::CommandListDesc> lists) {
    Formats::EntityDataDesc data = probeData();
    data.commandLists = std::move(lists);
    return data;
}

// The flag is 0 and no slot or context follows, so the command adds a named handle but starts no
// entity.
Formats::CommandDesc createNamed(const char* instance) {
    return {"create", {nameValue("probeA"), nameValue(instance), intValue(0)}};
}

class ManagerScriptTest : public EntityManagerTest {
protected:
    ManagerScriptTest()
        : EntityManagerTest(withLists({
              {"outer",
               {createNamed("first"), {"execCmds", {nameValue("inner")}}, createNamed("third")}},
              {"inner", {createNamed("second")}},
              {"empty", {}},
              {"faulty", {{"fly", {}}, createNamed("after")}},
              {"loop", {createNamed("once"), {"execCmds", {nameValue("loopBack")}}}},
              {"loopBack", {{"execCmds", {nameValue("loop")}}, createNamed("back")}},
          })) {}
};

}  // namespace

// The first integer divides the arguments: type, instance name and states stand before it, slot
// and contexts after it. An empty variant holds the place of a name that is not given.
TEST_F(ManagerScriptTest, CreateTakesItsArgumentsAroundTheWantedFlag) {
    // Type, no instance name, wanted, slot: unnamed, wanted, in the slot and in no context.
    Base::RCRef<HEntity> unnamed =
        call("create", {nameValue("probeA"), none(), intValue(1), nameValue("main")});
    ASSERT_TRUE(unnamed && unnamed->valid());
    EXPECT_TRUE(unnamed->has(HEntity::wanted | HEntity::typed));
    EXPECT_EQ(unnamed->slot(), manager.findSlot(Base::Name("main")));
    EXPECT_FALSE(unnamed->isLive());
    EXPECT_FALSE(manager.findCtx(Base::Name("ctx"))->isMember(unnamed.get()));
    int32_t handles = manager.liveHandleCount();
    // Nobody else holds an unnamed handle outside a context, so dropping this reference destroys
    // it and lowers the count by one.
    unnamed.reset();
    EXPECT_EQ(manager.liveHandleCount(), handles - 1);

    // Type, name, state, not wanted, slot, contexts (one unknown): named, state applied, member.
    Base::RCRef<HEntity> named = call(
        "create", {nameValue("probeA"), nameValue("inst"), nameValue("moved"), nameValue("nostate"),
                   intValue(0), nameValue("main"), nameValue("ctx"), nameValue("noctx")});
    EXPECT_EQ(manager.find(Base::Name("inst")), named);
    EXPECT_FALSE(named->has(HEntity::wanted));
    EXPECT_TRUE(manager.findCtx(Base::Name("ctx"))->isMember(named.get()));
    // The handle is a member but not wanted, so activating the context does not start it; the
    // enable call below does.
    activateContext("ctx");
    entityLog.clear();
    call("enable", {nameValue("inst")});
    // Entry 0 is the create call. Position reads 33, stored under key 3, because the state "moved"
    // replaced the default key 1, which would have given 11.
    EXPECT_EQ(entityLog.at(1), "probeA init position 1 33");  // the state's value
    EXPECT_EQ(entityLog.back(), "probeA enable");

    // An existing name keeps its handle; an unknown type still gives a handle, an invalid one.
    Base::RCRef<HEntity> unknown =
        call("create", {nameValue("noType"), nameValue("inst"), intValue(1)});
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->valid());
    EXPECT_EQ(manager.find(Base::Name("inst")), named);

    // Without a wanted flag nothing is made.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(call("create", {nameValue("probeA"), nameValue("nothing"), nameValue("moved")}));
    EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1u);
    EXPECT_FALSE(manager.find(Base::Name("nothing")));
}

TEST_F(ManagerScriptTest, NestedListsRunCompletelyInPlace) {
    EXPECT_TRUE(manager.runCmds(Base::Name("outer")));
    // Table indices follow the order of creation here. Had "inner" been put off until "outer" was
    // done, "second" would have index 2 and "third" index 1.
    EXPECT_EQ(manager.find(Base::Name("first"))->tableIndex(), 0);
    EXPECT_EQ(manager.find(Base::Name("second"))->tableIndex(), 1);
    EXPECT_EQ(manager.find(Base::Name("third"))->tableIndex(), 2);
    // An empty list still counts as run; only a name without a list gives false.
    EXPECT_TRUE(manager.runCmds(Base::Name("empty")));
    EXPECT_FALSE(manager.runCmds(Base::Name("missing")));
    EXPECT_EQ(manager.size(), 3);
}

TEST_F(ManagerScriptTest, AListThatRunsItselfRunsOnceWithOneLine) {
    testing::internal::CaptureStderr();
    // "loop" creates "once" and runs "loopBack", which asks for "loop" again. That inner request
    // is refused with one line, "loopBack" then goes on to create "back", and the outer call still
    // returns true.
    EXPECT_TRUE(manager.runCmds(Base::Name("loop")));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(errors), 1u) << errors;
    EXPECT_NE(errors.find("\"loop\" is already running"), std::string::npos) << errors;
    EXPECT_TRUE(manager.find(Base::Name("back")));
    EXPECT_EQ(manager.size(), 2);
    // The running mark must be cleared when a list ends, or this second call would be refused.
    EXPECT_TRUE(manager.runCmds(Base::Name("loop"))) << "a finished list runs again";
}

TEST_F(ManagerScriptTest, UnknownMethodsAndInstancesReportOneLineAndDoNothingElse) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.runCmds(Base::Name("faulty")));
    for (const char* method : {"enable", "disable", "state"}) call(method, {nameValue("ghost")});
    std::string errors = testing::internal::GetCapturedStderr();
    // One line comes from "fly" and one from each of the three calls on "ghost". The failed
    // command does not stop its list, so "after" is still created.
    EXPECT_EQ(lineCount(errors), 4u) << errors;
    EXPECT_NE(errors.find("\"fly\""), std::string::npos);
    EXPECT_TRUE(manager.find(Base::Name("after")));
    EXPECT_FALSE(manager.find(Base::Name("ghost")));
}

TEST_F(ManagerScriptTest, RemoveDropsOnlyTheNamesReference) {
    Base::RCRef<HEntity> held = call("create", {nameValue("probeA"), nameValue("a"), intValue(0)});
    call("remove", {nameValue("a")});
    EXPECT_FALSE(manager.find(Base::Name("a")));
    EXPECT_TRUE(held->valid());
    int32_t handles = manager.liveHandleCount();
    // The name is already gone, which makes this the last reference, and the count falls only now.
    held.reset();
    EXPECT_EQ(manager.liveHandleCount(), handles - 1);
}

TEST_F(ManagerScriptTest, ResetTearsDownEveryHandleAndIdlesEveryContext) {
    activateContext("ctx");
    // One handle is also held by the test and the other only by the manager, so the reset is
    // checked with and without an outside reference.
    Base::RCRef<HEntity> held = call("create", {nameValue("probeA"), nameValue("a"), intValue(1),
                                                nameValue("main"), nameValue("ctx")});
    call("create",
         {nameValue("probeB"), nameValue("b"), intValue(1), nameValue("main"), nameValue("ctx")});
    entityLog.clear();
    manager.reset();
    EXPECT_EQ(std::count(entityLog.begin(), entityLog.end(), "probeA disable"), 1);
    EXPECT_EQ(std::count(entityLog.begin(), entityLog.end(), "probeB destroy"), 1);
    EXPECT_FALSE(held->valid());
    EXPECT_EQ(manager.size(), 0);
    // The object behind held still exists, but a handle that was torn down is no longer counted.
    EXPECT_EQ(manager.liveHandleCount(), 0);
    EXPECT_FALSE(manager.find(Base::Name("b")));
    // The context can still be found: reset empties the loaded definitions of their running state
    // and does not remove them.
    EntityCtx& context = *manager.findCtx(Base::Name("ctx"));
    EXPECT_EQ(context.state, EntityCtx::Idle);
    EXPECT_TRUE(context.members.empty());
    EXPECT_FALSE(context.stageData);
    EXPECT_EQ(context.slot->active, nullptr);
}

TEST_F(ManagerScriptTest, ActivatingAnUnknownContextReportsIt) {
    testing::internal::CaptureStderr();
    call("activateCtx", {nameValue("nowhere")});
    EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1u);
    // The failed request must not leave a target behind in the slot.
    EXPECT_EQ(manager.findSlot(Base::Name("main"))->targetActive, nullptr);
}

TEST_F(ManagerScriptTest, ContextPacksLieUnderTheHardwareLevelsFolder) {
    EXPECT_EQ(manager.findCtx(Base::Name("ctx"))->packName, "sm2\\ctx");
    manager.setPackFolder("ffp");
    // The new folder is checked on a clone, whose context name is joined to it as "ffp\\ctx".
    Base::RCRef<EntityMng> copy = Base::dynamicRefCast<EntityMng>(manager.clone());
    EXPECT_EQ(copy->findCtx(Base::Name("ctx"))->packName, "ffp\\ctx");
}
