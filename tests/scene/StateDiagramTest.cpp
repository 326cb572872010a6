/*
 * Encodes state diagrams to bytes, has a machine read them, and checks that good data is kept and
 * bad data is refused. One small good diagram is the base of the larger tests: faults are put
 * either into the assembled data before encoding, to test the checks on meaning, or into the
 * encoded bytes, to test the checks on counts and length. Refusals are read from stderr, so the
 * capture has to start before the machine is made.
 */
#include "scene/StateMachineTestSupport.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using Formats::StateDiagramData;
using namespace Formats::Asm;

namespace {

// A composite initial state that logs on entry and stores on an event, and its substate. Names:
// "box", "hi", "log"; one variable.
StateDiagramData goodDiagram() {
    // The fault rows below depend on this layout. State 0 is "a", of kind 3 (composite), and state
    // 1 is "b". The Enter program fills words 0 to 3, as callEntity takes a second word for its
    // argument count, so a word appended there is word 4. In the transition's action pushInt fills
    // words 0 and 1, which puts the store at word 2.
    return Formats::assembleStateDiagram(
        {{{"a",
           3,
           "b",
           {{"StateTestEvent", 1, {"b"}, {pushTrue()}, {pushInt(1), store("x")}}},
           {{"Enter", {}, {findEntity("box"), pushName("hi"), callEntity("log", 1)}}}},
          {"b"}},
         "a",
         {"x"}});
}

std::vector<uint8_t> bytesOf(const StateDiagramData& diagram) {
    return encodedBytes([&](aostream& out) { Formats::writeStateDiagram(out, diagram); });
}

void setWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // The offset counts bytes, and nothing checks it: four bytes must follow it in the vector.
    std::memcpy(bytes.data() + offset, &value, 4);
}

}  // namespace

TEST_F(StateMachineTest, AGoodDiagramIsReadWhole) {
    Base::RCRef<StateMachine> machine = machineOf(bytesOf(goodDiagram()));
    ASSERT_TRUE(machine->diagram());
    const Diagram& diagram = *machine->diagram();
    ASSERT_EQ(diagram.states.size(), 2u);
    EXPECT_EQ(diagram.states[0].kind, Diagram::Composite);
    // States are referred to by index, so "b" is 1 here and in the transition's target.
    EXPECT_EQ(diagram.states[0].initialSubstate, 1);
    ASSERT_EQ(diagram.states[0].transitionsFor(StateTestEvent::staticClassInfo()).size(), 1u);
    EXPECT_EQ(diagram.states[0].transitions[0].target, std::vector<int32_t>{1});
    EXPECT_EQ(diagram.variableCount, 1);
    ASSERT_EQ(diagram.names.size(), 3u);
    EXPECT_STREQ(diagram.names[2].c_str(), "log");
    // The Enter reaction has already run by the time machineOf returns, without any call to
    // execute.
    EXPECT_EQ(stateLog, std::vector<std::string>{"hi"});
}

