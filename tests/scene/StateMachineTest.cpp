/*
 * Drives whole machines through reset, frames, events, saving and loading, and checks the order of
 * reactions in the shared log together with the configuration, the list of active state indexes
 * from outermost to innermost. A machine made the usual way enters its initial state at once,
 * while a restored one stays empty until a saved state is loaded. After that, execute fires
 * completion transitions and receive handles events.
 */
#include "core/base/StreamEncoders.h"
#include "scene/StateMachineTestSupport.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

using Formats::StateDiagramDesc;
using Strings = std::vector<std::string>;
using namespace Formats::Asm;

namespace {

const Base::ClassInfo* testEvent() {
    return StateTestEvent::staticClassInfo();
}

std::vector<uint8_t> savedState(StateMachine& machine) {
    return encodedBytes([&](aostream& out) { machine.save(out); });
}

void loadState(StateMachine& machine, const std::vector<uint8_t>& state) {
    aimstream in(state.data(), int32_t(state.size()));
    machine.load(in);
}

// The initial state "a" counts its entries in "count" and completes into "b".
StateDiagramDesc completingDiagram() {
    // An empty event name makes a completion transition; its exit count of 1 leaves "a" before "b"
    // is entered. The state has two Enter reactions, and both must run: one logs and the other
    // stores 7.
    return {{{"a",
              0,
              "",
              {{"", 1, {"b"}, {}, logs("action")}},
              {logsEnter("a"), logsExit("a"), {"Enter", {}, {pushInt(7), store("count")}}}},
             {"b", 0, "", {}, {logsEnter("b")}}},
            "a",
            {"count"}};
}

}  // namespace

TEST_F(StateMachineTest, ResetPutsTheInitialStateInAndRunsItsEnterReactions) {
    Base::RCRef<StateMachine> machine = machineOf(completingDiagram());
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{0});
    // The completion transition is ready from the start but waits for execute, so nothing about
    // "b" is logged yet.
    EXPECT_EQ(stateLog, Strings{"enter a"});
    ASSERT_EQ(machine->variables().size(), 1u);
    EXPECT_EQ(machine->variables()[0].asInt(), 7);
}

TEST_F(StateMachineTest, ACompletionTransitionFiresOnTheFirstFrame) {
    Base::RCRef<StateMachine> machine = machineOf(completingDiagram());
    machine->execute();
    // The order is fixed: exit reactions of the old state, the transition's action, then enter
    // reactions of the new state.
    EXPECT_EQ(stateLog, (Strings{"enter a", "exit a", "action", "enter b"}));
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{1});
}

TEST_F(StateMachineTest, AFinalStateIsLeftAsSoonAsItIsInnermost) {
    // An exit count of 0 leaves no state, so "done" is entered inside "top". Being of kind 2,
    // final, it is left again within the same call, which is why "exit top" never appears and the
    // configuration is back at {0}.
    Base::RCRef<StateMachine> machine = machineOf(StateDiagramDesc{
        {{"top", 0, "", {{"StateTestEvent", 0, {"done"}, {}, logs("action")}}, {logsExit("top")}},
         {"done", 2, "", {}, {logsEnter("done"), logsExit("done")}}},
        "top"});
    machine->receive(makeEvent(testEvent()));
    EXPECT_EQ(stateLog, (Strings{"action", "enter done", "exit done"}));
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{0});
}

TEST_F(StateMachineTest, ACompositeTargetEntersItsSubstateAndTheOuterTransitionWins) {
    Base::RCRef<StateMachine> machine =
        machineOf(StateDiagramDesc{{{"start", 0, "", {{"", 1, {"outer"}}}},
                                    {"outer",
                                     3,
                                     "inner",
                                     {{"StateTestEvent", 1, {"after"}, {}, logs("outer fires")}},
                                     {logsEnter("outer"), logsExit("outer")}},
                                    {"inner",
                                     0,
                                     "",
                                     {{"StateTestEvent", 1, {"after"}, {}, logs("inner fires")}},
                                     {logsEnter("inner"), logsExit("inner")}},
                                    {"after", 0, "", {}, {logsEnter("after")}}},
                                   "start"});
    machine->execute();
    EXPECT_EQ(stateLog, (Strings{"enter outer", "enter inner"}));
    // Entering the composite as a target also enters its substate, so both are active.
    EXPECT_EQ(machine->configuration(), (std::vector<int32_t>{1, 2}));

    stateLog.clear();
    machine->receive(makeEvent(testEvent()));
    // Both active states have a transition for this event, and the outer one is taken. Its exit
    // count of 1 covers "outer" and whatever is active inside it, and the inner state is left
    // first.
    EXPECT_EQ(stateLog, (Strings{"exit inner", "exit outer", "outer fires", "enter after"}));
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{3});
}

