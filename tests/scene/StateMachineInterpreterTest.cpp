/*
 * Runs short programs straight through StateMachine::runProgram and checks the value they give,
 * the variables they store, the events they send and the lines they write. The helper run
 * assembles the code and lends the caller's variables to the program, so that stores can be read
 * afterwards. Tests on plain values need no machine or entity. The entity tests use the fixture's
 * live "box" and its manager, and look at both the result and what happened to the box.
 */
#include "core/base/EventDispatcher.h"
#include "core/base/Vector3.h"
#include "scene/StateEvents.h"
#include "scene/StateMachineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using Base::Variant;
using Base::VariantList;
using namespace Formats::Asm;

namespace {

// Runs the code with the variables "x", "s" and "v".
Variant run(const Formats::StateCode& code, VariantList& variables,
            Base::RCRef<Base::Event> event = nullptr, Base::RCRef<Base::Object> bound = nullptr) {
    // Variables are found by position in this list: "x" is 0, "s" is 1 and "v" is 2, which is how
    // the tests index them.
    Formats::StateAssembler assembler({"x", "s", "v"});
    StateProgram program = assembler.assemble(code);
    std::vector<Base::Name> names;
    // The assembler collects names while it assembles, so the table can be copied only after
    // assemble has run.
    for (const std::string& name : assembler.names()) names.emplace_back(name);
    // Values the caller has set are kept and missing ones are added as empty, so every variable
    // index in the program is valid.
    variables.resize(3);
    Variant result;
    StateMachine::runProgram(&result, program, {names, variables, event, bound});
    return result;
}

Variant run(const Formats::StateCode& code) {
    VariantList variables;
    return run(code, variables);
}

void expectValue(const Variant& result, const Variant& expected) {
    // The tag is checked apart from the value, so a failure shows whether the kind or the content
    // differs.
    EXPECT_EQ(result.tag(), expected.tag());
    EXPECT_TRUE(result.equals(expected))
        << describe(result) << " instead of " << describe(expected);
}

// Listens to one event class and keeps what arrived.
class EventRecorder : public Base::EventListener {
public:
    explicit EventRecorder(const Base::ClassInfo* eventClass) { subscribe(eventClass); }
    // Keeping the reference lets a test inspect the event after the send has returned.
    void receive(const Base::RCRef<Base::Event>& event) override { received.push_back(event); }
    std::vector<Base::RCRef<Base::Event>> received;
};

}  // namespace

TEST(StateMachineInterpreter, ProgramsGiveTheirValues) {
    // With NaN every comparison gives false except notEqual. That is why greaterEqual cannot be
    // worked out as the opposite of less: both are false for NaN and 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Variant yes = Base::boolValue(true), no = Base::boolValue(false);
    // Truth is taken from the low byte: 256 is 0x100, whose low byte is 0, so its negation is
    // true, while 2 counts as true. Values of different tags are unequal and have no order, so 1 <
    // 2.0 is false although the numbers would suggest otherwise.
    const struct {
        const char* program;
        // The result is the bottom of the stack, not the top. For the collapse rows, 1 2 3 4 5
        // becomes 1 2 5 after collapse(3), so the result is 1; a second collapse(3) leaves just 5.
        // In the row that stores and then compares, the 7 left by the store is compared with the 7
        // loaded after it.
        Formats::StateCode code;
        Variant expected;
    } cases[] = {
        {"true or false", {pushTrue(), pushFalse(), anyOf(2)}, yes},
        {"true and false", {pushTrue(), pushFalse(), allOf(2)}, no},
        {"or of three", {pushFalse(), pushFalse(), pushInt(2), anyOf(3)}, yes},
        {"not of a low byte 0", {pushInt(256), negate()}, yes},
        {"3 == 2.5 (tags differ)", {pushInt(3), pushFloat(2.5f), equal()}, no},
        {"3 <= 3", {pushInt(3), pushInt(3), lessEqual()}, yes},
        {"-1 < 1, signed", {pushInt(-1), pushInt(1), less()}, yes},
        {"true > false", {pushTrue(), pushFalse(), greater()}, yes},
        {"1 < 2.0 (tags differ)", {pushInt(1), pushFloat(2.0f), less()}, no},
        {"empty == empty", {pushEmpty(), pushEmpty(), equal()}, yes},
        {"empty != true", {pushEmpty(), pushTrue(), notEqual()}, yes},
        {"\"abc\" < \"abd\"", {pushName("abc"), pushName("abd"), less()}, yes},
        {"\"Z\" < \"a\" in byte order", {pushName("Z"), pushName("a"), less()}, yes},
        {"\"b\" >= \"b\"", {pushName("b"), pushName("b"), greaterEqual()}, yes},
        {"NaN == NaN", {pushFloat(nan), pushFloat(nan), equal()}, no},
        {"NaN != NaN", {pushFloat(nan), pushFloat(nan), notEqual()}, yes},
        {"NaN < 1", {pushFloat(nan), pushFloat(1.0f), less()}, no},
        {"NaN >= 1", {pushFloat(nan), pushFloat(1.0f), greaterEqual()}, no},
        {"store then compare", {pushInt(7), store("x"), load("x"), equal()}, yes},
        {"a store leaves its value", {pushInt(7), store("x")}, Base::intValue(7)},
        {"collapse keeps the values below",
         {pushInt(1), pushInt(2), pushInt(3), pushInt(4), pushInt(5), collapse(3)},
         Base::intValue(1)},
        {"collapse leaves three, the top unchanged",
         {pushInt(1), pushInt(2), pushInt(3), pushInt(4), pushInt(5), collapse(3), collapse(3)},
         Base::intValue(5)},
        {"the first value pushed is the result", {pushInt(1), pushInt(2)}, Base::intValue(1)},
        {"a name", {pushName("here")}, Base::nameValue("here")},
        {"no bound object", {pushBound()}, Variant()},
        {"no event", {getEventProperty("text")}, Variant()},
        {"an empty program", {}, Variant()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.program);
        expectValue(run(test.code), test.expected);
    }
}

