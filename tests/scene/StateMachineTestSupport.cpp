/*
 * Registers a scriptable target and two event classes, and builds the diagrams, machines and
 * entity data that state machine tests run on. The small programs made by logs call the target's
 * log method, which appends one line to the shared stateLog, so a test reads the order of
 * reactions from that list. The fixture's constructor prepares a standby context and the target
 * "box" before a test body runs. Machines come either straight from diagram bytes or as an entity
 * created through the manager.
 */
#include "scene/StateMachineTestSupport.h"

#include "core/base/StreamEncoders.h"
#include "support/EncodedBytes.h"

#include <algorithm>

// One list for the whole process: entries outlive a test until the next StateMachineTest is
// constructed.
std::vector<std::string> stateLog;

BASE_REGISTER_CLASS(StateTestTarget, "StateTestTarget", Entity)
BASE_REGISTER_CLASS(StateTestEvent, "StateTestEvent", Base::Event)
BASE_REGISTER_CLASS(StateTestDerivedEvent, "StateTestDerivedEvent", StateTestEvent)

std::string describe(const Base::Variant& value) {
    switch (value.tag()) {
        case Base::Variant::Empty: return "-";
        case Base::Variant::Bool: return value.asBool() ? "true" : "false";
        case Base::Variant::Int: return std::to_string(value.asInt());
        case Base::Variant::String:
        case Base::Variant::NameText: return value.asText();
        // A tag without a text form is shown by its number, so an unexpected type stays visible in
        // a failed comparison.
        default: return "tag " + std::to_string(value.tag());
    }
}

namespace {

std::string joined(const Base::VariantList& values) {
    std::string text;
    // The separator depends on the text so far, not on the position: an empty string in first
    // place adds no leading space, so "" and "a" give "a".
    for (const Base::Variant& value : values) text += (text.empty() ? "" : " ") + describe(value);
    return text;
}

}  // namespace

void StateTestTarget::bindScript(Base::ClassBinder<StateTestTarget>& binder) {
    binder.property<&StateTestTarget::setValue, &StateTestTarget::getValue>("value");
    binder.method<&StateTestTarget::log>("log");
}

void StateTestTarget::log(Base::VariantList* arguments, Base::Variant* result) {
    stateLog.push_back(joined(*arguments));
    result->setInt(int32_t(arguments->size()));
}

void StateTestEvent::setArguments(const Base::VariantList& arguments) {
    text = joined(arguments);
}

void StateTestEvent::bindScript(Base::ClassBinder<StateTestEvent>& binder) {
    binder.readOnlyProperty<&StateTestEvent::getText>("text");
}

Base::RCRef<Base::Event> makeEvent(const Base::ClassInfo* eventClass, const std::string& text) {
    // eventClass has to be StateTestEvent or a class derived from it, because the text is written
    // through that type. It is stored directly, without going through setArguments.
    auto event = Base::dynamicRefCast<StateTestEvent>(eventClass->createInstance());
    event->text = text;
    return event;
}

Formats::StateCode logs(const std::string& text) {
    using namespace Formats::Asm;
    // The order matters: the target is found first, then the argument is pushed, and the count of
    // 1 in the call matches that single push.
    return {findEntity("box"), pushName(text), callEntity("log", 1)};
}

Formats::StateReactionDesc logsEnter(const std::string& state) {
    return {"Enter", {}, logs("enter " + state)};
}

Formats::StateReactionDesc logsExit(const std::string& state) {
    return {"Exit", {}, logs("exit " + state)};
}

std::vector<uint8_t> diagramBytes(const Formats::StateDiagramDesc& diagram) {
    return encodedBytes([&](aostream& out) { Formats::writeStateDiagram(out, diagram); });
}

namespace {

Formats::EntityDataDesc stateTestData() {
    Formats::EntityTypeDesc machine;
    machine.className = "StateMachine";
    machine.typeName = "machine";
    machine.values = {{-1, 1}};  // the main data block: the diagram
    Formats::EntityDataDesc data;
    data.types = {machine};
    data.slots = {"main"};
    data.contexts = {{"ctx", "main"}};
    return data;
}

}  // namespace

StateMachineTest::StateMachineTest() : EntityManagerTest(stateTestData()) {
    EntityCtx& context = *manager.findCtx(Base::Name("ctx"));
    context.createMembers();
    // Both pointers are set directly instead of through a context switch, and before "box" is
    // created in this context.
    context.slot->standby = context.slot->targetStandby = &context;
    boxHandle = call("create", {nameValue("StateTestTarget"), nameValue("box"), intValue(1),
                                nameValue("main"), nameValue("ctx")});
    // Cleared last, so a test starts with an empty log whatever ran before it.
    stateLog.clear();
}

Base::RCRef<StateMachine> StateMachineTest::machineOf(const std::vector<uint8_t>& diagram,
                                                      int32_t reason) {
    Base::RCRef<StateMachine> machine(new StateMachine);
    // The stream is given a pointer to the caller's bytes, so they have to stay alive until init
    // has returned.
    aimstream in(diagram.data(), int32_t(diagram.size()));
    machine->init(in, Base::Name("dyn"), reason);
    return machine;
}

Base::RCRef<HEntity> StateMachineTest::createMachineInstance(
    const Formats::StateDiagramDesc& diagram) {
    EntityCtx& context = *manager.findCtx(Base::Name("ctx"));
    // Data and types are replaced on the context before the create call, so the new instance reads
    // this diagram and not that of an earlier call.
    context.stageData = std::make_shared<const std::vector<uint8_t>>(diagramBytes(diagram));
    context.stageTypes = {{Base::Name("machine"), {}, {{1, 0}}}};
    return call("create", {nameValue("machine"), nameValue("machine"), intValue(1),
                           nameValue("main"), nameValue("ctx")});
}

StateTestTarget& StateMachineTest::box() const {
    // A cast to a reference throws std::bad_cast when the entity has another type, so a wrong
    // "box" fails here and not later.
    return dynamic_cast<StateTestTarget&>(*boxHandle->entity());
}