TEST_F(StateMachineTest, ACompositeInitialStateStartsWithoutItsSubstate) {
    Base::RCRef<StateMachine> machine =
        machineOf(StateDiagramDesc{{{"outer", 3, "inner", {}, {logsEnter("outer")}},
                                    {"inner", 0, "", {}, {logsEnter("inner")}}},
                                   "outer"});
    // Unlike a composite reached by a transition, the initial one is entered alone, so state 1 is
    // missing here.
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{0});
    EXPECT_EQ(stateLog, Strings{"enter outer"});
}

TEST_F(StateMachineTest, EventsMatchTheirExactClassAndTheFirstTrueGuardFires) {
    const Formats::StateCode textIsLeft = {getEventProperty("text"), pushName("left"), equal()};
    // Transitions are tried in the order listed. The first would leave two states while only one
    // is active, the second needs the text "left", and the third has no guard and takes what
    // remains.
    const StateDiagramDesc diagram{
        {{"a",
          0,
          "",
          {{"StateTestEvent", 2, {"left"}},  // reaches past the outermost state: never fires
           {"StateTestEvent", 1, {"left"}, textIsLeft},
           {"StateTestEvent", 1, {"right"}}},
          {{"StateTestEvent", {}, logs("reacts")}}},
         {"left"},
         {"right"}},
        "a"};
    Base::RCRef<StateMachine> machine = machineOf(diagram);
    // The text would satisfy the guard, so only the derived class can keep the reaction and the
    // transitions from running.
    machine->receive(makeEvent(StateTestDerivedEvent::staticClassInfo(), "left"));
    EXPECT_TRUE(stateLog.empty());
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{0});

    machine->receive(makeEvent(testEvent(), "left"));
    EXPECT_EQ(stateLog, Strings{"reacts"});
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{1});

    // The first machine has already left "a", so the second event needs a new one.
    machine = machineOf(diagram);
    machine->receive(makeEvent(testEvent(), "up"));
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{2});
}

TEST_F(StateMachineTest, ATransitionOnAnUnregisteredClassNeverFires) {
    // An unknown class name must not be treated like an empty one, or execute would fire this as a
    // completion transition. The diagram itself is still accepted.
    Base::RCRef<StateMachine> machine =
        machineOf(StateDiagramDesc{{{"a", 0, "", {{"NoSuchEvent", 1, {"b"}}}}, {"b"}}, "a"});
    machine->execute();
    EXPECT_EQ(machine->configuration(), std::vector<int32_t>{0});
}

TEST_F(StateMachineTest, ARestoredMachineTakesItsSavedStateWithoutReset) {
    Base::RCRef<StateMachine> machine = machineOf(completingDiagram());
    machine->execute();
    // Saved after the move to "b", so the state differs from what a reset would give: index 1
    // instead of 0.
    std::vector<uint8_t> state = savedState(*machine);

    stateLog.clear();
    Base::RCRef<StateMachine> restored = machineOf(completingDiagram(), Entity::Restored);
    EXPECT_TRUE(restored->configuration().empty());
    loadState(*restored, state);
    // Loading puts the state in place without running its Enter reactions.
    EXPECT_TRUE(stateLog.empty());
    EXPECT_EQ(restored->configuration(), std::vector<int32_t>{1});
    ASSERT_EQ(restored->variables().size(), 1u);
    EXPECT_EQ(restored->variables()[0].asInt(), 7);
    EXPECT_EQ(savedState(*restored), state);
}

TEST_F(StateMachineTest, TheBoundObjectComesWithTheSavedStateAndIsPushed) {
    // Written by hand in the order that save uses: the number of active states, their indexes, the
    // variables and the bound handle. Here one state is active, index 0, and there are no
    // variables. The comparison with savedState below confirms the layout.
    std::vector<uint8_t> state = encodedBytes([&](aostream& out) {
        writeInt32(out, 1);
        writeInt32(out, 0);
        writeValueVector(out, {});
        writeEntityRef(out, boxHandle);
    });
    Base::RCRef<StateMachine> machine = machineOf(
        StateDiagramDesc{
            {{"a",
              0,
              "",
              {},
              {{"StateTestEvent", {}, {pushBound(), pushName("bound"), callEntity("log", 1)}}}}},
            "a"},
        Entity::Restored);
    loadState(*machine, state);
    EXPECT_EQ(machine->boundObject().get(), boxHandle.get());
    machine->receive(makeEvent(testEvent()));
    EXPECT_EQ(stateLog, Strings{"bound"});
    EXPECT_EQ(savedState(*machine), state);

    Base::RCRef<Base::Object> copy = machine->clone();
    // The copy refers to the same handle; the box is not duplicated.
    EXPECT_EQ(static_cast<StateMachine&>(*copy).boundObject().get(), boxHandle.get());
    machine->destroy();
    EXPECT_FALSE(machine->boundObject());
}