TEST(StateMachineInterpreter, StoresReachTheVariables) {
    VariantList variables;
    // The first store leaves 7 on the stack, so the second must take the name above it.
    run({pushInt(7), store("x"), pushName("t"), store("v")}, variables);
    expectValue(variables[0], Base::intValue(7));
    expectValue(variables[2], Base::nameValue("t"));
}

TEST(StateMachineInterpreter, TextsAndNamesAreDifferentTagsAndLargeValuesNeverCompare) {
    // The list already has three entries, so run keeps these values: the text is "s" and the
    // vector is "v".
    VariantList variables{Variant(), Base::stringValue("abc"), Variant()};
    variables[2].setVector3(Vector3{1, 2, 3});
    // The characters agree, but a text and a name have different tags.
    expectValue(run({load("s"), pushName("abc"), equal()}, variables), Base::boolValue(false));
    expectValue(run({load("s"), load("s"), lessEqual()}, variables), Base::boolValue(true));
    // For vectors both equal and notEqual give false, so here one is not the opposite of the
    // other.
    expectValue(run({load("v"), load("v"), equal()}, variables), Base::boolValue(false));
    expectValue(run({load("v"), load("v"), notEqual()}, variables), Base::boolValue(false));
}

TEST(StateMachineInterpreter, EventsSendTheirArgumentsInStackOrderWithoutSender) {
    // The recorder has to subscribe before the program runs, as the event is sent during the run.
    EventRecorder recorder(StateTestEvent::staticClassInfo());
    Variant result =
        run({pushInt(1), pushName("two"), pushEmpty(), sendEvent("StateTestEvent", 2)});
    ASSERT_EQ(recorder.received.size(), 1u);
    auto& event = static_cast<StateTestEvent&>(*recorder.received[0]);
    // Of the three values the count of 2 takes the upper two in the order they were pushed; the
    // empty one shows as "-".
    EXPECT_EQ(event.text, "two -");
    EXPECT_FALSE(event.sender());
    expectValue(result, Base::intValue(1));  // the value below the arguments stays
    expectValue(run({sendEvent("Abort", 0)}), Variant());
}

TEST(StateMachineInterpreter, EventPropertiesComeFromTheCurrentEvent) {
    VariantList variables;
    Base::RCRef<Base::Event> event = makeEvent(StateTestEvent::staticClassInfo(), "hello");
    // The same instruction gives an empty value when no event is current, as the table above
    // shows.
    expectValue(run({getEventProperty("text")}, variables, event), Base::nameValue("hello"));
}

TEST(StateMachineInterpreter, MissingMembersAndClassesGiveEmptyValuesAndOneLine) {
    // A subscription to the base class also hears derived events, so an event sent by one of these
    // programs would show up here.
    EventRecorder recorder(Base::Event::staticClassInfo());
    VariantList variables;
    // With an event present, the empty result can only come from the unknown property name.
    Base::RCRef<Base::Event> event = makeEvent(StateTestEvent::staticClassInfo());
    const struct {
        const char* program;
        Formats::StateCode code;
        // An unknown class, an abstract event and a class that is no event are refused with the
        // same wording.
        const char* line;
    } cases[] = {
        {"event property",
         {getEventProperty("colour")},
         "StateTestEvent has no property \"colour\""},
        {"class", {sendEvent("NoSuchEvent", 0)}, "\"NoSuchEvent\" is not an event class"},
        {"abstract event", {sendEvent("Enter", 0)}, "\"Enter\" is not an event class"},
        {"not an event",
         {sendEvent("StateTestTarget", 0)},
         "\"StateTestTarget\" is not an event class"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.program);
        testing::internal::CaptureStderr();
        expectValue(run(test.code, variables, event), Variant());
        std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_NE(lines.find(test.line), std::string::npos) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    }
    EXPECT_TRUE(recorder.received.empty());
}

