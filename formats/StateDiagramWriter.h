#pragma once

#include "core/base/Streams.h"
#include "scene/StateOpcodes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The writer of state diagrams, the "dyn" data of state machines, with an assembler that turns
// programs, states, names and variables given by name into words and indices.
namespace Formats {

// One instruction of a guard or action. Its name is an entry of the diagram's name table or one
// of the diagram's variables, as the opcode takes.
struct StateInstruction {
    StateOp op;
    uint32_t count = 0;  // n of Or, And and Collapse
    std::string name = {};
    std::optional<uint32_t> second = {};  // the second word of two-word instructions
};

using StateCode = std::vector<StateInstruction>;

// The instructions, one function each.
namespace Asm {
StateInstruction anyOf(uint32_t n);  // OR of the top n values
StateInstruction allOf(uint32_t n);  // AND of the top n values
StateInstruction negate();
StateInstruction equal();
StateInstruction notEqual();
StateInstruction greaterEqual();
StateInstruction lessEqual();
StateInstruction greater();
StateInstruction less();
StateInstruction pushInt(int32_t value);
StateInstruction pushFloat(float value);
StateInstruction pushName(const std::string& name);
StateInstruction load(const std::string& variable);
StateInstruction store(const std::string& variable);
StateInstruction getProperty(const std::string& property);
StateInstruction setProperty(const std::string& property);
StateInstruction findEntity(const std::string& instance);
StateInstruction getEventProperty(const std::string& property);
StateInstruction callManager(const std::string& method, uint32_t argumentCount);
StateInstruction callEntity(const std::string& method, uint32_t argumentCount);
StateInstruction sendEvent(const std::string& eventClass, uint32_t argumentCount);
StateInstruction collapse(uint32_t n);
StateInstruction pushEmpty();
StateInstruction pushTrue();
StateInstruction pushFalse();
StateInstruction pushBound();
}  // namespace Asm

// Assembles programs against one name table, which grows as names are first used, and one list
// of variables.
class StateAssembler {
public:
    explicit StateAssembler(std::vector<std::string> variables = {});

    // A variable the list does not hold throws Base::Errors::Simple.
    std::vector<uint32_t> assemble(const StateCode& code);
    const std::vector<std::string>& names() const { return names_; }

private:
    uint32_t nameIndex(const std::string& name);
    uint32_t variableIndex(const std::string& variable) const;

    std::vector<std::string> variables_;
    std::vector<std::string> names_;
    std::map<std::string, uint32_t> nameIndices_;
};

// A diagram by name.
struct StateTransitionDesc {
    std::string event = {};  // empty: a completion transition
    int32_t exitCount = 1;
    std::vector<std::string> target = {};  // outermost first
    StateCode guard = {};
    StateCode action = {};
};

struct StateReactionDesc {
    std::string event = {};  // "Enter" and "Exit" for entering and leaving the state
    StateCode guard = {};
    StateCode action = {};
};

struct StateDesc {
    std::string name = {};
    int32_t kind = 0;                  // 2 final, 3 composite
    std::string initialSubstate = {};  // of a composite state
    std::vector<StateTransitionDesc> transitions = {};
    std::vector<StateReactionDesc> reactions = {};
};

struct StateDiagramDesc {
    std::vector<StateDesc> states = {};
    std::string initialState = {};
    std::vector<std::string> variables = {};
};

// The stored form, every name resolved.
struct StateTransitionData {
    int32_t exitCount = 0;
    std::vector<int32_t> target;
    std::string event;
    std::vector<uint32_t> guard;
    std::vector<uint32_t> action;
};

struct StateReactionData {
    std::string event;
    std::vector<uint32_t> guard;
    std::vector<uint32_t> action;
};

struct StateData {
    int32_t kind = 0;
    int32_t unused = 0;
    int32_t initialSubstate = 0;
    std::vector<StateTransitionData> transitions;
    std::vector<StateReactionData> reactions;
};

struct StateDiagramData {
    std::vector<StateData> states;
    int32_t initialState = 0;
    int32_t variableCount = 0;
    std::vector<std::string> names;
};

// A state or variable that the diagram does not have throws Base::Errors::Simple.
StateDiagramData assembleStateDiagram(const StateDiagramDesc& diagram);
void writeStateDiagram(aostream& out, const StateDiagramData& diagram);
void writeStateDiagram(aostream& out, const StateDiagramDesc& diagram);

}  // namespace Formats