// Each fault leaves the machine without a diagram, idle, and writes one line naming it.
TEST_F(StateMachineTest, ABadDiagramIsRefusedWithOneLineAndLeavesTheMachineIdle) {
    // Each row makes its change in the assembled diagram and names the text expected after the
    // common prefix. The opcode is the top byte of a word: 27u << 24 gives opcode 27, and
    // 0x8a000000, read as a signed byte, gives 138 - 256 = -118.
    const struct {
        const char* fault;
        std::function<void(StateDiagramData&)> change;
        const char* line;
    } cases[] = {
        {"opcode 0", [](StateDiagramData& d) { d.states[0].reactions[0].action.push_back(0); },
         "state 0: reaction 0: action: word 4: opcode 0: not defined"},
        {"opcode 27",
         [](StateDiagramData& d) { d.states[0].reactions[0].action.push_back(27u << 24); },
         "state 0: reaction 0: action: word 4: opcode 27: not defined"},
        {"top bit set", [](StateDiagramData& d) { d.states[0].reactions[0].guard = {0x8a000000}; },
         "state 0: reaction 0: guard: word 0: opcode -118: not defined"},
        {"second word missing",
         [](StateDiagramData& d) {
             // PushInt keeps its value in the word after it, and here the program ends at word 0.
             d.states[0].transitions[0].guard = {stateWord(StateOp::PushInt)};
         },
         "state 0: transition 0: guard: word 0: opcode 10: its second word is missing"},
        {"name outside the table", [](StateDiagramData& d) { d.names.pop_back(); },
         "state 0: reaction 0: action: word 2: opcode 20: name 2 is not one of the 2 names"},
        {"variable outside the variables", [](StateDiagramData& d) { d.variableCount = 0; },
         "state 0: transition 0: action: word 2: opcode 14: variable 0 is not one of the 0"},
        {"or of no values",
         [](StateDiagramData& d) {
             // The first word is valid, so the message must point at word 1, where the count is 0.
             d.states[0].transitions[0].guard = {stateWord(StateOp::PushTrue),
                                                 stateWord(StateOp::Or, 0)};
         },
         "state 0: transition 0: guard: word 1: opcode 1: takes no values"},
        {"collapse of no values",
         [](StateDiagramData& d) {
             d.states[0].transitions[0].action = {stateWord(StateOp::Collapse, 0)};
         },
         "state 0: transition 0: action: word 0: opcode 22: takes no values"},
        {"pop below the bottom",
         [](StateDiagramData& d) {
             d.states[0].transitions[0].guard = {stateWord(StateOp::Equal)};
         },
         "state 0: transition 0: guard: word 0: opcode 4: takes 2 values from a stack of 0"},
        {"entity call without its operand",
         [](StateDiagramData& d) {
             // One argument plus the entity beneath it makes 2 values, but only the name has been
             // pushed.
             d.states[0].reactions[0].action = {stateWord(StateOp::PushName, 1),
                                                stateWord(StateOp::CallEntity, 2), 1};
         },
         "state 0: reaction 0: action: word 1: opcode 20: takes 2 values from a stack of 1"},
        {"argument count past the stack",
         [](StateDiagramData& d) {
             // The count has to be compared as unsigned. Taken as -1, it would pass a check
             // against a stack of 0.
             d.states[0].reactions[0].action = {stateWord(StateOp::SendEvent, 1), 0xffffffff};
         },
         "state 0: reaction 0: action: word 0: opcode 21: takes 4294967295 values from a stack of "
         "0"},
        {"target outside the states",
         [](StateDiagramData& d) {
             // The first target is valid, so a check of the first target alone would miss the 2.
             d.states[0].transitions[0].target = {0, 2};
         },
         "state 0: transition 0: target 2 is not one of the 2 states"},
        {"negative exit count",
         [](StateDiagramData& d) { d.states[0].transitions[0].exitCount = -1; },
         "state 0: transition 0: exit count -1"},
        {"initial substate outside the states",
         [](StateDiagramData& d) { d.states[0].initialSubstate = -1; },
         "state 0: initial substate -1 is not one of the 2 states"},
        {"initial state outside the states", [](StateDiagramData& d) { d.initialState = 2; },
         "initial state 2 is not one of the 2 states"},
        {"no states",
         [](StateDiagramData& d) {
             // With no states, even index 0 is out of range.
             d.states.clear();
             d.initialState = 0;
         },
         "initial state 0 is not one of the 0 states"},
        {"variable count past the limit", [](StateDiagramData& d) { d.variableCount = 1 << 30; },
         "1073741824 variables; a diagram holds 0 to 65536"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fault);
        // The change edits the diagram in place, so each row needs a new one or the faults would
        // add up.
        StateDiagramData diagram = goodDiagram();
        test.change(diagram);
        testing::internal::CaptureStderr();
        Base::RCRef<StateMachine> machine = machineOf(bytesOf(diagram));
        std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_NE(
            lines.find(std::string("StateMachine \"StateMachine\": bad diagram: ") + test.line),
            std::string::npos)
            << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_FALSE(machine->diagram());
        EXPECT_TRUE(machine->configuration().empty());
        // Without a diagram, a frame and an event must both pass without effect.
        machine->execute();
        machine->receive(makeEvent(StateTestEvent::staticClassInfo()));
        EXPECT_TRUE(machine->configuration().empty());
    }
    // Many rows break only a transition and leave the Enter reaction intact; it must not have run
    // for them either.
    EXPECT_TRUE(stateLog.empty());
}

TEST_F(StateMachineTest, CountsBeyondTheDataAreRefused) {
    const std::vector<uint8_t> good = bytesOf(goodDiagram());
    // The state count is at byte 0, so state 0 begins at byte 4. Four words of 4 bytes put its
    // transition count at 16 and the target count of its first transition at 24. The value
    // 0xffffffff is read as the signed count -1.
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* line;
    } cases[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); },
         "Unexpected end of data"},
        {"state count", [](std::vector<uint8_t>& b) { setWord(b, 0, 0x7fffffff); },
         "Bad count of states: 2147483647"},
        // State 0: kind, unused, substate, transition count, then exit count and target count.
        {"target count", [](std::vector<uint8_t>& b) { setWord(b, 24, 0x10000000); },
         "state 0: Bad count of target states"},
        {"transition count", [](std::vector<uint8_t>& b) { setWord(b, 16, 0xffffffff); },
         "state 0: Bad count of transitions: -1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fault);
        std::vector<uint8_t> bytes = good;
        test.change(bytes);
        testing::internal::CaptureStderr();
        Base::RCRef<StateMachine> machine = machineOf(bytes);
        std::string lines = testing::internal::GetCapturedStderr();
        // Only the text is looked for here; the number of lines is not checked.
        EXPECT_NE(lines.find(test.line), std::string::npos) << lines;
        EXPECT_FALSE(machine->diagram());
    }
}

TEST_F(StateMachineTest, TheLineNamesTheEntityType) {
    testing::internal::CaptureStderr();
    // anyOf(0) is the fault "or of no values" again, this time in a diagram that comes with a
    // created instance.
    Base::RCRef<HEntity> handle =
        createMachineInstance({{{"a", 0, "", {}, {{"Enter", {}, {anyOf(0)}}}}}, "a"});
    std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("StateMachine \"machine\": bad diagram: state 0: reaction 0: action"),
              std::string::npos)
        << lines;
    // The entity must still be created; the refusal costs it only its diagram.
    ASSERT_TRUE(handle->entity());
    EXPECT_FALSE(static_cast<StateMachine&>(*handle->entity()).diagram());
}
