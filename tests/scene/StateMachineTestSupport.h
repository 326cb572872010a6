#pragma once

#include "core/base/Event.h"
#include "core/entity/EntityTestSupport.h"
#include "formats/StateDiagramWriter.h"
#include "scene/StateMachine.h"

#include <string>
#include <vector>

// Every call of "log" on a target, its arguments joined by spaces.
extern std::vector<std::string> stateLog;

// What a value looks like in the log: texts and numbers as written, "-" for an empty value.
std::string describe(const Base::Variant& value);

// An entity with a property "value" and a method "log" that records its arguments and returns how
// many there were.
class StateTestTarget : public Entity {
    BASE_OBJECT(StateTestTarget)
public:
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    static void bindScript(Base::ClassBinder<StateTestTarget>& binder);

    Base::Variant value;

private:
    void setValue(const Base::Variant& newValue) { value = newValue; }
    void getValue(Base::Variant& result) const { result = value; }
    void log(Base::VariantList* arguments, Base::Variant* result);
};

// An event whose script arguments become its "text", read as a name, and one derived from it.
class StateTestEvent : public Base::Event {
    BASE_OBJECT(StateTestEvent)
public:
    void setArguments(const Base::VariantList& arguments) override;
    static void bindScript(Base::ClassBinder<StateTestEvent>& binder);

    std::string text;

private:
    void getText(Base::Variant& result) const { result.setString(text.c_str()); }
};

class StateTestDerivedEvent : public StateTestEvent {
    BASE_OBJECT(StateTestDerivedEvent)
};

Base::RCRef<Base::Event> makeEvent(const Base::ClassInfo* eventClass, const std::string& text = "");

// A program that logs the text on the target "box".
Formats::StateCode logs(const std::string& text);
// Reactions that log "enter <state>" and "exit <state>".
Formats::StateReactionDesc logsEnter(const std::string& state);
Formats::StateReactionDesc logsExit(const std::string& state);

std::vector<uint8_t> diagramBytes(const Formats::StateDiagramDesc& diagram);

// A manager with a live target under the instance name "box", in the standby context "ctx" of the
// slot "main": entities there are live but do not run, so no application is needed.
class StateMachineTest : public EntityManagerTest {
protected:
    StateMachineTest();

    // A machine read from the diagram with the given reason.
    static Base::RCRef<StateMachine> machineOf(const std::vector<uint8_t>& diagram,
                                               int32_t reason = Entity::Fresh);
    static Base::RCRef<StateMachine> machineOf(const Formats::StateDiagramDesc& diagram,
                                               int32_t reason = Entity::Fresh) {
        return machineOf(diagramBytes(diagram), reason);
    }
    // The instance "machine" of the entity type "machine", its diagram the context's main data.
    Base::RCRef<HEntity> createMachineInstance(const Formats::StateDiagramDesc& diagram);
    StateTestTarget& box() const;

    Base::RCRef<HEntity> boxHandle;
};