TEST_F(StateMachineTest, ObjectsThatAreNotHandlesAreSavedAsEmptyValues) {
    Base::RCRef<StateMachine> machine = machineOf(StateDiagramDesc{
        {{"a", 0, "", {}, {{"StateTestEvent", {}, {getEventProperty("sender"), store("held")}}}}},
        "a",
        {"held"}});
    Base::RCRef<Base::Event> event = makeEvent(testEvent());
    // The sender is itself an event, which gives the program an object that is no handle to store.
    event->setSender(makeEvent(testEvent()));
    machine->receive(event);
    // Shows that the variable really holds the object, so the empty value read back below comes
    // from saving.
    ASSERT_EQ(machine->variables()[0].tag(), Base::Variant::Object);

    std::vector<uint8_t> state = savedState(*machine);
    aimstream in(state.data(), int32_t(state.size()));
    // Skips the number of active states and the one state index, to reach the variables.
    readInt32(in);
    readInt32(in);
    Base::VariantList variables;
    readValueVector(in, variables);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_TRUE(variables[0].isEmpty());
}

TEST_F(StateMachineTest, ACompletionSelfLoopStopsForTheFrame) {
    // The transition leads back to its own state and has no guard, so it is ready again after each
    // firing. Only the limit ends the pass, with one logged action per firing and a single line.
    Base::RCRef<StateMachine> machine =
        machineOf(StateDiagramDesc{{{"a", 0, "", {{"", 1, {"a"}, {}, logs("again")}}}}, "a"});
    testing::internal::CaptureStderr();
    machine->execute();
    std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stateLog.size(), size_t(StateMachine::maxFiringsPerPass));
    EXPECT_NE(lines.find("completion transitions in one pass"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

TEST_F(StateMachineTest, AnEventSentWhileFiringWaitsUntilTheMachineIsAtRest) {
    // The event is sent by an Exit reaction, while "a" is being left. Both states react to it, so
    // the log shows when it was handled: "event in a" would mean in the middle of the firing,
    // "sent in b" means after "b" was entered.
    Base::RCRef<StateMachine> machine = machineOf(
        StateDiagramDesc{{{"a",
                           0,
                           "",
                           {{"", 1, {"b"}, {}, logs("action")}},
                           {logsExit("a"),
                            {"Exit", {}, {pushName("sent"), sendEvent("StateTestEvent", 1)}},
                            {"StateTestEvent", {}, logs("event in a")}}},
                          {"b",
                           0,
                           "",
                           {},
                           {logsEnter("b"),
                            {"StateTestEvent",
                             {},
                             {findEntity("box"), getEventProperty("text"), pushName("in b"),
                              callEntity("log", 2)}}}}},
                         "a"});
    // The machine has to hear its own event. The subscription covers derived classes, while
    // reactions still match the exact class.
    machine->subscribe(Base::Event::staticClassInfo());
    machine->execute();
    EXPECT_EQ(stateLog, (Strings{"exit a", "action", "enter b", "sent in b"}));
}

// The removal releases the handle and with it the machine, while the machine's own program runs.
TEST_F(StateMachineTest, AProgramMayRemoveItsOwnMachine) {
    Formats::StateCode removeSelf = {pushName("machine"), callManager("remove", 1)};
    Formats::StateCode action = logs("removed");
    // The removal comes first, so the log call and the entry into "b" both run after the manager
    // has dropped the instance.
    action.insert(action.begin(), removeSelf.begin(), removeSelf.end());
    Base::RCRef<HEntity> handle =
        createMachineInstance({{{"a", 0, "", {{"StateTestEvent", 1, {"b"}, {}, action}}},
                                {"b", 0, "", {}, {logsEnter("b")}}},
                               "a"});
    ASSERT_TRUE(handle->entity());
    static_cast<StateMachine&>(*handle->entity()).subscribe(Base::Event::staticClassInfo());
    // While the test held this reference, the removal could not release the machine, and the case
    // would not be tested.
    handle.reset();

    // The firing must still run to its end, which takes something that keeps the machine alive
    // until the call returns.
    Base::Event::send(makeEvent(testEvent()), nullptr);
    EXPECT_EQ(stateLog, (Strings{"removed", "enter b"}));
    EXPECT_FALSE(manager.find(Base::Name("machine")));
    // A later send must come through without the removed machine and add nothing to the log.
    Base::Event::send(makeEvent(testEvent()), nullptr);
    EXPECT_EQ(stateLog.size(), 2u);
}