// The target "box" holds a property and a method; the manager finds it by instance name.
using StateMachineEntityOps = StateMachineTest;

TEST_F(StateMachineEntityOps, PropertiesMethodsAndInstancesOfLiveEntities) {
    box().value = Base::intValue(5);
    expectValue(run({findEntity("box"), getProperty("value")}), Base::intValue(5));
    // setProperty expects the entity beneath the value, takes both and leaves the value as its
    // result.
    expectValue(run({findEntity("box"), pushInt(9), setProperty("value")}), Base::intValue(9));
    expectValue(box().value, Base::intValue(9));
    // The two arguments lie above the entity. The result is the bottom value, so a 2 there also
    // shows that the call took the entity off the stack.
    expectValue(run({findEntity("box"), pushName("a"), pushInt(2), callEntity("log", 2)}),
                Base::intValue(2));
    EXPECT_EQ(stateLog, std::vector<std::string>{"a 2"});

    Variant found = run({findEntity("box")});
    ASSERT_EQ(found.tag(), Variant::Object);
    // findEntity pushes the handle, not the entity it holds.
    EXPECT_EQ(found.asObject(), boxHandle.get());
    expectValue(run({findEntity("nobody")}), Variant());
}

TEST_F(StateMachineEntityOps, ManagerMethodsTakeTheirArguments) {
    // Manager calls take only their arguments, with no entity beneath them.
    run({pushName("box"), callManager("disable", 1)});
    EXPECT_FALSE(boxHandle->isLive());
    run({pushName("box"), callManager("remove", 1)});
    // A name that is no longer registered gives an empty value, like one that never was.
    expectValue(run({findEntity("box")}), Variant());
}

TEST_F(StateMachineEntityOps, TheBoundObjectIsPushedAsAnObject) {
    VariantList variables;
    box().value = Base::intValue(4);
    expectValue(run({pushBound(), getProperty("value")}, variables, nullptr, boxHandle),
                Base::intValue(4));
}

TEST_F(StateMachineEntityOps, OperandsWithoutALiveEntityGiveEmptyValues) {
    // The third argument decides whether the instance starts live: this one gets 0 and stays off,
    // while the next gets 1 and loses its entity through clear.
    Base::RCRef<HEntity> notLive =
        call("create", {nameValue("StateTestTarget"), nameValue("idle"), intValue(0),
                        nameValue("main"), nameValue("ctx")});
    Base::RCRef<HEntity> tornDown =
        call("create", {nameValue("StateTestTarget"), nameValue("gone"), intValue(1),
                        nameValue("main"), nameValue("ctx")});
    tornDown->clear();
    ASSERT_FALSE(notLive->isLive());
    // The box is the control: it is live and has the same property, so a write that went astray
    // would change its 5.
    box().value = Base::intValue(5);
    const struct {
        const char* operand;
        Formats::StateCode push;
    } cases[] = {
        {"handle that is not live", {findEntity("idle")}},
        {"torn-down handle", {findEntity("gone")}},
        {"empty value", {pushEmpty()}},
        {"integer", {pushInt(5)}},
        {"object that is no handle", {pushBound()}},
    };
    VariantList variables;
    // An event is an object but no handle, so it tests the object tag with the wrong class behind
    // it.
    Base::RCRef<Base::Object> notHandle = makeEvent(StateTestEvent::staticClassInfo());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.operand);
        // Puts the operand in front of the code, so that it lies at the bottom of the stack, where
        // the instructions look for their entity.
        auto with = [&](Formats::StateCode code) {
            code.insert(code.begin(), test.push.begin(), test.push.end());
            return run(code, variables, nullptr, notHandle);
        };
        expectValue(with({getProperty("value")}), Variant());
        // The value comes back even though there was nothing to store it in.
        expectValue(with({pushInt(8), setProperty("value")}), Base::intValue(8));
        expectValue(with({pushName("x"), callEntity("log", 1)}), Variant());
    }
    EXPECT_TRUE(stateLog.empty());
    expectValue(box().value, Base::intValue(5));
}

TEST_F(StateMachineEntityOps, MissingPropertiesAndMethodsGiveEmptyValuesAndOneLine) {
    // The operands are valid here and only the member name is unknown. A failed set still gives
    // its value, while a failed get or call gives an empty one.
    const struct {
        Formats::StateCode code;
        Variant expected;
        const char* line;
    } cases[] = {
        {{findEntity("box"), getProperty("colour")},
         Variant(),
         "StateTestTarget has no property \"colour\""},
        {{findEntity("box"), pushInt(1), setProperty("colour")},
         Base::intValue(1),
         "StateTestTarget has no property \"colour\""},
        {{findEntity("box"), callEntity("jump", 0)},
         Variant(),
         "StateTestTarget has no method \"jump\""},
        {{callManager("jump", 0)}, Variant(), "EntityMng has no method \"jump\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        testing::internal::CaptureStderr();
        expectValue(run(test.code), test.expected);
        std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_NE(lines.find(test.line), std::string::npos) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    }
}
